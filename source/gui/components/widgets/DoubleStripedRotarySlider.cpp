/*
 * Routes the mouse events of one square to one of two overlapping sliders, chosen by distance from
 * the centre. Presses are forwarded by hand because the sliders let clicks through to this
 * component. Tooltips use the same hit test, but with the current pointer position.
 */
#include "DoubleStripedRotarySlider.h"

DoubleStripedRotarySlider::DoubleStripedRotarySlider()
{
    for (auto* slider : { &outerSlider, &innerSlider })
    {
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 100, 20);
        addAndMakeVisible (*slider); // the inner knob last, so it paints above the ring
        slider->setInterceptsMouseClicks (false, false);
    }
}

DoubleStripedRotarySlider::~DoubleStripedRotarySlider()
{
    // Releases a guard still held if the component is destroyed in the middle of a drag.
    dragGuard.reset();
}

StripedRotarySlider& DoubleStripedRotarySlider::getSliderAt (juce::Point<float> localPosition) noexcept
{
    const auto centre = juce::Point<int> (getWidth() / 2, getHeight() / 2).toFloat();
    // A distance of exactly innerRadius still belongs to the inner knob.
    return centre.getDistanceFrom (localPosition) <= innerRadius ? innerSlider : outerSlider;
}

StripedRotarySlider& DoubleStripedRotarySlider::getSliderFor (const juce::MouseEvent& e) noexcept
{
    // For hover and wheel events, JUCE sets the press position to the current position, so the
    // same test works without a button down.
    return getSliderAt (e.mouseDownPosition);
}

void DoubleStripedRotarySlider::mouseEnter (const juce::MouseEvent& e)
{
    getSliderFor (e).mouseEnter (e);
}

void DoubleStripedRotarySlider::mouseExit (const juce::MouseEvent& e)
{
    getSliderFor (e).mouseExit (e);
}

void DoubleStripedRotarySlider::mouseDown (const juce::MouseEvent& e)
{
    protectDragFromViewport (*this, dragGuard);
    // The slider's own mouseDown also takes a drag guard, so the matching mouseUp has to reach the
    // same slider to release it.
    getSliderFor (e).mouseDown (e);
}

void DoubleStripedRotarySlider::mouseDrag (const juce::MouseEvent& e)
{
    getSliderFor (e).mouseDrag (e);
}

void DoubleStripedRotarySlider::mouseUp (const juce::MouseEvent& e)
{
    dragGuard.reset();
    getSliderFor (e).mouseUp (e);
}

void DoubleStripedRotarySlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    getSliderFor (e).mouseDoubleClick (e);
}

void DoubleStripedRotarySlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A slider that does not take the wheel (disabled, or wheel turned off) hands it to its
    // parent, which is this component: pass it further up instead of back down.
    if (forwardingWheel)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // The flag is restored when this scope ends, so the next wheel event is forwarded again.
    const juce::ScopedValueSetter<bool> forwarding (forwardingWheel, true);
    getSliderFor (e).mouseWheelMove (e, wheel);
}

void DoubleStripedRotarySlider::resized()
{
    // Both sliders share this component's origin and size, so events can be handed on without
    // converting their coordinates.
    innerSlider.setBounds (getLocalBounds());
    outerSlider.setBounds (getLocalBounds());
}

juce::String DoubleStripedRotarySlider::getTooltip()
{
    return getSliderAt (getMouseXYRelative().toFloat()).getTooltip();
}
