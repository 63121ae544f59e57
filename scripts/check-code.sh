#!/usr/bin/env bash
# Quick checks of the source text, run by scripts/test.sh before it builds anything:
#  - layers: the folders of source/ stack model -> dsp -> gui -> processor, and a file includes
#    only from its own folder and those before it; of gui/, the processor includes nothing but
#    the editor, in its createEditor file. model/, dsp/ and processor/ include no GUI code
#    (juce_gui_* headers, nor JuceHeader.h, which brings every module), that file apart; the
#    widgets and the look-and-feel include neither the model (nor its schema) nor the engine;
#  - modal loops: nothing under source/ or kdsp-common-cpp/ calls one of JUCE's blocking modal
#    functions (JUCE is built with JUCE_MODAL_LOOPS_PERMITTED=1 for the tests, so the compiler
#    would not stop them; hosts break under nested message loops);
#  - format: every C++ file matches .clang-format.
# A line that must break the modal-loop rule anyway (a non-modal function that shares a name)
# carries the comment "check-code: not modal".
# Usage: scripts/check-code.sh [--fix]   (--fix formats the checked files in place)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

fix=0
[ "${1:-}" = "--fix" ] && fix=1
failed=0

fail()
{
    echo "check-code: $1" >&2
    shift
    printf '  %s\n' "$@" >&2
    failed=1
}

# Tracked files and new ones not yet added, so a check fails before the commit does.
cpp_files()
{
    { git ls-files -- "$@"; git ls-files --others --exclude-standard -- "$@"; } | grep -E '\.(h|hpp|cpp)$' | sort -u
}

#==============================================================================
# Layers
layers=(model dsp gui processor)
editor_file="source/processor/MainPluginProcessor.cpp"
editor_header="gui/components/PluginEditor.h"

