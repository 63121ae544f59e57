#pragma once

#include <juce/ChannelConfiguration.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** How a tile shows one knob of a global parameter. */
struct KnobDescription
{
    juce::Image filmStrip;
    juce::Colour valueColour; // of the value field's text
    juce::String knobTooltip;
    juce::String valueTooltip;
    bool inverted = false; // the film strip runs the other way
};

/** A tile of the parameter column: its background and vertical title, and whether it applies to a layout. */
class ParameterTileBase : public juce::Component
{
public:
    static constexpr int tileHeight = 150;

    explicit ParameterTileBase (juce::Image titleImage);
    ~ParameterTileBase() override;

    void paint (juce::Graphics& g) override;

    virtual bool isSupported (const kdsp::ChannelConfiguration& configuration) const = 0;

protected:
    /** Fills the field behind a value label. */
    static void paintValueBox (juce::Graphics& g, juce::Rectangle<int> box);

    /** The strip along the bottom that holds the value fields. */
    juce::Rectangle<int> getValueStrip() const;

    static constexpr int knobX = 30;
    static constexpr int knobY = 23;
    static constexpr int knobSize = 90;

private:
    juce::Image background;
    juce::Image title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterTileBase)
};
