#pragma once

#include "ButtonBar.h"
#include "DryWetSection.h"
#include "HeaderView.h"

#include <model/PluginContext.h>

/**
    The main view's header: the logo, the feature buttons, the Settings toggle and the dry/wet
    knob. The Settings button shares the view settings' settingsMenuOpen value, so it opens and
    closes the settings menu and is released by whatever closes the menu.
*/
class MainHeaderView : public HeaderView
{
public:
    explicit MainHeaderView (PluginContext& context);
    ~MainHeaderView() override;

    void resized() override;

    /** Where the settings menu points to, in this view's coordinates. */
    juce::Rectangle<int> getSettingsButtonBounds() const { return settingsButton.getBounds(); }

    ButtonBar& getButtonBar() noexcept { return buttonBar; }
    DryWetSection& getDryWetSection() noexcept { return dryWetSection; }
    juce::DrawableButton& getSettingsButton() noexcept { return settingsButton; }

private:
    ButtonBar buttonBar;
    DryWetSection dryWetSection;
    juce::DrawableButton settingsButton { "Settings", juce::DrawableButton::ImageFitted };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainHeaderView)
};
