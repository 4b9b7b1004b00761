#!/usr/bin/env bash
# Installs what is missing, builds Tavo and the programs it starts (not the tests and benchmarks) and starts it.
# TAVO_BUILD_JOBS sets the parallel build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TAVO_BUILD_JOBS:-$(nproc)}
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
# Every child program Tavo starts is a build dependency of Tavo, so this target builds them too.
cmake --build build -j "$jobs" --target Tavo
exec ./build/Tavo
