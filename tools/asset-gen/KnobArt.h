#pragma once

#include "ArtStyle.h"

namespace asset_gen
{
/** How a knob strip is drawn: which parts, which colour, and how its value arc runs. */
struct KnobStyle
{
    enum class Part
    {
        single, // a full knob: body, pointer and value arc
        outerRing, // a ring around an empty centre, for a second knob inside it
        innerKnob // a small knob that sits inside an outer ring
    };

    Part part = Part::single;
    juce::Colour accent;
    bool bipolar = false; // the arc grows from 12 o'clock towards either side
    bool reversed = false; // frame i shows value 1 - i / (frames - 1), for a strip its slider draws inverted
};

constexpr int knobFrameSize = 180;
constexpr int knobFrameCount = 129;

/** The angle of a rotary slider's value with JUCE's default rotary parameters (1.2 pi to 2.8 pi). */
float knobAngle (float proportion);

/** One square frame of a knob at a value 0..1. */
juce::Image drawKnobFrame (const KnobStyle& style, float proportion);

/** The film strip: knobFrameCount frames of knobFrameSize square, stacked from the top. */
juce::Image drawKnobStrip (const KnobStyle& style);
} // namespace asset_gen
