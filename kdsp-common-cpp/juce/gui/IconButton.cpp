/*
 * Turns image data into two finished drawables, normal and hover, and paints one of them over the
 * background. Painting does no recolouring, so a new iconColour shows only after another setIcon.
 */
#include "IconButton.h"

namespace kdsp
{
namespace
{
std::unique_ptr<juce::Drawable> recoloured (const juce::Drawable& source, juce::Colour colour)
{
    // replaceColour changes a drawable in place, and setIcon needs the source still white for its
    // second colour.
    auto copy = source.createCopy();

    if (copy != nullptr)
        copy->replaceColour (juce::Colours::white, colour);

    return copy;
}
} // namespace

IconButton::IconButton() : juce::Button ("IconButton") {}

IconButton::~IconButton() = default;

void IconButton::setIcon (const void* svgData, size_t numBytes)
{
    if (svgData == nullptr || numBytes == 0)
        return;

    const auto source = juce::Drawable::createFromImageData (svgData, numBytes);

    if (source == nullptr)
        return;

    auto newIcon = recoloured (*source, iconColour);

    if (newIcon == nullptr)
        return;

    // Nothing has been replaced before this point, so data that fails above leaves the old pair in
    // place.
    hoverIcon = recoloured (*source, iconColour.brighter (0.4f));
    icon = std::move (newIcon);
    repaint();
}

void IconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto bounds = getLocalBounds();

    if (background.isValid())
        g.drawImage (background, bounds.toFloat(), juce::RectanglePlacement::stretchToFit);

    if (getClickingTogglesState() && ! getToggleState())
        return;

    const auto* drawable = (shouldDrawButtonAsHighlighted && hoverIcon != nullptr) ? hoverIcon.get() : icon.get();

    if (drawable == nullptr)
        return;

    // Leaves 5 pixels on each side: a 30 by 24 button gives a 20 by 14 icon area, and a width
    // below 10 gives 0, not a negative size.
    const juce::Rectangle<int> area (bounds.getX() + 5, bounds.getY() + 5, juce::jmax (bounds.getWidth() - 10, 0), juce::jmax (bounds.getHeight() - 10, 0));
    drawable->drawWithin (g, area.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
} // namespace kdsp
