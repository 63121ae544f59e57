#pragma once

#include <gui/components/MainView.h>
#include <gui/components/PluginEditor.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

namespace shell_testing
{
using testing_support::PluginUnderTest;

inline MainView& mainViewOf (juce::Component& editor)
{
    auto* view = testing_support::findComponent<MainView> (editor);

    if (view == nullptr)
        throw std::runtime_error ("the editor holds no main view");

    return *view;
}

inline PluginEditor& asPluginEditor (juce::AudioProcessorEditor& editor)
{
    return dynamic_cast<PluginEditor&> (editor);
}

/** The editor's limits as its constrainer has them: min width, min height, max width, max height. */
inline std::array<int, 4> limitsOf (juce::AudioProcessorEditor& editor)
{
    auto* c = editor.getConstrainer();
    return { c->getMinimumWidth(), c->getMinimumHeight(), c->getMaximumWidth(), c->getMaximumHeight() };
}

inline int maximumWidthOf (juce::AudioProcessorEditor& editor)
{
    return editor.getConstrainer()->getMaximumWidth();
}

/** What a host does when it changes the layout: new buses, then prepare (on the calling thread). */
inline void prepareWithLayout (MainPluginProcessor& processor, const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    processor.releaseResources();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);

    if (! processor.setBusesLayout (layout))
        ADD_FAILURE() << "the processor refused " << input.getDescription() << " -> " << output.getDescription();

    processor.prepareToPlay (48000.0, 512);
}

/** Holds keyboard modifiers for events a test sends through a peer without a press (wheel turns). */
struct HeldModifiers
{
    explicit HeldModifiers (juce::ModifierKeys mods) { juce::ModifierKeys::currentModifiers = mods; }
    ~HeldModifiers() { juce::ModifierKeys::currentModifiers = {}; }
};

inline const auto ctrlShift = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
} // namespace shell_testing
