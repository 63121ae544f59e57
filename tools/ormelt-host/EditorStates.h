#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace ormelt_host
{
class EditorSession;

/** A named scene of the editor that the snapshot command can show. */
struct EditorState
{
    const char* name;
    const char* summary;
    juce::AudioChannelSet (*output)();

    /**
        Sets the scene up: taps, window size, menus opened by clicks through the window. Runs
        before and after the editor opens (editorOpen tells which). Returns why the scene could
        not be set up, or nothing.
    */
    std::optional<juce::String> (*setUp) (EditorSession& session, bool editorOpen);
};

const std::vector<EditorState>& getEditorStates();

/** The state of that name, or null. */
const EditorState* findEditorState (const juce::String& name);
} // namespace ormelt_host
