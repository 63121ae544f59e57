/*
 * Sets up a film-strip knob with an editable percentage box and a caption beside it. The knob is a
 * plain slider until attachToParameter binds it, after which the attachment carries values both
 * ways. Layout pins the caption to the left and the knob to the right.
 */
#include "DryWetSection.h"

#include <gui/components/parameters/ParameterValueText.h>
#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>

#include <BinaryData.h>

namespace
{
constexpr int captionLeft = 9;
constexpr int captionWidth = 76;
constexpr int knobWidth = 120;
constexpr int knobMargin = 5;
} // namespace

DryWetSection::DryWetSection()
{
    background = juce::ImageCache::getFromMemory (BinaryData::dry_wet_background_png, BinaryData::dry_wet_background_pngSize);
    knob.setFilmStrip (juce::ImageCache::getFromMemory (BinaryData::dry_wet_knob_png, BinaryData::dry_wet_knob_pngSize));

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextValueSuffix ("%");
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::dryWetAccent);
    // The false leaves the box editable, so a percentage can be typed.
    knob.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
    // The text holds bytes beyond ASCII, which a juce::String built from a plain literal does not
    // accept.
    knob.setTooltip (juce::CharPointer_UTF8 ("Dry/Wet knob: let\xe2\x80\x99s you dial in your preferred dry/wet percentage. The dry/wet acts as a mixer "
                                             "between the dry and wet signal, by turning the knob clockwise, the dry signal gets attenuated while the "
                                             "wet signal gets increased."));
    addAndMakeVisible (knob);

    caption.setFont (getRalewayBoldFont (-2.5f));
    caption.setColour (juce::Label::textColourId, Palette::captionGrey);
    caption.setText ("DRY/WET", juce::dontSendNotification);
    caption.setTooltip ("Dry/Wet display and text-box, here you can enter the exact percentage of dry/wet.");
    addAndMakeVisible (caption);
}

DryWetSection::~DryWetSection() = default;

void DryWetSection::attachToParameter (juce::RangedAudioParameter& parameter)
{
    // The old attachment goes before the new one is made, so two parameters never follow the knob
    // at once.
    attachment.reset();
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, knob);
    // Needed after each binding, because a new attachment installs its own text conversion
    // functions on the slider.
    guardTypedValues (knob);
}

void DryWetSection::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}

void DryWetSection::resized()
{
    auto bounds = getLocalBounds();
    bounds.removeFromLeft (captionLeft);
    caption.setBounds (bounds.removeFromLeft (captionWidth));

    // The caption ends at 85, so a 190 px wide section leaves the knob 105 px; from 205 px on it
    // has its full 120.
    const auto width = juce::jmin (knobWidth, bounds.getWidth());
    knob.setBounds (bounds.getRight() - width, knobMargin, width, juce::jmax (0, getHeight() - 2 * knobMargin));
}
