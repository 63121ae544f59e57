#pragma once

#include "ArtStyle.h"

#include <functional>
#include <vector>

namespace asset_gen
{
/** One generated image: its file, how many times its on-screen size it is drawn at, and how to draw it. */
struct Asset
{
    juce::String fileName;
    int displayScale = 4; // image pixels per screen pixel
    int frames = 1; // square frames stacked vertically (knob strips)
    std::function<juce::Image()> draw;
};

/** Every image the editor embeds, in a stable order. The menu slices come from one drawn panel. */
std::vector<Asset> makeAssetList (const ArtFonts& fonts);
} // namespace asset_gen
