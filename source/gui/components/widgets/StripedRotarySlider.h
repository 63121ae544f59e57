#pragma once

#include "ViewportDragProtection.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A slider drawn from a film strip: a tall image holding one square picture of the knob per
    position, top to bottom. It paints the frame that matches its value, and keeps an enclosing
    drag-to-scroll viewport still while the knob is being dragged.

    The owner chooses the slider style, text box, strip, direction, colours and tooltip.
*/
class StripedRotarySlider : public juce::Slider
{
public:
    StripedRotarySlider();
    ~StripedRotarySlider() override;

    /** The strip to draw from; frames are as wide as the image. */
    void setFilmStrip (const juce::Image& newFilmStrip);
    const juce::Image& getFilmStrip() const noexcept { return filmStrip; }

    /** True makes the picture run backwards: the last frame at the minimum. */
    void setInverted (bool shouldBeInverted);
    bool isInverted() const noexcept { return inverted; }

    /** The number of frames of a strip: its longer side over its shorter side (0 for an empty image). */
    static int getNumFrames (const juce::Image& strip) noexcept;

    /** The frame that paint draws for the current value; 0 without a strip. */
    int getFrameIndex();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::Image filmStrip;
    bool inverted = false;
    kdsp::ErasedScopeGuard dragGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripedRotarySlider)
};
