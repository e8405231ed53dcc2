#!/usr/bin/env bash
# Builds everything (plug-ins, tests, benchmarks) in Release and runs the tests. The host tests
# load the built plug-in files; anything that needs a display runs on a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure -j "$jobs"
