/*
 * Sets up a label and a toggling icon button and lays them out side by side, with the button at
 * the right.
 */
#include "CheckBoxWithLabel.h"

#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>

#include <BinaryData.h>

CheckBoxWithLabel::CheckBoxWithLabel()
{
    label.setFont (getRalewayMediumFont (-1.0f));
    label.setColour (juce::Label::textColourId, Palette::textGrey);
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);

    // The button's background is replaced only if the image could be decoded.
    if (const auto image = juce::ImageCache::getFromMemory (BinaryData::check_button_background_png, BinaryData::check_button_background_pngSize);
        image.isValid())
        button.background = image;

    button.setIcon (BinaryData::check_svg, (size_t) BinaryData::check_svgSize);
    button.setClickingTogglesState (true);
    addAndMakeVisible (button);
}

CheckBoxWithLabel::~CheckBoxWithLabel() = default;

void CheckBoxWithLabel::resized()
{
    const auto bounds = getLocalBounds();
    // At 120 x 20 the button takes x 100 to 120, and the label runs from -5 to 95, which leaves 5
    // px between them.
    const auto side = juce::jmin (bounds.getWidth(), bounds.getHeight());

    button.setBounds (bounds.getRight() - side, bounds.getY(), side, bounds.getHeight());
    label.setBounds (bounds.getX() - 5, bounds.getY(), bounds.getWidth() - side, bounds.getHeight());
}
