#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Blurs a single-channel image in place with the Stack Blur weights 1, 2, ... r + 1, ... 2, 1,
    one horizontal and one vertical pass, edges repeated. The radius is limited to 1..254 (at
    254 the float sums stay exact). Each pass works on all lines of the image at once with
    float vector operations, so the cost per pixel does not grow with the radius.
*/
void stackBlurSingleChannel (juce::Image& image, int radius);
