#!/usr/bin/env bash
# Builds every test (model, engine, visuals, app, panels, strips, controls, and the app's tests on displays of
# their own) and the programs they start (Tavo, tavo-plugin-host, tavo-plugin-scanner) with AddressSanitizer +
# UndefinedBehaviorSanitizer and runs them all, then does the same with ThreadSanitizer; each build has a folder
# of its own (build-address, build-thread), so the normal build is untouched. Reports from third-party code are
# suppressed by name only (tests/sanitizers/*.supp), and four JACK tests that hang inside ThreadSanitizer's runtime
# are left out of its pass by name (see thread_hangs); any other report fails the run, also one from a program a
# test started (every process writes its reports to a file of the run's, and the files are read at the end).
# Usage: bash scripts/sanitize.sh [address] [thread]   (both, in that order, by default)
# TAVO_SANITIZE_JOBS sets the parallel build and test jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${TAVO_SANITIZE_JOBS:-$(nproc)}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(address thread)
for kind in "${kinds[@]}"; do
  case "$kind" in address|thread) ;; *) echo "unknown sanitizer: $kind (address or thread)" >&2; exit 2 ;; esac
done

suppressions="$root/tests/sanitizers"
common="log_exe_name=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"

# Tests left out of the ThreadSanitizer pass, by name: when they close their JACK clients, libjack ends its client
# thread with pthread_cancel, and under ThreadSanitizer that thread hangs inside the sanitizer's own runtime as it
# exits (ThreadFinish), while jack_deactivate waits for it for ever. They hang there every time; third-party code
# on both sides. The AddressSanitizer pass runs them.
thread_hangs='^(OutputChosenLater\.ANoteIsHeard|OutputDevices\.ChoosingFallingBack|TavoMenuModel\.OnAJackServer|AppStartup\.WithNoOutput)'

. scripts/test-services.sh

failed=()
for kind in "${kinds[@]}"; do
  dir="build-$kind"
  started=$SECONDS
  echo "== $kind: building every test and the programs they start in $dir"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_SANITIZE="$kind" -DTAVO_BUILD_BENCH=OFF \
    >/dev/null
  cmake --build "$dir" -j "$jobs"
  built=$SECONDS

  reports="$root/$dir/sanitizer-reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:$common:log_path=$reports/ubsan"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=0:$common:log_path=$reports/asan"
  export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:second_deadlock_stack=1:halt_on_error=0:exitcode=66:$common:log_path=$reports/tsan"
  echo "== $kind: running them"
  status=0
  excluded=()
  [ "$kind" = thread ] && excluded=(-E "$thread_hangs")
  # A hang guard only: under ThreadSanitizer the longest GUI test takes close to 20 minutes on a busy machine.
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 3600 "${excluded[@]}") || status=$?
  echo "== $kind: built in $((built - started)) s, tested in $((SECONDS - built)) s"
  # A file holding no error, warning or runtime error is a notice, not a report: LeakSanitizer saying it could not
  # read the registers of a thread that was ending as its process ended. Notices are shown and fail nothing.
  reported=0
  for report in "$reports"/*; do
    [ -e "$report" ] || continue
    if grep -qE 'ERROR: |WARNING: |runtime error' "$report"; then
      [ "$reported" -eq 1 ] || echo "== $kind: reports (from the test binaries and the programs they started):"
      reported=1
      echo "-- $(basename "$report")"
      cat "$report"
    else
      echo "== $kind: notice, not a report, in $(basename "$report"):"
      cat "$report"
    fi
  done
  if [ "$reported" -eq 1 ] || [ "$status" -ne 0 ]; then
    failed+=("$kind")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Sanitizers: failures or reports under ${failed[*]}." >&2
  exit 1
fi
echo "Sanitizers (${kinds[*]}): every test passed, no report outside the suppressed third-party code."
