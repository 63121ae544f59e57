#pragma once

#include <JuceHeader.h>

namespace hosting_testing
{
/** juce::Desktop's instance if one exists, without making one: later JUCE versions have
    Desktop::getInstanceWithoutCreating, 7.0.5 keeps the pointer private. */
juce::Desktop* getDesktopWithoutCreating();
} // namespace hosting_testing
