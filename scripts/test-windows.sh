#!/usr/bin/env bash
# Builds the Windows x64 plug-ins and the Windows host test (scripts/build-windows.sh), checks
# what the plug-in DLLs import and export, and runs the host test under Wine on a virtual X
# server: it loads the Windows VST3 and VST2 and runs the same checks as on Linux.
#
# Wine runs in a private prefix (build-windows/wine-prefix), 64-bit, without the Mono and Gecko
# downloads and without touching the desktop's menus.
set -euo pipefail
cd "$(dirname "$0")/.."

missing() { echo "$0: $1 is missing: install Debian's $2 (apt-get install $2)" >&2; exit 1; }
command -v wine >/dev/null || missing "Wine" "wine wine64"
[ -x /usr/lib/wine/wine64 ] || missing "64-bit Wine" wine64
command -v xvfb-run >/dev/null || missing "xvfb-run" xvfb
command -v x86_64-w64-mingw32-objdump >/dev/null || missing "x86_64-w64-mingw32-objdump" binutils-mingw-w64-x86-64

scripts/build-windows.sh --host-test

build=build-windows
artefacts=$build/formats/Morvelante_artefacts/Release
vst3=$artefacts/VST3/Morvelante.vst3/Contents/x86_64-win/Morvelante.vst3
vst2=$artefacts/VST/Morvelante.dll
host_test=$build/tests/morvelante_host_tests_artefacts/Release/morvelante_host_tests.exe

export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=-all

# Everything Wine does happens inside one virtual X server, which ends with the script below.
# wineserver -w waits until the last Windows process is gone, so that its exit code is final.
# shellcheck disable=SC2016
session='
set -u
wine wineboot --init >/dev/null 2>&1
wineserver -w

status=0
system32="$WINEPREFIX/drive_c/windows/system32"
check_dll() {
    local file=$1; shift
    local imports exports name
    imports=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n "s/^[[:space:]]*DLL Name: //p")
    exports=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n "/\[Ordinal\/Name Pointer\] Table/,/^\$/s/^[[:space:]]*\[ *[0-9]*\] //p")
    echo "$file"
    echo "  imports: $(echo $imports)"
    echo "  exports: $(echo $exports)"
    for name in $imports; do
        if [ ! -e "$system32/$(echo "$name" | tr "[:upper:]" "[:lower:]")" ]; then
            echo "  FAILED: imports $name, which is not a Windows system DLL" >&2
            status=1
        fi
    done
    for name in "$@"; do
        if ! echo "$exports" | grep -qx "$name"; then
            echo "  FAILED: does not export $name" >&2
            status=1
        fi
    done
}
echo "== Windows plug-in files"
check_dll "$VST3_FILE" GetPluginFactory InitDll ExitDll
check_dll "$VST2_FILE" VSTPluginMain

echo "== Windows host test under Wine"
MORVELANTE_VST3=$(wine winepath -w "$VST3_FILE" 2>/dev/null)
MORVELANTE_VST2=$(wine winepath -w "$VST2_FILE" 2>/dev/null)
export MORVELANTE_VST3 MORVELANTE_VST2
wine "$HOST_TEST" --gtest_color=no | tee "$LOG"
test_status=${PIPESTATUS[0]}
wineserver -w
[ "$test_status" -eq 0 ] || status=$test_status
exit $status
'

log=$build/wine-host-test.log
rm -f "$log"
status=0
VST3_FILE=$vst3 VST2_FILE=$vst2 HOST_TEST=$host_test LOG=$log \
    timeout --kill-after=30 1800 xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "$session" || status=$?
if [ "$status" -eq 124 ]; then
    echo "$0: the Windows host test did not finish within 30 minutes" >&2
    wineserver -k 2>/dev/null || true
fi

passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" 2>/dev/null | tail -n 1)
failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below.*/\1/p' "$log" 2>/dev/null | tail -n 1)
if [ -n "$passed$failed" ]; then
    echo "Wine: ${passed:-0} passed, ${failed:-0} failed"
else
    echo "$0: the Windows host test reported no results" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
