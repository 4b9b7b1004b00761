#!/usr/bin/env bash
# Configures and builds Tavo, its tests and benchmarks into ./build (Release).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
