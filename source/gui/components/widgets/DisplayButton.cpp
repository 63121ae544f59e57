/*
 * Paints the field in layers: background, icon, text, then the inner shadow on top. The shadow
 * follows an outline path that is rebuilt when the size changes, so painting can reuse it.
 */
#include "DisplayButton.h"

#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>

namespace
{
constexpr float cornerSize = 4.0f;
} // namespace

DisplayButton::DisplayButton (const juce::String& name)
    : juce::Button (name),
      font (getRalewayMediumFont (0.0f)),
      innerShadow ({ ShadowSpec { Palette::fieldInnerShadow, 3, { 1, 1 }, 0, true } }, true)
{
}

DisplayButton::~DisplayButton() = default;

void DisplayButton::setIcon (std::unique_ptr<juce::Drawable> newIcon)
{
    // The button owns the icon, and the previous one is deleted. Null leaves the field without an
    // icon.
    icon = std::move (newIcon);
    repaint();
}

void DisplayButton::resized()
{
    outline.clear();
    outline.addRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
}

void DisplayButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto bounds = getLocalBounds();

    g.setColour (Palette::fieldBackground);
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    // At 120 x 30 the content is 100 wide and the icon side 30. The icon is then drawn 20 px
    // square from x = 85, and the text gets x 10 to 80.
    const auto content = juce::jmax (bounds.getWidth() - 20, 0);
    const auto height = juce::jmax (bounds.getHeight(), 0);
    const auto iconSide = juce::jmin (content, height);

    if (icon != nullptr)
    {
        const juce::Rectangle<float> iconArea ((float) (bounds.getX() + 15 + content - iconSide),
                                               (float) bounds.getY() + 5.0f,
                                               (float) juce::jmax (iconSide - 10, 0),
                                               (float) juce::jmax (bounds.getHeight() - 10, 0));
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, shouldDrawButtonAsHighlighted ? 1.0f : 0.6f);
    }

    g.setFont (font);
    g.setColour (shouldDrawButtonAsHighlighted ? Palette::textWhite : Palette::textGrey);
    // The icon's space is kept free even when no icon is set, so the text does not shift.
    g.drawText (getButtonText(), juce::Rectangle<int> (bounds.getX() + 10, bounds.getY(), content - iconSide, height), juce::Justification::centredLeft, true);

    innerShadow.render (g, outline);
}
