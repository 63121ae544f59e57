#pragma once

#include <plugin/PluginContext.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Holds the settings menu's place in the main view until the menu lands: an overlay over the
    whole view with an empty panel where the menu's rows will be. A press outside the panel
    calls onClickOutside.
*/
class MenuViewStandIn : public juce::Component
{
public:
    explicit MenuViewStandIn (PluginContext& context);
    ~MenuViewStandIn() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    std::function<void()> onClickOutside;

    /** Where the panel sits in the main view. */
    static juce::Rectangle<int> getPanelArea() { return { 600, 54, 162, 335 }; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuViewStandIn)
};
