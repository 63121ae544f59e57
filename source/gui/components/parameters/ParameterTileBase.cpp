/*
 * Paints what the parameter tiles have in common, the background and the title at the left, and
 * gives subclasses the geometry and fill for their value fields. A subclass calls the base paint
 * first and then draws its boxes over it.
 */
#include "ParameterTileBase.h"

#include <gui/lookandfeel/Palette.h>

#include <BinaryData.h>

namespace
{
constexpr float backgroundTop = -3.0f;
constexpr float backgroundHeight = 152.0f;
constexpr float titleX = 12.0f;
constexpr float titleWidth = 21.0f;
constexpr int titleBottomMargin = 10;
constexpr float valueBoxCorner = 3.16187f;
constexpr int valueStripBottomMargin = 20;
constexpr int valueStripHeight = 22;
} // namespace

ParameterTileBase::ParameterTileBase (juce::Image titleImage)
    : background (juce::ImageCache::getFromMemory (BinaryData::background_parameter_open_png, BinaryData::background_parameter_open_pngSize)),
      title (std::move (titleImage))
{
}

ParameterTileBase::~ParameterTileBase() = default;

void ParameterTileBase::paint (juce::Graphics& g)
{
    // The image area runs from y -3 to 149, so its top 3 px fall outside the tile.
    g.drawImage (background, { 0.0f, backgroundTop, (float) getWidth(), backgroundHeight }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
    // Without a y flag the title is centred vertically in its area. The jmax keeps that area's
    // height from going negative on a tile lower than the margin.
    g.drawImage (title, { titleX, 0.0f, titleWidth, (float) juce::jmax (0, getHeight() - titleBottomMargin) }, juce::RectanglePlacement::xLeft);
}

void ParameterTileBase::paintValueBox (juce::Graphics& g, juce::Rectangle<int> box)
{
    g.setColour (Palette::tileBackground);
    g.fillRoundedRectangle (box.toFloat(), valueBoxCorner);
}

juce::Rectangle<int> ParameterTileBase::getValueStrip() const
{
    // In a tile 150 px high, 20 px come off the bottom and the next 22 form the strip, from y 108
    // to 130.
    auto bounds = getLocalBounds();
    bounds.removeFromBottom (valueStripBottomMargin);
    return bounds.removeFromBottom (valueStripHeight);
}
