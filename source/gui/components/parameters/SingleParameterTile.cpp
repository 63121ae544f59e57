/*
 * Ties one knob and one value field to a parameter. The attachment is made in the initialiser
 * list, and the constructor body then guards typed values, sets the knob's looks and binds the
 * label. resized computes the value box that paint fills later.
 */
#include "SingleParameterTile.h"

#include "ParameterValueText.h"

namespace
{
constexpr int valueBoxX = 45;
constexpr int valueBoxWidth = 66;
} // namespace

SingleParameterTile::SingleParameterTile (TypedParameter& parameter, juce::Image titleImage, const KnobDescription& description)
    : ParameterTileBase (std::move (titleImage)),
      type (parameter.getType()),
      attachment (parameter, knob)
{
    // Has to follow the attachment, which installs the text function that is wrapped here.
    guardTypedValues (knob);

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The slider's own text box is off because valueLabel shows and edits the value instead.
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 100, 20);
    knob.setFilmStrip (description.filmStrip);
    knob.setInverted (description.inverted);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour (juce::Slider::textBoxTextColourId, description.valueColour);
    addAndMakeVisible (knob);
    knob.setTooltip (description.knobTooltip);

    bindValueLabel (valueLabel, knob, description.valueColour, description.valueTooltip);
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
    // Raised by 1 px against the painted box to shift the text alone.
    valueLabel.setBounds (valueBox.translated (0, -1));
}

bool SingleParameterTile::isSupported (const kdsp::ChannelConfiguration& configuration) const
{
    return isParameterTypeSupported (type, configuration);
}