# Prints "file:line:folder:include" for every include of a file under source/ that resolves to a
# folder of source/: <folder/...> as written, "..." relative to the including file.
source_includes()
{
    cpp_files source | xargs -r awk '
        match ($0, /^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]/) {
            line = substr ($0, RSTART, RLENGTH)
            quoted = index (line, "\"") > 0
            sub (/^[^<"]*[<"]/, "", line)
            sub (/[>"]$/, "", line)
            target = line

            if (quoted) {
                # Relative to the including file, with ./ and ../ worked out.
                dir = FILENAME
                sub (/[^\/]*$/, "", dir)
                n = split (dir line, parts, "/")
                depth = 0
                for (i = 1; i <= n; ++i) {
                    if (parts[i] == "" || parts[i] == ".") continue
                    if (parts[i] == "..") { if (depth > 0) --depth; continue }
                    kept[++depth] = parts[i]
                }
                target = ""
                for (i = 1; i <= depth; ++i) target = target (i > 1 ? "/" : "") kept[i]
                if (target !~ /^source\//) next
                sub (/^source\//, "", target)
            }

            folder = target
            sub (/\/.*$/, "", folder)
            print FILENAME ":" FNR ":" folder ":" target
        }'
}

layer_rank()
{
    local i
    for i in "${!layers[@]}"; do
        [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

upward=()
while IFS=: read -r file line folder target; do
    own="${file#source/}"
    own="${own%%/*}"
    own_rank="$(layer_rank "$own")"
    target_rank="$(layer_rank "$folder")"

    # The processor sits on the editor only to make it: the engine stays free of editor code.
    if [ "$own" = processor ] && [ "$folder" = gui ]; then
        [ "$file" = "$editor_file" ] && [ "$target" = "$editor_header" ] && continue
    elif [ "$own_rank" -lt 0 ] || [ "$target_rank" -le "$own_rank" ]; then
        continue
    fi

    upward+=("$file:$line: $target")
done < <(source_includes)

if [ ${#upward[@]} -gt 0 ]; then
    fail "includes across the layers (model -> dsp -> gui -> processor, each from those before it; of gui/, the processor includes only $editor_header, in $editor_file, for createEditor):" "${upward[@]}"
fi

mapfile -t gui_hits < <(cpp_files source/model source/dsp source/processor \
    | grep -vxF "$editor_file" \
    | xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?(juce_gui_|JuceHeader\.h)' || true)

if [ ${#gui_hits[@]} -gt 0 ]; then
    fail "source/model, source/dsp and source/processor must not include GUI code (only $editor_file may, for createEditor):" "${gui_hits[@]}"
fi

mapfile -t leaf_hits < <(source_includes \
    | grep -E '^source/gui/(components/widgets|lookandfeel)/' \
    | grep -E '^[^:]+:[0-9]+:(model|dsp|processor|PluginState_generated\.h):' || true)

if [ ${#leaf_hits[@]} -gt 0 ]; then
    fail "the widgets (gui/components/widgets) and the look-and-feel (gui/lookandfeel) must not include the model or the engine:" "${leaf_hits[@]}"
fi

#==============================================================================
# Modal loops: the functions JUCE compiles only with JUCE_MODAL_LOOPS_PERMITTED, and the message
# boxes that run modally without a callback.
modal_calls=(
    'showMessageBox'                          # AlertWindow, NativeMessageBox (showMessageBoxAsync is fine)
    'show(OkCancel|YesNoCancel|YesNo)Box'     # modal without a callback: build an AlertWindow instead
    'showNativeDialogBox'
    '(AlertWindow|NativeMessageBox)::show'    # the synchronous show (showAsync is fine)
    'runModalLoop'
    'runModal'                                # DialogWindow::LaunchOptions
    'showModalDialog'
    'runDispatchLoop(Until)?'
    'runEventLoopForCurrentComponent'
    'browseFor[A-Za-z]*'                      # FileChooser (launchAsync is fine)
    'runThread'                               # ThreadWithProgressWindow (launchThread is fine)
    '(\.|->)showAt'                           # PopupMenu, FileChooserDialogBox (showMenuAsync is fine)
    '(\.|->)show[[:space:]]*\([[:space:]]*\)' # PopupMenu::show (), FileChooserDialogBox::show ()
    '(loadFrom|saveAs|save)UserSpecifiedFile' # FileBasedDocument
    'saveIfNeededAndUserAgrees'
)
modal_pattern="($(IFS='|'; echo "${modal_calls[*]}"))([[:space:]]*\\(|[^A-Za-z0-9_]|\$)"

mapfile -t modal_hits < <(cpp_files source kdsp-common-cpp \
    | xargs -r grep -nE "$modal_pattern" \
    | grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*|/\*)' \
    | grep -v 'check-code: not modal' || true)

if [ ${#modal_hits[@]} -gt 0 ]; then
    fail "blocking modal calls under source/ or kdsp-common-cpp/ (use the Async forms, or an AlertWindow with enterModalState):" "${modal_hits[@]}"
fi

#==============================================================================
# Format
clang_format="$(command -v clang-format-14 || true)"

if [ -z "$clang_format" ]; then
    fail "clang-format-14 is missing (scripts/install-deps.sh installs it)"
else
    mapfile -t checked < <(cpp_files source kdsp-common-cpp tests tools bench)
    existing=()
    for file in "${checked[@]}"; do
        [ -f "$file" ] && existing+=("$file")
    done

    if [ "$fix" = 1 ]; then
        "$clang_format" -i "${existing[@]}"
    else
        # One process for every file: --dry-run names each file it would change.
        mapfile -t unformatted < <("$clang_format" --dry-run "${existing[@]}" 2>&1 \
            | sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error): .*/\1/p' | sort -u)

        if [ ${#unformatted[@]} -gt 0 ]; then
            fail "not formatted as .clang-format says (scripts/check-code.sh --fix formats them):" "${unformatted[@]}"
        fi
    fi
fi

if [ "$failed" = 0 ]; then
    echo "check-code: layers, modal loops and format are fine"
fi

exit "$failed"
