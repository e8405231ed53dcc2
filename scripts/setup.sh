#!/usr/bin/env bash
# Installs what the build needs, builds the plug-ins in Release and installs them into the
# user's plug-in folders (~/.vst3 and ~/.vst).
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=$(grep -v '^#' scripts/packages.txt | tr '\n' ' ')
sudo_if_needed apt-get update
# shellcheck disable=SC2086
sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $packages
# A comma-decimal locale for the test of the typed semitone entry.
sudo_if_needed localedef -i de_DE -f UTF-8 de_DE.UTF-8

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target Morvelante_VST3 Morvelante_VST

artefacts=build/formats/Morvelante_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/Morvelante.vst3"
cp -R "$artefacts/VST3/Morvelante.vst3" "$HOME/.vst3/"
cp "$artefacts/VST/libMorvelante.so" "$HOME/.vst/Morvelante.so"
echo "Installed $HOME/.vst3/Morvelante.vst3 and $HOME/.vst/Morvelante.so"
