#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Editor settings that live with the processor. */
struct ViewSettings
{
    juce::Value snapToGrid { false };
    juce::Value settingsMenuOpen { false };
};
