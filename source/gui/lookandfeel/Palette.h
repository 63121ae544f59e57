#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Every colour the editor and its artwork use. Views and the artwork generator take their
    colours from here by name; derived shades are computed from these with juce::Colour's
    brighter, darker and withAlpha.

    The aliases are copies of another entry and must follow it if it changes.
*/
namespace Palette
{
// Parameter families
inline const juce::Colour accentBlue { 0xff14c4fc }; // volume, centre, LFE
inline const juce::Colour accentGreen { 0xff31d0a0 }; // pan, front/rear, top/bottom
inline const juce::Colour accentPurple { 0xff8471fd }; // high-pass cut-off
inline const juce::Colour accentLime { 0xffeafd71 }; // low-pass cut-off
inline const juce::Colour accentPink { 0xffd43c74 }; // pitch

// Texts and icons
inline const juce::Colour textWhite { 0xffffffff };
inline const juce::Colour textGrey { 0xffa0a7ac };
inline const juce::Colour tooltipText { 0xffcfdae2 };
inline const juce::Colour iconGrey { 0xff91979b };

inline const juce::Colour dryWetAccent = accentPink;

// Surfaces
inline const juce::Colour background { 0xff333e48 };
inline const juce::Colour buttonBackground = background;
inline const juce::Colour headerBackground { 0xff424f5b };
inline const juce::Colour darkBackground { 0xff1f2225 };
inline const juce::Colour headerLine { 0xff414346 };
inline const juce::Colour labelGrey { 0xff656a6e };
inline const juce::Colour gridLine { 0xff4e5255 };
inline const juce::Colour scrollbarTrack { 0xff393d41 };
inline const juce::Colour scrollbarThumb { 0xffd12766 };
inline const juce::Colour scrollPink { 0xff603750 };
inline const juce::Colour scrollPinkLight { 0xff894d73 };
inline const juce::Colour beatsHeaderBackground { 0xff313d45 };
inline const juce::Colour tileBackground { 0xff283139 };

// Shared by several views beyond the list above
inline const juce::Colour fieldBackground { 0xff26323b }; // text fields and display buttons
inline const juce::Colour menuSeparator { 0xff253138 }; // separator lines of the menus
inline const juce::Colour captionGrey { 0xff92989c }; // the dry/wet caption
inline const juce::Colour headerShadow { 0x3c000000 }; // the shadow under the header
inline const juce::Colour popupShadow = juce::Colours::black.withAlpha (0.39f);
inline const juce::Colour fieldInnerShadow = juce::Colours::black.withAlpha (0.5f);

// The main level meter: JUCE's named colours, given by value so that no initialisation order matters
inline const juce::Colour meterLevel { 0xff006400 }; // juce::Colours::darkgreen
inline const juce::Colour meterPeak = meterLevel.brighter (0.4f);
inline const juce::Colour meterClip { 0xffff0000 }; // juce::Colours::red
inline const juce::Colour meterOutline { 0xff000000 }; // juce::Colours::black
} // namespace Palette
