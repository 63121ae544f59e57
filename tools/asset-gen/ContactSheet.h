#pragma once

#include "AssetList.h"

#include <map>

namespace asset_gen
{
/**
    One image for a person to judge the artwork: the pieces put together as the editor shows
    them (header bar, dry/wet section, parameter tiles, menu), a few frames of every knob strip,
    and then every generated image on its own, each at its size on screen, times the scale. The
    SVG icons are not here: the widget snapshots of the editor tests show them.
*/
juce::Image drawContactSheet (const std::vector<Asset>& assets, const std::map<juce::String, juce::Image>& images, const ArtFonts& fonts, float scale);
} // namespace asset_gen
