#!/usr/bin/env bash
# Configures and builds Tavo, its tests and benchmarks into ./build (Release).
# TAVO_BUILD_JOBS sets the parallel build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TAVO_BUILD_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
