#pragma once

#include "ShadowSpec.h"

#include <vector>

/**
    Soft drop or inner shadows of one vector shape, cached.

    The owner builds it with its list of shadows and calls render (or renderStroked) from its
    paint routine with the shape's current outline: drop shadows before filling the shape,
    inner shadows after. Each shadow is rendered once at the display's physical pixel scale into
    a blurred single-channel mask; the masks are merged into one coloured composite; a plain
    repaint only draws that composite at the shape's position.

    Work is redone only when something it depends on changes: the pixel scale, the outline,
    the stroke or a shadow's spread re-render the masks; a shadow's colour only rebuilds the
    composite; moving the shape costs one image draw.

    A shadow whose colour follows a live value (a level) would build a new composite on nearly
    every paint. With Colouring::atPaint the renderer keeps no composite: each shadow keeps its
    mask tinted with its colour in an image of its own, re-tinted in place when the colour
    changes (no new image, no drawing through a Graphics), and a paint draws these images. The
    pixels are the composite's within a step of rounding per overlapping shadow, except that an
    inner shadow's clipped edge is drawn where it lies when the shape starts between physical
    pixels, where the composite resamples it. A fully transparent shadow draws nothing.

    A shadow whose scaled radius is below 1 is left out, and a shape without area (no outline,
    or a flat one) draws nothing. A renderer holds shadows of one kind only: all drop or all
    inner. Message thread only.
*/
class ShadowRenderer
{
public:
    /** How the shadows' colours reach the screen. */
    enum class Colouring
    {
        composite, // the coloured shadows are kept as one image: for colours that rarely change
        atPaint // each mask is tinted in place when its colour changes: for colours that follow a live value
    };

    /** With inner set, every shadow becomes an inner shadow; otherwise each keeps its spec's flag. */
    explicit ShadowRenderer (std::vector<ShadowSpec> specs, bool inner = false, Colouring colouring = Colouring::composite);

    /** Draws the shadows of the filled outline at the outline's position. */
    void render (juce::Graphics& g, const juce::Path& outline);

    /** Draws the shadows of the outline stroked with the stroke. From then on, spreads only grow the bounds. */
    void renderStroked (juce::Graphics& g, const juce::Path& outline, const juce::PathStrokeType& stroke);

    /** Both ignore an index past the end; a change takes effect in the next render. */
    void setColour (juce::Colour colour, size_t index);
    void setSpread (int spread, size_t index);

    const std::vector<RenderedShadow>& getShadows() const noexcept { return shadows; }

    Colouring getColouring() const noexcept { return colouring; }

    /** How often the masks were rendered and the composite rebuilt: the cost of the caching. */
    int getRenderCount() const noexcept { return renderCount; }
    int getCompositeCount() const noexcept { return compositeCount; }

private:
    void draw (juce::Graphics& g, const juce::Path& outline, const juce::PathStrokeType* stroke);
    void drawShadows (juce::Graphics& g);
    void renderShadow (RenderedShadow& shadow) const;
    void rebuildComposite();
    void drawComposite (juce::Graphics& g) const;
    void drawAtPaint (juce::Graphics& g);
    void paintShadows (juce::Graphics& g, juce::Point<int> shift, bool tintedImages) const;

    juce::Path shape, scaledShape;
    juce::Path lastOutline; // the filled outline as given last, before it was moved to (0, 0)
    juce::Point<float> lastOrigin;
    juce::Image composite;
    juce::Point<float> compositeOrigin;
    std::vector<RenderedShadow> shadows;
    const Colouring colouring;
    bool needsRecomposite = true;
    bool needsRedraw = true;
    float scale = 1.0f;
    bool stroked = false;
    juce::PathStrokeType lastStroke { -1.0f };
    int renderCount = 0;
    int compositeCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShadowRenderer)
};
