#include "SingleParameterTile.h"

#include "ParameterValueText.h"

namespace
{
constexpr int valueBoxX = 45;
constexpr int valueBoxWidth = 66;
} // namespace

SingleParameterTile::SingleParameterTile (TypedParameter& parameter,
                                          juce::Image filmStrip,
                                          juce::Image titleImage,
                                          juce::Colour colour,
                                          const juce::String& knobTooltip,
                                          const juce::String& valueTooltip)
    : ParameterTileBase (std::move (titleImage)),
      type (parameter.getType()),
      attachment (parameter, knob)
{
    guardTypedValues (knob);

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 100, 20);
    knob.setFilmStrip (filmStrip);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour (juce::Slider::textBoxTextColourId, colour);
    addAndMakeVisible (knob);
    knob.setTooltip (knobTooltip);

    bindValueLabel (valueLabel, knob, colour, valueTooltip);
    addAndMakeVisible (valueLabel);
}

SingleParameterTile::~SingleParameterTile() = default;

void SingleParameterTile::paint (juce::Graphics& g)
{
    ParameterTileBase::paint (g);
    paintValueBox (g, valueBox);
}

void SingleParameterTile::resized()
{
    knob.setBounds (knobX, knobY, knobSize, knobSize);

    const auto strip = getValueStrip();
    valueBox = { valueBoxX, strip.getY(), valueBoxWidth, strip.getHeight() };
    valueLabel.setBounds (valueBox.translated (0, -1));
}

bool SingleParameterTile::isSupported (const kdsp::ChannelConfiguration& configuration) const
{
    return isParameterTypeSupported (type, configuration);
}
