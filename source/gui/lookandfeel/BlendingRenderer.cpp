/*
 * Blends ARGB images straight into the target's pixels when the saved drawing state allows it, and
 * otherwise leaves the work to JUCE. The static drawImageAt finds the renderer behind a graphics
 * context and asks blendImageAt to draw. That checks the state, clips the image against the target
 * and each clip rectangle, and passes every visible row to blendRow. A false from blendImageAt
 * means no pixel has been touched, so the fallback can draw the whole image without blending
 * anything twice.
 */
#include "BlendingRenderer.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

BlendingRenderer::BlendingRenderer (const juce::Image& target, juce::Point<int> origin, const juce::RectangleList<int>& initialClip)
    : juce::LowLevelGraphicsSoftwareRenderer (target, origin, initialClip)
{
}

bool BlendingRenderer::drawImageAt (juce::Graphics& g, const juce::Image& image, int x, int y)
{
    if (auto* renderer = dynamic_cast<BlendingRenderer*> (&g.getInternalContext()); renderer != nullptr && renderer->blendImageAt (image, x, y))
        return true;

    g.drawImageAt (image, x, y);
    return false;
}

void BlendingRenderer::blendRow (juce::PixelARGB* dest, const juce::PixelARGB* source, int width) noexcept
{
    int i = 0;

#if defined(__SSE2__)
    // Per channel: min (255, source + ((dest * (256 - source alpha)) >> 8)), as PixelARGB::blend
    // computes it two channels to a word. Every step fits 16 bits and the pack saturates at 255.
    const auto zero = _mm_setzero_si128();
    // 256 minus alpha lies between 1 and 256, so the largest product is 255 * 256 = 65280, which
    // still fits an unsigned word. With source 100, alpha 128 and destination 200 the result is
    // 100 + ((200 * 128) >> 8) = 200.
    const auto whole = _mm_set1_epi16 (256);

    const auto blendTwo = [&whole] (__m128i s, __m128i d) {
        // Alpha is the highest of a pixel's four words, so index 3 is copied over all four in both
        // halves of the register.
        const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (s, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
        return _mm_add_epi16 (s, _mm_srli_epi16 (_mm_mullo_epi16 (d, _mm_sub_epi16 (whole, alpha)), 8));
    };

    for (; i + 4 <= width; i += 4)
    {
        const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + i));
        const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (dest + i));
        const auto low = blendTwo (_mm_unpacklo_epi8 (s, zero), _mm_unpacklo_epi8 (d, zero));
        const auto high = blendTwo (_mm_unpackhi_epi8 (s, zero), _mm_unpackhi_epi8 (d, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), _mm_packus_epi16 (low, high));
    }
#endif

    // Takes the pixels left over after the groups of four, such as the last two of ten, or the
    // whole row without SSE2.
    for (; i < width; ++i)
        dest[i].blend (source[i]);
}

bool BlendingRenderer::blendImageAt (const juce::Image& image, int x, int y)
{
    using Region = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;

    auto& state = *stack;

    // Without a clip there is nothing to draw, so the call counts as done; an invalid image under
    // a live clip goes to JUCE.
    if (! image.isValid() || state.clip == nullptr)
        return state.clip == nullptr;

    const auto* region = dynamic_cast<const Region*> (state.clip.get());

    if (region == nullptr || ! state.transform.isOnlyTranslated || state.fillType.colour.getAlpha() != 255
        || image.getFormat() != juce::Image::ARGB || state.image.getFormat() != juce::Image::ARGB)
        return false;

    const auto topLeft = juce::Point<int> (x, y) + state.transform.offset;
    const auto area = juce::Rectangle<int> (topLeft.x, topLeft.y, image.getWidth(), image.getHeight()).getIntersection (state.image.getBounds());

    if (area.isEmpty())
        return true;

    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (state.image, juce::Image::BitmapData::readWrite);

    // blendRow steps through both rows as packed four-byte pixels, so any other stride has to be
    // refused before the first write.
    if (source.pixelStride != 4 || dest.pixelStride != 4)
        return false;

    // Source positions are taken relative to topLeft: with the image at x = -5, a part starting at
    // column 0 reads from source column 5.
    for (const auto& rectangle : region->clip)
    {
        const auto part = rectangle.getIntersection (area);

        for (int row = part.getY(); row < part.getBottom(); ++row)
            blendRow (reinterpret_cast<juce::PixelARGB*> (dest.getPixelPointer (part.getX(), row)),
                      reinterpret_cast<const juce::PixelARGB*> (source.getPixelPointer (part.getX() - topLeft.x, row - topLeft.y)),
                      part.getWidth());
    }

    return true;
}
