#!/usr/bin/env bash
# Builds everything (plug-ins, tests, benchmarks) in Release and runs the tests. The host tests
# load the built plug-in files; anything that needs a display runs on a virtual X server.
# Then cross-builds the Windows plug-ins and runs the Windows host test under Wine, runs the
# tests under the sanitizers with the state fuzzer (scripts/test-sanitizers.sh), and loads the
# built plug-ins into Ardour (scripts/test-ardour.sh). Any failing step fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${MORVELANTE_JOBS:-$(nproc)}
started=$SECONDS
step() { echo "== $1: $(( SECONDS - started )) s"; started=$SECONDS; }

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure -j "$jobs"
step "Release build and tests"

# The Windows x64 plug-ins, cross-built with MinGW-w64 into build-windows/, loaded by the same
# host test built for Windows, under Wine.
scripts/test-windows.sh
step "Windows build and tests under Wine"

scripts/test-sanitizers.sh
step "Sanitizer builds, tests and state fuzzer"

scripts/test-ardour.sh build
step "Ardour"
