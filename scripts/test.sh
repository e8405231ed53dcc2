#!/usr/bin/env bash
# Builds everything (plug-ins, tests, benchmarks) in Release and runs the tests. The host tests
# load the built plug-in files; anything that needs a display runs on a virtual X server.
# Then cross-builds the Windows plug-ins and runs the Windows host test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${MORVELANTE_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure -j "$jobs"

# The Windows x64 plug-ins, cross-built with MinGW-w64 into build-windows/, loaded by the same
# host test built for Windows, under Wine.
scripts/test-windows.sh
