/*
 * Keeps rendered drawings in a map and evicts the least recently used. A call to get either finds
 * the key or renders it, trims the image to its painted pixels and stores it with its origin; draw
 * then puts it back at that origin, undoing the scale. The reference get returns holds until a
 * later get evicts that entry, so use it at once.
 */
#include "PointImages.h"

#include <gui/lookandfeel/BlendingRenderer.h>

#include <algorithm>
#include <cmath>

PointImages::PointImages (size_t capacityIn) : capacity (std::max<size_t> (1, capacityIn))
{
    drawings.reserve (capacity + 1);
}

int PointImages::getWholeScale (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto whole = std::round (scale);
    // A scale of 2.00005 gives 2, while 1.5 rounds to 2 but lies 0.5 away and gives 0.
    return whole >= 1.0f && std::abs (scale - whole) < 1.0e-4f ? static_cast<int> (whole) : 0;
}

size_t PointImages::KeyHash::operator() (const Key& k) const noexcept
{
    auto h = static_cast<size_t> (k.dot) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<size_t> (k.glow) + 0x9E3779B9u + (h << 6) + (h >> 2);
    // Large sizes may overlap in these shifted fields; that costs only a collision, which
    // operator== settles.
    h ^= static_cast<size_t> ((k.width << 20) ^ (k.height << 8) ^ (k.spread << 4) ^ k.scale) + (h << 6) + (h >> 2);
    return h;
}

namespace
{
/** The smallest area outside which every pixel is clear: a dim glow's outer ring is. */
juce::Rectangle<int> findDrawnArea (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int left = data.width, right = -1, top = data.height, bottom = -1;

    for (int y = 0; y < data.height; ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));

        for (int x = 0; x < data.width; ++x)
        {
            if (line[x].getAlpha() != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
        }
    }

    // The right and bottom edges are exclusive: a single pixel at (4, 7) gives left 4, right 5 and
    // a 1 x 1 area.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}
} // namespace

const PointImages::Drawing& PointImages::get (const Key& key, const std::function<void (juce::Graphics&)>& draw)
{
    ++uses;

    if (const auto found = drawings.find (key); found != drawings.end())
    {
        found->second.lastUse = uses;
        return found->second;
    }

    if (drawings.size() >= capacity)
        evictOldest();

    juce::Image image (juce::Image::ARGB, juce::jmax (1, key.width * key.scale), juce::jmax (1, key.height * key.scale), true);

    {
        // The scope ends the Graphics before findDrawnArea reads the pixels.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (key.scale)));
        draw (g);
    }

    ++numMade;
    auto& drawing = drawings[key];
    const auto area = findDrawnArea (image);
    // The clipped image shares the full image's pixels, so trimming saves drawing work, not
    // memory. A wholly clear drawing is kept as a null image, which draw skips.
    drawing.image = area.isEmpty() ? juce::Image() : image.getClippedImage (area);
    drawing.origin = area.getPosition();
    drawing.lastUse = uses;
    return drawing;
}

void PointImages::draw (juce::Graphics& g, const Drawing& drawing, int scale)
{
    if (! drawing.image.isValid())
        return;

    g.setOpacity (1.0f);

    // The origin is in physical pixels: at scale 2, (6, 4) lands at (3, 2) in logical units.
    if (scale == 1)
        BlendingRenderer::drawImageAt (g, drawing.image, drawing.origin.x, drawing.origin.y);
    else
        g.drawImageTransformed (drawing.image, juce::AffineTransform::translation ((float) drawing.origin.x, (float) drawing.origin.y).scaled (1.0f / (float) scale));
}

void PointImages::evictOldest()
{
    const auto oldest = std::min_element (drawings.begin(), drawings.end(), [] (const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });

    if (oldest != drawings.end())
        drawings.erase (oldest);
}
