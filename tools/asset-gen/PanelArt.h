#pragma once

#include "ArtStyle.h"

namespace asset_gen
{
/** The maker's wordmark with its mark, 888 x 80. */
juce::Image drawLogo (const ArtFonts& fonts);

/** The tray behind the five feature buttons, 1148 x 156 (287 x 39 on screen). */
juce::Image drawButtonBarBackground();

/** The dry/wet panel, 760 x 216 (190 x 54 on screen): a field for the value and a well for the knob. */
juce::Image drawDryWetBackground();

/** The parameter tile, 628 x 608 (157 x 152 on screen), with a well for its knob. */
juce::Image drawTileBackground();

/** A vertical caption, 80 x 560 (20 x 140 on screen), read from bottom to top; text after '/' may take a second colour. */
juce::Image drawTileTitle (const juce::String& text, juce::Colour colour, juce::Colour secondColour, const ArtFonts& fonts);

/** The menu panel the menu slices are cut from, 348 wide (174 on screen). */
juce::Image drawMenuPanel();

/** A horizontal band of the image. */
juce::Image slice (const juce::Image& source, int y, int height);

/** A sunken field of the given size at twice its size on screen, for value boxes and check boxes. */
juce::Image drawFieldBackground (int width, int height);
} // namespace asset_gen
