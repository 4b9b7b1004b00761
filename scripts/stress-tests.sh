#!/usr/bin/env bash
# Runs the whole built test suite again and again, by default while busy loops keep every core of the machine
# occupied, and then names every test that failed, with how many runs it failed in. It looks for tests that pass
# on a quiet machine and fail on a busy one; it is not part of CI.
#
# Usage: bash scripts/stress-tests.sh [-n runs] [-j jobs] [-l loops] [-q] [-d build-folder]
#   -n  runs of the whole suite                       (TAVO_STRESS_RUNS,  default 10)
#   -j  CTest's parallel jobs                         (TAVO_STRESS_JOBS,  default 16)
#   -l  busy loops running beside the suite           (TAVO_STRESS_LOOPS, default 8)
#   -q  quiet machine: no busy loops (same as -l 0)
#   -d  the build folder whose tests run              (TAVO_BUILD_DIR,    default build)
# The tests must be built (scripts/build.sh). Each run's CTest output is kept under <build>/stress-logs/.
# Like scripts/test.sh it runs the tests against a private display and JACK server (scripts/test-services.sh).
# Exits 0 when every run passed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${TAVO_STRESS_RUNS:-10}
jobs=${TAVO_STRESS_JOBS:-16}
loops=${TAVO_STRESS_LOOPS:-8}
build=${TAVO_BUILD_DIR:-build}
usage() { sed -n '6,11p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while getopts "n:j:l:qd:h" option; do
  case "$option" in
    n) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    l) loops=$OPTARG ;;
    q) loops=0 ;;
    d) build=$OPTARG ;;
    *) usage ;;
  esac
done
for number in "$runs" "$jobs" "$loops"; do
  [[ "$number" =~ ^[0-9]+$ ]] || { echo "not a number: $number" >&2; usage; }
done
[ -d "$build" ] || { echo "no build folder: $build (build first: bash scripts/build.sh)" >&2; exit 2; }
build=$(cd "$build" && pwd)
[ -f "$build/CTestTestfile.cmake" ] || { echo "no tests in $build (build first: bash scripts/build.sh)" >&2; exit 2; }

. scripts/test-services.sh

# The busy loops are this script's own children, stopped by their ids whatever ends the script.
loop_pids=()
stop_loops() {
  for pid in "${loop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loop_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  loop_pids=()
}
trap 'stop_loops; stop_test_services' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq "$loops"); do
  (while :; do :; done) &
  loop_pids+=($!)
done

logs="$build/stress-logs/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$logs"
echo "Stress: $runs run(s) of the suite in $build, ctest -j $jobs, $loops busy loop(s); logs in $logs"

declare -A failed_runs=() # test name -> number of runs it failed in
declare -A outcomes=()    # test name -> what CTest said of it, each kind once
green=0
started=$SECONDS
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  run_started=$SECONDS
  status=0
  (cd "$build" && ctest -j "$jobs" --timeout 300 --output-on-failure) >"$log" 2>&1 || status=$?
  # CTest lists its failures at the end: "  123 - Suite.Test (Failed)", "(Timeout)", "(SEGFAULT)"...
  names=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]\{1,\} - \(.*\) (\(.*\))[[:space:]]*$/\1\t\2/p')
  if [ "$status" -eq 0 ]; then
    green=$((green + 1))
    echo "run $run: passed ($((SECONDS - run_started)) s)"
  elif [ -z "$names" ]; then
    echo "run $run: CTest failed without naming a test (exit $status): see $log"
    failed_runs["(CTest itself)"]=$((${failed_runs["(CTest itself)"]:-0} + 1))
    outcomes["(CTest itself)"]="exit $status"
  else
    echo "run $run: $(printf '%s\n' "$names" | wc -l) failed ($((SECONDS - run_started)) s):"
    while IFS=$'\t' read -r name outcome; do
      echo "    $name ($outcome)"
      failed_runs["$name"]=$((${failed_runs["$name"]:-0} + 1))
      case ",${outcomes["$name"]:-}," in *",$outcome,"*) ;; *) outcomes["$name"]="${outcomes["$name"]:+${outcomes["$name"]},}$outcome" ;; esac
    done <<<"$names"
  fi
done

echo
echo "Stress summary: $green of $runs run(s) passed ($((SECONDS - started)) s; ctest -j $jobs, $loops busy loop(s))"
if [ ${#failed_runs[@]} -eq 0 ]; then
  echo "No test failed."
  exit 0
fi
echo "Failed tests (runs failed in / $runs, what CTest said):"
for name in "${!failed_runs[@]}"; do
  printf '%6d  %s (%s)\n' "${failed_runs[$name]}" "$name" "${outcomes[$name]:-}"
done | sort -k1,1nr -k2
echo "Logs: $logs"
exit 1
