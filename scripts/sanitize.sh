#!/usr/bin/env bash
# Builds the model, engine and visuals tests with AddressSanitizer + UndefinedBehaviorSanitizer and runs them,
# then does the same with ThreadSanitizer; each build has a folder of its own (build-address, build-thread), so
# the normal build is untouched. Reports from third-party code are suppressed by name only
# (tests/sanitizers/*.supp); any other report fails the run.
# Usage: bash scripts/sanitize.sh [address] [thread]   (both, in that order, by default)
# TAVO_SANITIZE_JOBS sets the parallel build and test jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${TAVO_SANITIZE_JOBS:-$(nproc)}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(address thread)

suppressions="$root/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:second_deadlock_stack=1:halt_on_error=0:exitcode=66"

. scripts/test-services.sh

for kind in "${kinds[@]}"; do
  case "$kind" in address|thread) ;; *) echo "unknown sanitizer: $kind (address or thread)" >&2; exit 2 ;; esac
  dir="build-$kind"
  echo "== $kind: building the model, engine and visuals tests in $dir"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_SANITIZE="$kind" -DTAVO_BUILD_BENCH=OFF \
    >/dev/null
  cmake --build "$dir" -j "$jobs" --target tavo_model_tests tavo_engine_tests tavo_visuals_tests
  echo "== $kind: running them"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900 -L '^(model|engine|visuals)$')
done
echo "Sanitizers (${kinds[*]}): no report outside the suppressed third-party code."
