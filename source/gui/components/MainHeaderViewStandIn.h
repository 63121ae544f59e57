#pragma once

#include <plugin/PluginContext.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Holds the header's place in the main view until the header lands: its background and the
    Settings button, whose toggle state is the view settings' "settings menu open" value.
*/
class MainHeaderViewStandIn : public juce::Component
{
public:
    explicit MainHeaderViewStandIn (PluginContext& context);
    ~MainHeaderViewStandIn() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::DrawableButton settingsButton { "Settings", juce::DrawableButton::ImageFitted };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainHeaderViewStandIn)
};
