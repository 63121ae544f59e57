#include "ShadowRenderer.h"

#include "StackBlur.h"

#include <juce/ApproximatelyEqual.h>

#include <cmath>

namespace
{
juce::Rectangle<int> grown (juce::Rectangle<int> r, int amount)
{
    return { r.getX() - amount, r.getY() - amount, juce::jmax (0, r.getWidth() + 2 * amount), juce::jmax (0, r.getHeight() + 2 * amount) };
}

juce::Rectangle<float> grown (juce::Rectangle<float> r, float amount)
{
    return { r.getX() - amount, r.getY() - amount, juce::jmax (0.0f, r.getWidth() + 2 * amount), juce::jmax (0.0f, r.getHeight() + 2 * amount) };
}

bool hasArea (const juce::Rectangle<float>& r)
{
    return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight())
        && ! r.isEmpty();
}

void fillIfNotEmpty (juce::Graphics& g, juce::Rectangle<int> r)
{
    if (! r.isEmpty())
        g.fillRect (r);
}

/**
    The mask in the shadow's colour, premultiplied as JUCE's own fill of a mask onto a clear
    image leaves it: a partly covered pixel is the colour blended onto clear black by its
    coverage (PixelARGB::blend, whose terms for the clear pixel are zero), a fully covered one
    the colour itself.
*/
void tint (RenderedShadow& shadow)
{
    const auto& mask = shadow.image;

    if (! mask.isValid() || (shadow.tinted.isValid() && shadow.tintColour == shadow.spec.colour))
        return;

    if (shadow.tinted.getBounds() != mask.getBounds())
        shadow.tinted = juce::Image (juce::Image::ARGB, mask.getWidth(), mask.getHeight(), false);

    const auto colour = shadow.spec.colour.getPixelARGB();
    const auto full = colour.getNativeARGB();
    const auto redBlue = colour.getEvenBytes();
    const auto alphaGreen = colour.getOddBytes();

    const juce::Image::BitmapData in (mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (shadow.tinted, juce::Image::BitmapData::writeOnly);
    const auto width = in.width;
    const auto stride = in.pixelStride;

    // A sounding point's glow is tinted on nearly every paint: a few integer operations per
    // pixel, which the compiler runs several pixels at a time.
    for (int y = 0; y < in.height; ++y)
    {
        const auto* coverage = in.getLinePointer (y);
        auto* pixel = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));

        for (int x = 0; x < width; ++x)
        {
            const juce::uint32 level = coverage[x * stride];
            const auto rb = ((level * redBlue) >> 8) & 0x00ff00ffu;
            const auto ag = ((level * alphaGreen) >> 8) & 0x00ff00ffu;
            pixel[x] = level == 255 ? full : (rb | (ag << 8));
        }
    }

    shadow.tintColour = shadow.spec.colour;
}
} // namespace

ShadowRenderer::ShadowRenderer (std::vector<ShadowSpec> specs, bool inner, Colouring colouringIn) : colouring (colouringIn)
{
    shadows.reserve (specs.size());

    for (auto& spec : specs)
    {
        RenderedShadow shadow;
        shadow.spec = spec;
        shadow.spec.inner = inner || spec.inner;
        shadows.push_back (std::move (shadow));
    }
}

void ShadowRenderer::render (juce::Graphics& g, const juce::Path& outline)
{
    draw (g, outline, nullptr);
}

void ShadowRenderer::renderStroked (juce::Graphics& g, const juce::Path& outline, const juce::PathStrokeType& stroke)
{
    stroked = true;
    draw (g, outline, &stroke);
}

void ShadowRenderer::setColour (juce::Colour colour, size_t index)
{
    if (index >= shadows.size() || shadows[index].spec.colour == colour)
        return;

    shadows[index].spec.colour = colour;
    needsRecomposite = true;
}

void ShadowRenderer::setSpread (int spread, size_t index)
{
    if (index >= shadows.size() || shadows[index].spec.spread == spread)
        return;

    shadows[index].spec.spread = spread;
    needsRedraw = true;
}

