/*
 * Declares the tile for a single parameter, whose attachment keeps knob and parameter in step
 * while the label edits the value through the knob.
 */
#pragma once

#include "ParameterTileBase.h"

#include <gui/components/widgets/StripedRotarySlider.h>
#include <model/TypedParameter.h>

/** One global parameter: a film-strip knob and an editable value field. */
class SingleParameterTile : public ParameterTileBase
{
public:
    SingleParameterTile (TypedParameter& parameter, juce::Image titleImage, const KnobDescription& description);
    ~SingleParameterTile() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isSupported (const kdsp::ChannelConfiguration& configuration) const override;

    flat::ParameterType getType() const noexcept { return type; }
    StripedRotarySlider& getKnob() noexcept { return knob; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }

private:
    const flat::ParameterType type;
    juce::Label valueLabel;
    StripedRotarySlider knob;
    /* Declared after the knob it refers to, so it is built later and destroyed earlier. */
    juce::SliderParameterAttachment attachment;
    /* Set by resized and read by paint; empty until the first layout. */
    juce::Rectangle<int> valueBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleParameterTile)
};
