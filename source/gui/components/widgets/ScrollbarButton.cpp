/*
 * Paints a rounded button from two nested fills and an optional icon, using the hover and pressed
 * state for the inner colour.
 */
#include "ScrollbarButton.h"

#include <gui/lookandfeel/Palette.h>

ScrollbarButton::ScrollbarButton (const juce::String& name) : juce::Button (name) {}

ScrollbarButton::~ScrollbarButton() = default;

void ScrollbarButton::setIcon (std::unique_ptr<juce::Drawable> newIcon)
{
    // Passing null removes the icon, and painting then stops after the fills.
    icon = std::move (newIcon);
    repaint();
}

void ScrollbarButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = getLocalBounds().toFloat();

    // The outer fill shows as a 1 px rim around the inner one.
    g.setColour (Palette::scrollPinkLight);
    g.fillRoundedRectangle (bounds, 5.0f);

    // The lighter colour is for hovering only, so it goes away while the button is held down.
    const auto hovered = shouldDrawButtonAsHighlighted && ! shouldDrawButtonAsDown;
    g.setColour (hovered ? Palette::scrollPink.brighter (0.05f) : Palette::scrollPink);
    g.fillRoundedRectangle ({ bounds.getX() + 1.0f, bounds.getY() + 1.0f, juce::jmax (bounds.getWidth() - 2.0f, 0.0f), juce::jmax (bounds.getHeight() - 2.0f, 0.0f) },
                            4.38011f);

    if (icon != nullptr)
    {
        // The inset applies on each side: a 24 px button leaves about 14.2 px for the icon. A
        // button too small for that gets an empty area, and the drawing is skipped.
        constexpr float inset = 4.8788f;
        const juce::Rectangle<float> area (bounds.getX() + inset, bounds.getY() + inset, juce::jmax (bounds.getWidth() - 2.0f * inset, 0.0f), juce::jmax (bounds.getHeight() - 2.0f * inset, 0.0f));

        if (! area.isEmpty())
            icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    }
}