void ShadowRenderer::draw (juce::Graphics& g, const juce::Path& outline, const juce::PathStrokeType* stroke)
{
    const auto newScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! (newScale > 0.0f) || ! std::isfinite (newScale))
        return;

    if (! kdsp::approximatelyEqual (newScale, scale))
    {
        scale = newScale;
        needsRedraw = true;
    }

    // A fill of the very outline drawn last time changes nothing of the shape: straight to
    // drawing (a point's glow is drawn so on nearly every paint).
    if (stroke == nullptr && ! stroked && ! needsRedraw && outline == lastOutline)
    {
        drawShadows (g);
        return;
    }

    juce::Path used;

    if (stroke != nullptr)
    {
        if (*stroke != lastStroke)
        {
            lastStroke = *stroke;
            needsRedraw = true;
        }

        stroke->createStrokedPath (used, outline, {}, scale);
    }
    else
    {
        used = outline;
    }

    if (stroke == nullptr)
        lastOutline = outline;

    const auto bounds = used.getBounds();
    const auto origin = hasArea (bounds) ? bounds.getTopLeft() : juce::Point<float>();
    used.applyTransform (juce::AffineTransform::translation (-origin.x, -origin.y));

    if (needsRedraw || used != shape)
    {
        shape = std::move (used);
        scaledShape = shape;
        scaledShape.applyTransform (juce::AffineTransform::scale (scale));
        needsRedraw = true;
    }

    lastOrigin = origin;

    if (needsRedraw)
    {
        for (auto& shadow : shadows)
            renderShadow (shadow);

        ++renderCount;
        needsRedraw = false;
        needsRecomposite = true;
    }

    drawShadows (g);
}

void ShadowRenderer::drawShadows (juce::Graphics& g)
{
    if (colouring == Colouring::atPaint)
    {
        drawAtPaint (g);
        return;
    }

    if (needsRecomposite)
        rebuildComposite();

    drawComposite (g);
}

void ShadowRenderer::renderShadow (RenderedShadow& shadow) const
{
    const auto s = scale;
    const auto& spec = shadow.spec;
    const auto bounds = shape.getBounds();

    shadow.image = {};
    shadow.tinted = {};
    shadow.scaledSpread = juce::roundToInt ((float) spec.spread * s);
    shadow.scaledRadius = juce::roundToInt ((float) spec.radius * s);
    shadow.scaledOffset = { (int) ((float) spec.offset.x * s), (int) ((float) spec.offset.y * s) };
    shadow.shapeBounds = {};
    shadow.shadowBounds = {};

    // Nothing to blur: a shape without area, or a radius that rounds below one pixel.
    if (! hasArea (bounds) || shadow.scaledRadius < 1)
        return;

    shadow.shapeBounds = juce::Rectangle<float> (bounds.getX() * s, bounds.getY() * s, bounds.getWidth() * s, bounds.getHeight() * s)
                             .getSmallestIntegerContainer();

    const auto growth = spec.inner ? shadow.scaledRadius - shadow.scaledSpread : shadow.scaledRadius + shadow.scaledSpread;
    auto shadowBounds = grown (shadow.shapeBounds, growth);

    // At a fractional scale the blurred edge would otherwise be cut by a pixel.
    if (! kdsp::approximatelyEqual (s - std::floor (s), 0.0f))
        shadowBounds = grown (shadowBounds, 1);

    shadow.shadowBounds = shadowBounds;

    if (shadowBounds.isEmpty())
        return;

    auto mask = shape;

    // A stroked outline keeps its shape; its spread only widens the bounds above.
    if (! stroked && spec.spread != 0)
    {
        const auto d = (float) (spec.inner ? -spec.spread : spec.spread);
        const auto target = grown (mask.getBounds(), d);

        if (target.isEmpty())
            mask.clear();
        else
            mask.scaleToFit (target.getX(), target.getY(), target.getWidth(), target.getHeight(), true);
    }

    if (spec.inner)
    {
        // Everything around the shape, nothing inside it; the frame reaches past the mask image at any scale.
        const auto frameGrowth = juce::jmax ((float) shadow.scaledRadius, ((float) std::abs (growth) + 2.0f) / s);
        const auto frame = grown (mask.isEmpty() ? bounds : mask.getBounds().getUnion (bounds), frameGrowth);
        mask.setUsingNonZeroWinding (false);
        mask.addRectangle (frame);
    }

    juce::Image image (juce::Image::SingleChannel, shadowBounds.getWidth(), shadowBounds.getHeight(), true);

    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillPath (mask, juce::AffineTransform::translation ((float) -shadowBounds.getX() / s, (float) -shadowBounds.getY() / s).scaled (s));
    }

    stackBlurSingleChannel (image, shadow.scaledRadius);
    shadow.image = image;
}

