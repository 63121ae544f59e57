#pragma once

#include <juce_graphics/juce_graphics.h>

/** One soft shadow of a shape, in logical pixels. */
struct ShadowSpec
{
    juce::Colour colour;
    int radius = 0; // blur radius
    juce::Point<int> offset; // displacement of the shadow from the shape
    int spread = 0; // growth (drop) or shrinkage (inner) of the shape before blurring
    bool inner = false; // inside the shape instead of behind it
};

/** A shadow as last rendered: its blurred mask and where it lies, in physical pixels. */
struct RenderedShadow
{
    ShadowSpec spec;
    juce::Image image; // single channel; null until first rendered
    juce::Image tinted; // ARGB: the mask in tintColour, kept by renderers that colour at paint time
    juce::Colour tintColour;
    juce::Rectangle<int> shadowBounds; // the mask's area relative to the shape's corner, before the offset
    juce::Rectangle<int> shapeBounds; // the shape's bounds relative to its corner
    int scaledRadius = 0;
    int scaledSpread = 0;
    juce::Point<int> scaledOffset;
};
