#pragma once

#include "ParameterTileBase.h"

#include <gui/components/widgets/DoubleStripedRotarySlider.h>
#include <model/TypedParameter.h>

/**
    Two global parameters on one knob: the inner knob and the outer ring of a
    DoubleStripedRotarySlider, each with its own editable value field (outer left, inner right).
*/
class DualParameterTile : public ParameterTileBase
{
public:
    DualParameterTile (TypedParameter& innerParameter,
                       TypedParameter& outerParameter,
                       juce::Image titleImage,
                       const KnobDescription& inner,
                       const KnobDescription& outer);
    ~DualParameterTile() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isSupported (const kdsp::ChannelConfiguration& configuration) const override;

    DoubleStripedRotarySlider& getKnob() noexcept { return knob; }
    juce::Label& getInnerValueLabel() noexcept { return innerValueLabel; }
    juce::Label& getOuterValueLabel() noexcept { return outerValueLabel; }

private:
    const flat::ParameterType innerType;
    const flat::ParameterType outerType;
    DoubleStripedRotarySlider knob;
    juce::Label outerValueLabel;
    juce::Label innerValueLabel;
    juce::Rectangle<int> outerValueBox;
    juce::Rectangle<int> innerValueBox;
    juce::SliderParameterAttachment innerAttachment;
    juce::SliderParameterAttachment outerAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualParameterTile)
};