void ShadowRenderer::rebuildComposite()
{
    ++compositeCount;
    needsRecomposite = false;

    juce::Rectangle<int> area;
    bool any = false;

    for (const auto& shadow : shadows)
    {
        if (! shadow.image.isValid())
            continue;

        const auto r = shadow.spec.inner ? shadow.shapeBounds : shadow.shadowBounds + shadow.scaledOffset;

        if (r.isEmpty())
            continue;

        area = any ? area.getUnion (r) : r;
        any = true;
    }

    // Nothing left to show: drop the old composite rather than draw it at the new position.
    if (! any)
    {
        composite = {};
        compositeOrigin = {};
        return;
    }

    compositeOrigin = area.getTopLeft().toFloat();
    composite = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

    juce::Graphics g (composite);
    paintShadows (g, -area.getTopLeft(), false);
}

void ShadowRenderer::paintShadows (juce::Graphics& g, juce::Point<int> shift, bool tintedImages) const
{
    for (const auto& shadow : shadows)
    {
        // A fully transparent shadow (a silent glow) leaves every pixel as it is.
        if (! shadow.image.isValid() || shadow.spec.colour.isTransparent())
            continue;

        juce::Graphics::ScopedSaveState state (g);
        g.setColour (shadow.spec.colour);

        const auto offsetBounds = shadow.shadowBounds + shadow.scaledOffset + shift;

        if (shadow.spec.inner)
        {
            g.reduceClipRegion (scaledShape, juce::AffineTransform::translation ((float) shift.x, (float) shift.y));

            // Where the offset pulls the blurred mask away from the shape's edge, the shadow stays solid.
            const auto s = shadow.shapeBounds + shift;
            const auto b = offsetBounds;
            fillIfNotEmpty (g, { s.getX(), s.getY(), s.getWidth(), b.getY() - s.getY() });
            fillIfNotEmpty (g, { s.getX(), s.getY(), b.getX() - s.getX(), s.getHeight() });
            fillIfNotEmpty (g, { s.getX(), b.getBottom(), s.getWidth(), s.getBottom() - b.getBottom() });
            fillIfNotEmpty (g, { b.getRight(), s.getY(), s.getRight() - b.getRight(), s.getHeight() });
        }

        if (tintedImages)
        {
            g.setOpacity (1.0f);
            g.drawImageAt (shadow.tinted, offsetBounds.getX(), offsetBounds.getY(), false);
        }
        else
        {
            g.drawImageAt (shadow.image, offsetBounds.getX(), offsetBounds.getY(), true);
        }
    }
}

void ShadowRenderer::drawComposite (juce::Graphics& g) const
{
    if (! composite.isValid())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (composite,
                            juce::AffineTransform::translation (scale * lastOrigin.x + compositeOrigin.x, scale * lastOrigin.y + compositeOrigin.y)
                                .scaled (1.0f / scale),
                            false);
}

void ShadowRenderer::drawAtPaint (juce::Graphics& g)
{
    for (auto& shadow : shadows)
        if (! shadow.spec.colour.isTransparent())
            tint (shadow);

    // The composite's drawing, in the shape's physical pixels placed where the composite would be.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (scale * lastOrigin.x, scale * lastOrigin.y).scaled (1.0f / scale));
    paintShadows (g, {}, true);
}
