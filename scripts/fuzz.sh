#!/usr/bin/env bash
# Builds the setlist reader's libFuzzer target with clang and runs it for a bounded time on the
# fixture setlists. Fails on any crash, leak or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVO_MODEL_ONLY=ON -DTAVO_BUILD_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
./build-fuzz/tests/fuzz/setlist_reader_fuzz -max_total_time="$seconds" -print_final_stats=1 \
  -dict=tests/fuzz/setlist.dict -artifact_prefix="$corpus/" "$corpus" tests/fixtures/setlists 2>&1 | tail -n 15
echo "Fuzzing the setlist reader: no crash, leak or sanitizer report in ${seconds} s."
