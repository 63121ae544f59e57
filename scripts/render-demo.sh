#!/usr/bin/env bash
# Installs what is missing, builds the VST3 bundle and the command-line host, installs the
# bundle into the user's VST3 folder and renders a test signal through the plug-in's
# default state at 120 bpm. With an X server (or xvfb-run) it also saves a picture of the
# plug-in's editor in that state beside the audio.
# It builds only what it runs and installs (the bundle, the host and what they are made from);
# scripts/test.sh builds the tests and benchmarks in the same build folder.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${ORMELT_BUILD_DIR:-$root/build}"
out="${1:-$root/ormelt-demo.wav}"

"$root/scripts/install-deps.sh"
ORMELT_BUILD_TARGETS="OrmeltDelay_VST3 ormelt-host" "$root/scripts/build.sh" "$build_dir"

bundle="$build_dir/OrmeltDelay_artefacts/Release/VST3/Ormelt Delay.vst3"
vst3_dir="$HOME/.vst3"
mkdir -p "$vst3_dir"
rm -rf "$vst3_dir/Ormelt Delay.vst3"
cp -r "$bundle" "$vst3_dir/"
echo "Installed the plug-in into $vst3_dir/Ormelt Delay.vst3"

"$build_dir/tools/ormelt-host" render --plugin "$vst3_dir/Ormelt Delay.vst3" \
    --generate demo --seconds 4 --sample-rate 48000 --block 512 \
    --layout stereo:stereo --bpm 120 --time-signature 4/4 --output "$out"

# The editor in the same state, when there is an X server to show it on (or Xvfb to make one).
picture="${out%.wav}-editor.png"
snapshot=("$build_dir/tools/ormelt-host" snapshot --plugin "$vst3_dir/Ormelt Delay.vst3" --output "$picture")

if [ -n "${DISPLAY:-}" ] && "${snapshot[@]}" 2>/dev/null; then
    echo "The editor as it opens on this demo: $picture"
elif command -v xvfb-run >/dev/null && xvfb-run -a "${snapshot[@]}" 2>/dev/null; then
    echo "The editor as it opens on this demo (drawn under Xvfb): $picture"
else
    echo "No X server or xvfb-run: no picture of the editor (scripts/screenshots.sh makes them)"
fi
