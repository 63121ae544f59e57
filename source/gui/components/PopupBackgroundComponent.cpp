/*
 * Paints the popup backdrop from back to front: the shadow, the outer fill, then a smaller fill
 * that leaves the outer one visible as a rim. All sizes are derived from the current bounds on
 * each paint.
 */
#include "PopupBackgroundComponent.h"

#include <gui/lookandfeel/Palette.h>

PopupBackgroundComponent::PopupBackgroundComponent()
    : shadow ({ ShadowSpec { Palette::popupShadow, 6, { 0, 2 }, 0, false } })
{
}

PopupBackgroundComponent::~PopupBackgroundComponent() = default;

void PopupBackgroundComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // A 200 px wide component gets a 180 px panel and a 177 px inner fill. Below 20 px the width
    // stops at 0 instead of turning negative.
    const juce::Rectangle<float> panel (bounds.getX() + 10.0f,
                                        bounds.getY() + 10.0f,
                                        juce::jmax (bounds.getWidth() - 20.0f, 0.0f),
                                        juce::jmax (bounds.getHeight() - 20.0f, 0.0f));

    juce::Path outline;
    outline.addRoundedRectangle (panel, 9.0f);
    shadow.render (g, outline);

    // The first fill shows as a 1.5 px rim around the second.
    g.setColour (Palette::background);
    g.fillRoundedRectangle (panel, 9.0f);

    g.setColour (Palette::headerBackground);
    g.fillRoundedRectangle ({ bounds.getX() + 11.5f,
                              bounds.getY() + 11.5f,
                              juce::jmax (bounds.getWidth() - 23.0f, 0.0f),
                              juce::jmax (bounds.getHeight() - 23.0f, 0.0f) },
                            7.7008767f);
}
