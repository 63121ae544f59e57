#pragma once

#include <JuceHeader.h>

/** Editor settings that live with the processor. */
struct ViewSettings
{
    juce::Value snapToGrid { false };
    juce::Value settingsMenuOpen { false };
};
