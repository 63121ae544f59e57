/*
 * Paints a menu entry from its toggle and hover state. The constructor prepares two recoloured
 * copies of one check mark, and painting picks between them, so no colours are replaced while
 * drawing.
 */
#include "CheckButton.h"

#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>

#include <BinaryData.h>

CheckButton::CheckButton() : juce::Button (juce::String())
{
    setClickingTogglesState (true);

    // If the image cannot be parsed, both icons stay null and painting leaves the mark out.
    if (const auto check = juce::Drawable::createFromImageData (BinaryData::check_svg, (size_t) BinaryData::check_svgSize))
    {
        icon = check->createCopy();
        icon->replaceColour (Palette::textWhite, Palette::iconGrey);

        hoverIcon = check->createCopy();
        hoverIcon->replaceColour (Palette::textWhite, Palette::iconGrey.brighter (0.4f));
    }
}

CheckButton::~CheckButton() = default;

void CheckButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto bounds = getLocalBounds();
    const auto side = juce::jmin (bounds.getWidth(), bounds.getHeight());

    if (shouldDrawButtonAsHighlighted)
        g.fillAll (Palette::buttonBackground);

    // The mark is missing only when the button toggles and is off. With toggling on click turned
    // off, it is drawn whatever the state.
    if (! (getClickingTogglesState() && ! getToggleState()))
    {
        auto* drawable = shouldDrawButtonAsHighlighted && hoverIcon != nullptr ? hoverIcon.get() : icon.get();

        if (drawable != nullptr)
        {
            const juce::Rectangle<float> iconArea ((float) bounds.getX() + 5.0f,
                                                   (float) bounds.getY() + 6.0f,
                                                   (float) juce::jmax (side - 10, 0),
                                                   (float) juce::jmax (bounds.getHeight() - 10, 0));
            drawable->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
        }
    }

    g.setFont (getRalewayMediumFont (0.0f));
    g.setColour (shouldDrawButtonAsHighlighted ? Palette::textWhite : Palette::textGrey);

    // The gap shrinks to the room left, so the text width does not go negative when the side is
    // the height or the width. At 200 x 30 the text starts at 40 and is 160 wide; in a square both
    // gap and text width are 0.
    const auto gap = juce::jmin (bounds.getWidth() - side, 10);
    const juce::Rectangle<int> textArea (bounds.getX() + side + gap, bounds.getY(), bounds.getWidth() - side - gap, bounds.getHeight());
    g.drawFittedText (getButtonText(), textArea, juce::Justification::centredLeft, 1);
}
