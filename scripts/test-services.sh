#!/usr/bin/env bash
# Sourced by the test scripts: starts what the tests run against, unless the environment already has it: a
# private Xvfb display for the GUI tests and a JACK server with its dummy driver for the audio-device tests.
# Both are stopped when the sourcing script exits. Also gives the tests private temporary and XDG folders.

test_service_pids=()
stop_test_services() {
  for pid in "${test_service_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_test_services EXIT

if [ -z "${DISPLAY:-}" ]; then
  # Xvfb takes a display number no other server holds, and names it once it accepts clients: with a number of
  # our own choosing, two suites run side by side could share one server, and the first to end would take it
  # away from the other.
  exec 9< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
  test_service_pids+=($!)
  if ! read -r -t 30 display_number <&9; then
    echo "test-services: Xvfb did not start" >&2
    exit 1
  fi
  exec 9<&-
  export DISPLAY=":$display_number"
fi

export JACK_NO_AUDIO_RESERVATION=1
if ! jack_lsp >/dev/null 2>&1; then
  jackd --no-realtime -d dummy -r 48000 -p 128 >/dev/null 2>&1 &
  test_service_pids+=($!)
  for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
fi

# Plug-in formats write scratch bundles under TMPDIR: keep them out of the system's.
export TMPDIR
TMPDIR=$(mktemp -d)
export XDG_CONFIG_HOME="$TMPDIR/config" XDG_DATA_HOME="$TMPDIR/data" XDG_CACHE_HOME="$TMPDIR/cache"
