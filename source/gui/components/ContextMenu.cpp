/*
 * Paints the call-out box as a shadow and two nested rounded panels, laid over what the base class
 * draws. Both panels come from the same inset helper, so they stay concentric at any size that
 * holds them.
 */
#include "ContextMenu.h"

#include <gui/lookandfeel/Palette.h>

namespace
{
juce::Rectangle<float> insetWithoutNegativeSize (juce::Rectangle<float> bounds, float inset)
{
    // A box 15 px wide with an inset of 10 would give a width of -5; it becomes 0, while the
    // origin still moves in by 10.
    return { bounds.getX() + inset,
             bounds.getY() + inset,
             juce::jmax (0.0f, bounds.getWidth() - 2.0f * inset),
             juce::jmax (0.0f, bounds.getHeight() - 2.0f * inset) };
}
} // namespace

ContextMenu::ContextMenu (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent)
    : juce::CallOutBox (content, area, parent),
      shadow ({ ShadowSpec { Palette::popupShadow, 6, { 0, 2 }, 0, false } })
{
}

ContextMenu::~ContextMenu() = default;

juce::Rectangle<float> ContextMenu::getPanelArea (juce::Rectangle<float> bounds)
{
    return insetWithoutNegativeSize (bounds, 10.0f);
}

juce::Rectangle<float> ContextMenu::getInnerPanelArea (juce::Rectangle<float> bounds)
{
    return insetWithoutNegativeSize (bounds, 11.5f);
}

void ContextMenu::paint (juce::Graphics& g)
{
    juce::CallOutBox::paint (g);

    const auto bounds = getLocalBounds().toFloat();
    const auto panel = getPanelArea (bounds);

    juce::Path outline;
    outline.addRoundedRectangle (panel, panelCornerSize);
    // The shadow goes before the fills, so that they cover whatever part of it falls inside the
    // panel.
    shadow.render (g, outline);

    g.setColour (Palette::background);
    g.fillRoundedRectangle (panel, panelCornerSize);

    g.setColour (Palette::headerBackground);
    // Covers all but the outer panel's edge, which remains visible as the rim.
    g.fillRoundedRectangle (getInnerPanelArea (bounds), innerPanelCornerSize);
}
