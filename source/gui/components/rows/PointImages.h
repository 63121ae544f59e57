#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <unordered_map>

/**
    Finished drawings of delay points (glow and dot in one image), shared by the points of one
    row.

    A sounding point's colours follow its level and change on nearly every meter tick, and in a
    dense row every point under a changed one is painted again with it: tinting the glow and
    filling the dot's outline for each of them cost more than everything else the editor does
    while audio plays. The colours take few distinct values, though (the level reaches them
    through 8-bit channels), so a drawing made once is drawn again as one image.

    A drawing holds what its draw function paints onto a clear image: drawn onto a background it
    gives the pixels of painting the same directly, within a step of rounding where the dot's
    edge lies over the glow. Only for whole physical pixel scales, where the image's pixels land
    on the screen's. At most `capacity` drawings are kept; the one used longest ago goes first.
    Message thread only.
*/
class PointImages
{
public:
    /** What decides a drawing: the point's size, the glow's spread, the colours and the scale. */
    struct Key
    {
        juce::uint32 dot = 0, glow = 0; // ARGB
        int width = 0, height = 0, spread = 0, scale = 1;

        bool operator== (const Key& other) const noexcept
        {
            return dot == other.dot && glow == other.glow && width == other.width && height == other.height && spread == other.spread
                && scale == other.scale;
        }
    };

    explicit PointImages (size_t capacity = 512);

    /** The physical pixel scale as a whole number, or 0 when it is not one. */
    static int getWholeScale (juce::Graphics& g);

    /** A drawing: its image covers the pixels it does not leave clear, placed at origin in physical pixels. */
    struct Drawing
    {
        juce::Image image;
        juce::Point<int> origin;
        std::uint64_t lastUse = 0;
    };

    /**
        The drawing for the key; when new, made by draw on a clear image of the key's size at its
        scale (draw's coordinates are the point's own).
    */
    const Drawing& get (const Key& key, const std::function<void (juce::Graphics&)>& draw);

    /** Draws the drawing where the point at the graphics' origin would be painted, at the key's scale. */
    static void draw (juce::Graphics& g, const Drawing& drawing, int scale);

    size_t size() const noexcept { return drawings.size(); }

    /** Drawings made since construction: what the sharing saves shows against the paints. */
    int getNumMade() const noexcept { return numMade; }

private:
    struct KeyHash
    {
        size_t operator() (const Key& k) const noexcept;
    };

    void evictOldest();

    std::unordered_map<Key, Drawing, KeyHash> drawings;
    const size_t capacity;
    std::uint64_t uses = 0;
    int numMade = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PointImages)
};
