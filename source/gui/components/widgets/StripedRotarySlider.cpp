/*
 * Draws a slider as one frame of a film strip, whose square frames are stacked downwards. The
 * value picks the frame, optionally in reverse, and painting copies it into the slider area in
 * place of the look-and-feel's drawing. A guard is held from press to release, around the base
 * class's own mouse handling.
 */
#include "StripedRotarySlider.h"

StripedRotarySlider::StripedRotarySlider() = default;

StripedRotarySlider::~StripedRotarySlider()
{
    dragGuard.reset();
}

void StripedRotarySlider::setFilmStrip (const juce::Image& newFilmStrip)
{
    filmStrip = newFilmStrip;
    repaint();
}

void StripedRotarySlider::setInverted (bool shouldBeInverted)
{
    if (inverted != shouldBeInverted)
    {
        inverted = shouldBeInverted;
        repaint();
    }
}

int StripedRotarySlider::getNumFrames (const juce::Image& strip) noexcept
{
    const auto shorter = juce::jmin (strip.getWidth(), strip.getHeight());
    const auto longer = juce::jmax (strip.getWidth(), strip.getHeight());
    // A strip of 64 x 6400 holds 100 frames. An invalid image has no size and gives 0, which also
    // avoids the division by zero.
    return shorter > 0 ? longer / shorter : 0;
}

int StripedRotarySlider::getFrameIndex()
{
    const auto numFrames = getNumFrames (filmStrip);

    if (numFrames <= 0)
        return 0;

    // The slider's own mapping is used, so a skewed range turns the knob by the same proportion as
    // a drag does.
    auto proportion = valueToProportionOfLength (getValue());

    // With 100 frames, a proportion of 0.25 picks frame 25, and inverted it picks frame 74.
    if (inverted)
        proportion = 1.0 - proportion;

    // A value outside the range (set without clamping) still picks an existing frame.
    return juce::jlimit (0, numFrames - 1, juce::roundToInt ((numFrames - 1) * proportion));
}

void StripedRotarySlider::paint (juce::Graphics& g)
{
    if (getNumFrames (filmStrip) <= 0)
        return;

    const auto bounds = getLookAndFeel().getSliderLayout (*this).sliderBounds;
    const auto side = juce::jmin (bounds.getWidth(), bounds.getHeight());

    if (side <= 0)
        return;

    // The square sits at the right edge of the slider area (beside a text box on the left),
    // centred vertically should the area be taller than wide.
    const auto frameSide = filmStrip.getWidth();
    // In an 80 x 60 area at the origin, the side is 60 and the frame is drawn from x = 20, y = 0.
    const auto destination = juce::Rectangle<int> (bounds.getRight() - side, bounds.getCentreY() - side / 2, side, side);

    g.drawImage (filmStrip,
                 destination.getX(),
                 destination.getY(),
                 destination.getWidth(),
                 destination.getHeight(),
                 0,
                 getFrameIndex() * frameSide,
                 frameSide,
                 frameSide,
                 false);
}

void StripedRotarySlider::mouseDown (const juce::MouseEvent& e)
{
    protectDragFromViewport (*this, dragGuard);
    juce::Slider::mouseDown (e);
}

void StripedRotarySlider::mouseUp (const juce::MouseEvent& e)
{
    dragGuard.reset();
    juce::Slider::mouseUp (e);
}
