/*
 * Paints the header's background with a one-pixel line at the bottom and places the Settings
 * button. The button's toggle state refers to the shared settingsMenuOpen value, so a click writes
 * it and a change made elsewhere shows on the button.
 */
#include "MainHeaderViewStandIn.h"

#include <BinaryData.h>
#include <gui/lookandfeel/Palette.h>

MainHeaderViewStandIn::MainHeaderViewStandIn (PluginContext& context)
{
    const auto off = juce::Drawable::createFromImageData (BinaryData::setting_button_off_png, BinaryData::setting_button_off_pngSize);
    const auto on = juce::Drawable::createFromImageData (BinaryData::setting_button_on_png, BinaryData::setting_button_on_pngSize);
    // JUCE copies the drawables, so the local ones may go. The "on" image serves both the pressed
    // and the toggled state.
    settingsButton.setImages (off.get(), nullptr, on.get(), nullptr, on.get());
    settingsButton.setClickingTogglesState (true);
    settingsButton.getToggleStateValue().referTo (context.getViewSettings().settingsMenuOpen);
    addAndMakeVisible (settingsButton);
}

MainHeaderViewStandIn::~MainHeaderViewStandIn() = default;

void MainHeaderViewStandIn::paint (juce::Graphics& g)
{
    g.fillAll (Palette::headerBackground);
    g.setColour (Palette::headerLine);
    g.fillRect (getLocalBounds().removeFromBottom (1));
}

void MainHeaderViewStandIn::resized()
{
    // Where the header puts it in a 900-px editor.
    settingsButton.setBounds (611, 20, 56, 39);
}
