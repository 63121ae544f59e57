#pragma once

#include <gui/lookandfeel/ShadowRenderer.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The dark rounded panel with a soft drop shadow behind the editor's popups and popup lists.
    The panel lies 10 px inside the component, leaving room for the shadow.
*/
class PopupBackgroundComponent : public juce::Component
{
public:
    PopupBackgroundComponent();
    ~PopupBackgroundComponent() override;

    void paint (juce::Graphics& g) override;

private:
    ShadowRenderer shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupBackgroundComponent)
};
