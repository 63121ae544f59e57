/*
 * Puts two parameters on one knob, with a value field for each half. The attachments tie each
 * slider to its parameter, the constructor then adds the typed-value guard, looks and labels, and
 * resized places the fields whose boxes paint fills. The tile counts as supported as soon as one
 * of its two parameters is.
 */
#include "DualParameterTile.h"

#include "ParameterValueText.h"

namespace
{
// The boxes span x 26 to 73 and 82 to 129, which leaves 9 px between them.
constexpr int outerValueBoxX = 26;
constexpr int innerValueBoxX = 82;
constexpr int valueBoxWidth = 47;
} // namespace

DualParameterTile::DualParameterTile (TypedParameter& innerParameter,
                                      TypedParameter& outerParameter,
                                      juce::Image titleImage,
                                      const KnobDescription& innerDescription,
                                      const KnobDescription& outerDescription)
    : ParameterTileBase (std::move (titleImage)),
      innerType (innerParameter.getType()),
      outerType (outerParameter.getType()),
      innerAttachment (innerParameter, knob.getInnerSlider()),
      outerAttachment (outerParameter, knob.getOuterSlider())
{
    auto& inner = knob.getInnerSlider();
    auto& outer = knob.getOuterSlider();
    // Both attachments were made in the initialiser list, so the guards wrap the text functions
    // these installed. Guarding earlier would let the attachments overwrite the guards.
    guardTypedValues (inner);
    guardTypedValues (outer);

    inner.setFilmStrip (innerDescription.filmStrip);
    inner.setInverted (innerDescription.inverted);
    outer.setFilmStrip (outerDescription.filmStrip);
    outer.setInverted (outerDescription.inverted);
    inner.setTooltip (innerDescription.knobTooltip);
    outer.setTooltip (outerDescription.knobTooltip);
    addAndMakeVisible (knob);

    bindValueLabel (outerValueLabel, outer, outerDescription.valueColour, outerDescription.valueTooltip);
    addAndMakeVisible (outerValueLabel);
    bindValueLabel (innerValueLabel, inner, innerDescription.valueColour, innerDescription.valueTooltip);
    addAndMakeVisible (innerValueLabel);
}

DualParameterTile::~DualParameterTile() = default;

void DualParameterTile::paint (juce::Graphics& g)
{
    ParameterTileBase::paint (g);
    // The boxes go on after the base has painted, or the background would cover them.
    paintValueBox (g, outerValueBox);
    paintValueBox (g, innerValueBox);
}

void DualParameterTile::resized()
{
    knob.setBounds (knobX, knobY, knobSize, knobSize);

    const auto strip = getValueStrip();
    outerValueBox = { outerValueBoxX, strip.getY(), valueBoxWidth, strip.getHeight() };
    innerValueBox = { innerValueBoxX, strip.getY(), valueBoxWidth, strip.getHeight() };
    // The label sits 1 px higher than its box, which shifts the text but not the painted field.
    outerValueLabel.setBounds (outerValueBox.translated (0, -1));
    innerValueLabel.setBounds (innerValueBox.translated (0, -1));
}

bool DualParameterTile::isSupported (const kdsp::ChannelConfiguration& configuration) const
{
    // Either type is enough, so the tile can be shown while one of its halves does not apply to
    // the configuration.
    return isParameterTypeSupported (innerType, configuration) || isParameterTypeSupported (outerType, configuration);
}
