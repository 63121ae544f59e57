#!/usr/bin/env bash
# Quick checks of the source text, run by scripts/test.sh before it builds anything:
#  - layers: source/dsp and source/plugin include no GUI code (gui/ or juce_gui_* headers, nor
#    JuceHeader.h, which brings every module), apart from the processor's createEditor file;
#  - modal loops: nothing under source/ or kdsp-common-cpp/ calls one of JUCE's blocking modal
#    functions (JUCE is built with JUCE_MODAL_LOOPS_PERMITTED=1 for the tests, so the compiler
#    would not stop them; hosts break under nested message loops);
#  - format: every C++ file matches .clang-format, except the older ones in
#    scripts/format-legacy.txt.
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
editor_file="source/plugin/MainPluginProcessor.cpp"
mapfile -t layer_hits < <(cpp_files source/dsp source/plugin \
    | grep -vxF "$editor_file" \
    | xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?(gui/|juce_gui_|JuceHeader\.h)' || true)

if [ ${#layer_hits[@]} -gt 0 ]; then
    fail "source/dsp and source/plugin must not include GUI code (only $editor_file may, for createEditor):" "${layer_hits[@]}"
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
    mapfile -t legacy < <(grep -vE '^[[:space:]]*(#|$)' scripts/format-legacy.txt)
    mapfile -t checked < <(cpp_files source kdsp-common-cpp tests tools bench | grep -vxF -f <(printf '%s\n' "${legacy[@]}" ""))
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
