#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    JUCE's software renderer, with a faster way to draw an image at whole pixels.

    The editor's window paints through it (DelayLookAndFeel::createGraphicsContext). With many
    sounding taps, blending the delay points' images pixel by pixel was a fifth of what the open
    editor costs the message thread. drawImageAt below gives the same bytes as
    juce::Graphics::drawImageAt: the same formula (PixelARGB::blend), four pixels at a time, over
    each rectangle of the clip.

    It takes the fast way only where the result is sure to be the same: an ARGB image onto an
    ARGB target, at full opacity, a context that only translates, and a clip that is a list of
    rectangles. Everywhere else, and in every other context, JUCE draws.
*/
class BlendingRenderer final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    BlendingRenderer (const juce::Image& target, juce::Point<int> origin, const juce::RectangleList<int>& initialClip);

    /**
        Draws as g.drawImageAt (image, x, y) does: the fast way when g paints through a
        BlendingRenderer that can, and then returns true; through JUCE otherwise.
    */
    static bool drawImageAt (juce::Graphics& g, const juce::Image& image, int x, int y);

    /** Blends width source pixels over the destination's, as PixelARGB::blend does each. */
    static void blendRow (juce::PixelARGB* dest, const juce::PixelARGB* source, int width) noexcept;

private:
    bool blendImageAt (const juce::Image& image, int x, int y);

    JUCE_DECLARE_NON_COPYABLE (BlendingRenderer)
};
