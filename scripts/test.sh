#!/usr/bin/env bash
# Installs what is missing, builds everything, fuzzes the setlist reader for a bounded time and runs
# every test: GUI tests under a private Xvfb display, device tests against a JACK server with its
# dummy driver. Both services are started here and stopped on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# A private display for the GUI tests, unless one is given.
if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY="$display"
fi

# A JACK server with the dummy driver for the audio-device tests, unless one already runs.
export JACK_NO_AUDIO_RESERVATION=1
if ! jack_lsp >/dev/null 2>&1; then
  jackd --no-realtime -d dummy -r 48000 -p 128 >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
fi

# Plug-in formats write scratch bundles under TMPDIR: keep them out of the system's.
export TMPDIR
TMPDIR=$(mktemp -d)
export XDG_CONFIG_HOME="$TMPDIR/config" XDG_DATA_HOME="$TMPDIR/data" XDG_CACHE_HOME="$TMPDIR/cache"

bash scripts/fuzz.sh "${TAVO_FUZZ_SECONDS:-60}"

cd "$root/build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
