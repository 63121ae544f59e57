#pragma once

#include "FixedTempoPlayHead.h"

#include <processor/MainPluginProcessor.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ormelt_host
{
/**
    The plug-in's own processor and editor, built from the code this host links (the library the
    VST3 bundle is made from), so that the host can reach the editor's components and drive them
    as a user does: mouse events go through the editor window's peer, as X delivers them.
*/
class EditorSession
{
public:
    /**
        A prepared processor with its default state loaded, whose host plays at 120 bpm in 4/4.
        Throws CommandFailure when the layout is refused.
    */
    EditorSession (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);
    ~EditorSession();

    MainPluginProcessor& getProcessor() noexcept { return *processor; }
    PluginContext& getContext() noexcept { return *processor; }

    /** Opens the editor in a window of its own at the top-left of the screen and waits until it shows. */
    juce::AudioProcessorEditor& openEditor();
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    void closeEditor();

    /** Gives the window the largest size its limits allow, at most the size given. */
    void growEditor (int maximumWidth, int maximumHeight);

    /** Mouse gestures through the window's peer; positions are in the target's coordinates. */
    void click (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
    void rightClick (juce::Component& target, juce::Point<float> position);

    /** Runs the message loop until the condition holds (true) or the time is up (false). */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 3000);

    /** Runs everything the message thread has been posted so far, a few rounds deep. */
    void settle();

private:
    FixedTempoPlayHead playHead;
    std::unique_ptr<MainPluginProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::int64 eventTime = 0;
};
} // namespace ormelt_host
