#!/usr/bin/env bash
# Cross-builds the Windows x64 plug-ins with MinGW-w64, in Release, into build-windows/:
#   build-windows/formats/Morvelante_artefacts/Release/VST3/Morvelante.vst3   (bundle)
#   build-windows/formats/Morvelante_artefacts/Release/VST/Morvelante.dll     (VST2)
# Both link statically and need no MinGW DLLs beside them.
#
#   scripts/build-windows.sh [--host-test]
#
# --host-test also builds the Windows host test program that scripts/test-windows.sh runs
# under Wine. The Linux build in build/ is independent of this one.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-windows
targets=(Morvelante_VST3 Morvelante_VST)
case "${1:-}" in
    "") ;;
    --host-test) targets+=(morvelante_host_tests) ;;
    *) echo "usage: $0 [--host-test]" >&2; exit 2 ;;
esac

missing() { echo "$0: $1 is missing: install Debian's $2 (apt-get install $2)" >&2; exit 1; }
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing "the MinGW-w64 C++ compiler" g++-mingw-w64-x86-64-posix
[ -f /usr/x86_64-w64-mingw32/include/zlib.h ] || missing "zlib for MinGW-w64" libz-mingw-w64-dev
command -v dpkg-source >/dev/null || missing "dpkg-source" dpkg-dev
juce_dir=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
[ -f "$juce_dir/JUCEConfig.cmake" ] || missing "JUCE 7.0.5" juce-modules-source

jobs=${MORVELANTE_JOBS:-$(nproc)}
start=$(date +%s)

scripts/build-mingw-image-libs.sh "$build/mingw-deps"

cmake -S . -B "$build" -G Ninja --no-warn-unused-cli \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DJUCE_DIR="$juce_dir" \
    -DMORVELANTE_MINGW_IMAGE_LIBS="$PWD/$build/mingw-deps/prefix" \
    -DMORVELANTE_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

artefacts=$build/formats/Morvelante_artefacts/Release
echo "Windows x64 plug-ins ($(( $(date +%s) - start )) s):"
echo "  $artefacts/VST3/Morvelante.vst3"
echo "  $artefacts/VST/Morvelante.dll"
