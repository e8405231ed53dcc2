#!/usr/bin/env bash
# End-to-end test in Ardour 7, headless: ardour-lua on the Dummy backend loads the built VST3
# and VST2 into a 48 kHz session, checks what Ardour sees, saves, and reopens the session in a
# fresh process (tests/ardour/SessionRoundTrip.lua).
#
#   scripts/test-ardour.sh [build folder]     (default: build)
#
# Ardour only finds plug-ins in its search paths and only loads what its scanners have indexed,
# so the test runs with HOME pointing at a scratch folder: ~/.vst3 and ~/.vst link to the built
# files, Ardour's configuration there shows the Dummy backend and names the VST2 folder, and the
# scanners index the two files first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)

vst3="$build/formats/Morvelante_artefacts/Release/VST3/Morvelante.vst3"
vst2="$build/formats/Morvelante_artefacts/Release/VST/libMorvelante.so"
for file in "$vst3" "$vst2"; do
    [ -e "$file" ] || { echo "$0: $file not built" >&2; exit 1; }
done
command -v ardour7-lua >/dev/null || { echo "$0: ardour7-lua not found: install Debian's ardour package" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvelante-ardour.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME/.vst3" "$HOME/.vst" "$HOME/.config/ardour7"
ln -s "$vst3" "$HOME/.vst3/Morvelante.vst3"
ln -s "$vst2" "$HOME/.vst/Morvelante.so"
cat > "$HOME/.config/ardour7/config" <<CONFIG
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-lxvst" value="$HOME/.vst"/>
  </Config>
</Ardour>
CONFIG

# The plug-ins may reach for a display when they are loaded; give them a virtual one.
run() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }

echo "== Ardour: indexing the plug-ins"
LD_LIBRARY_PATH=/usr/lib/ardour7 run /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/Morvelante.vst3"
LD_LIBRARY_PATH=/usr/lib/ardour7 run /usr/lib/ardour7/ardour-vst-scanner -f -q "$HOME/.vst/Morvelante.so"

status=0
for phase in create reopen; do
    echo "== Ardour: $phase the session"
    log="$scratch/$phase.log"
    MORVELANTE_PHASE=$phase MORVELANTE_SESSION_DIR="$scratch/session" \
        run timeout 300 ardour7-lua "$root/tests/ardour/SessionRoundTrip.lua" > "$log" 2>&1 || true
    grep -E '^(FAILED|Error)' "$log" || true
    if ! grep -qx "MORVELANTE-ARDOUR $phase: [0-9]* checks passed, 0 failed" "$log"; then
        echo "-- Ardour $phase failed; its output:" >&2
        cat "$log" >&2
        status=1
        break
    fi
    grep "^MORVELANTE-ARDOUR" "$log"
done
exit $status
