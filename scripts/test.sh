#!/usr/bin/env bash
# Installs what is missing, builds everything, fuzzes the setlist reader for a bounded time and runs
# every test: GUI tests under a private Xvfb display, device tests against a JACK server with its
# dummy driver. Both services are started here and stopped on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh

. scripts/test-services.sh

bash scripts/fuzz.sh "${TAVO_FUZZ_SECONDS:-60}"

cd "$root/build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
