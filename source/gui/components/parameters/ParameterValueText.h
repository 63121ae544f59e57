#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Typed values of a knob attached to a parameter. A text that is no number leaves the value as
    it is, a number beyond the range counts as the nearest end of it, and nothing non-finite gets
    through, so a typed text never stores a value the parameter cannot hold.

    Wraps the slider's value-from-text function, which a parameter attachment replaces: call it
    after every new attachment.
*/
void guardTypedValues (juce::Slider& knob);

/**
    Makes the label the knob's editable value field: it shows the knob's text for its value, and
    a value typed into it (applied on return or when the field loses focus) moves the knob as one
    gesture, so the host hears begin, value and end.
*/
void bindValueLabel (juce::Label& label, juce::Slider& knob, juce::Colour colour, const juce::String& tooltip);
