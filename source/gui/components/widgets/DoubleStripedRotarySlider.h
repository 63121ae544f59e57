#pragma once

#include "StripedRotarySlider.h"
#include "ViewportDragProtection.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Two film-strip knobs on one square: an inner knob and an outer ring, one parameter each.
    The point where the mouse button goes down decides which of the two receives the gesture:
    within innerRadius of the centre the inner knob, elsewhere the ring. The sliders themselves
    take no mouse events; this component forwards each one.

    The owner sets each slider's film strip, direction, tooltip and attachment.
*/
class DoubleStripedRotarySlider : public juce::Component
    , public juce::TooltipClient
{
public:
    /** Pointer distance from the centre, in pixels, up to which the inner knob is hit. */
    static constexpr float innerRadius = 17.0f;

    DoubleStripedRotarySlider();
    ~DoubleStripedRotarySlider() override;

    StripedRotarySlider& getInnerSlider() noexcept { return innerSlider; }
    StripedRotarySlider& getOuterSlider() noexcept { return outerSlider; }

    /** The slider that a press at this local position would drive. */
    StripedRotarySlider& getSliderAt (juce::Point<float> localPosition) noexcept;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void resized() override;

    /** The tooltip of the slider under the pointer. */
    juce::String getTooltip() override;

private:
    /** A gesture stays with the slider it started on: events are routed by their press position. */
    StripedRotarySlider& getSliderFor (const juce::MouseEvent& e) noexcept;

    StripedRotarySlider innerSlider;
    StripedRotarySlider outerSlider;
    kdsp::ErasedScopeGuard dragGuard;
    bool forwardingWheel = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleStripedRotarySlider)
};
