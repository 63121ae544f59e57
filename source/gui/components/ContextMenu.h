#pragma once

#include <gui/lookandfeel/ShadowRenderer.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's call-out box: a dark rounded panel with a 1.5 px rim and a soft drop shadow,
    drawn in place of JUCE's arrow bubble. Layout, hit testing, Escape and clicks outside are
    JUCE's own. Launch one with CallOutBoxCallback::launch.
*/
class ContextMenu : public juce::CallOutBox
{
public:
    ContextMenu (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent);
    ~ContextMenu() override;

    void paint (juce::Graphics& g) override;

    /** The outer panel within the box's bounds: 10 px in from every side, never negative. */
    static juce::Rectangle<float> getPanelArea (juce::Rectangle<float> bounds);

    /** The inner panel: 1.5 px inside the outer one, never negative. */
    static juce::Rectangle<float> getInnerPanelArea (juce::Rectangle<float> bounds);

    static constexpr float panelCornerSize = 9.0f;
    static constexpr float innerPanelCornerSize = 8.7015333f;

private:
    ShadowRenderer shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextMenu)
};
