#pragma once

#include "ArtStyle.h"

namespace asset_gen
{
/** What a feature button shows: a caption (in up to two colours when on) or the settings gear. */
struct ButtonStyle
{
    juce::String caption; // empty for the gear
    juce::Colour accent; // the "on" colour
    juce::Colour secondAccent; // when set, the part of the caption after '/' and the right half of the rim use it
};

constexpr int buttonWidth = 200;
constexpr int buttonHeight = 124;

/** A 200 x 124 button image (50 x 31 on screen), off in grey or on in its accent. */
juce::Image drawButton (const ButtonStyle& style, bool on, const ArtFonts& fonts);
} // namespace asset_gen
