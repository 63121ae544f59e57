#!/usr/bin/env bash
# Renders the editor in each of its named states (see `ormelt-host snapshot --list`) into one
# folder, a PNG per state, with the command-line host of a build made by scripts/build.sh.
# Without an X display it runs the host under xvfb-run.
# Usage: scripts/screenshots.sh [--update-docs] [output-dir]   (default: build/screenshots)
#   --update-docs also copies the default state to docs/editor.png, the README's picture.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${ORMELT_BUILD_DIR:-$root/build}"
update_docs=0

if [ "${1:-}" = "--update-docs" ]; then
    update_docs=1
    shift
fi

out="${1:-$build_dir/screenshots}"
host="$build_dir/tools/ormelt-host"

if [ ! -x "$host" ]; then
    echo "error: $host is missing: run scripts/build.sh first" >&2
    exit 1
fi

mkdir -p "$out"
run=("$host" snapshot --all --output-dir "$out")

if [ -z "${DISPLAY:-}" ]; then
    if ! command -v xvfb-run >/dev/null; then
        echo "error: no X display (DISPLAY is unset) and no xvfb-run to make one" >&2
        exit 1
    fi
    # A screen large enough for the biggest window (every row, four bars).
    run=(xvfb-run -a -s "-screen 0 1920x1440x24" "${run[@]}")
fi

# The plug-in's own log lines go to a file beside the pictures.
"${run[@]}" 2>"$out/editor-log.txt"

if [ "$update_docs" = 1 ]; then
    cp "$out/default.png" "$root/docs/editor.png"
    echo "Copied the default state to $root/docs/editor.png"
fi
