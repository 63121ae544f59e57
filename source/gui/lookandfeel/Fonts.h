#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The editor's three typefaces, embedded in the module. Each getter returns a font of
    16 + heightOffset pixels around a typeface that is parsed once per module, on first use,
    and shared by every font and every editor after that.
*/
juce::Font getRalewayBoldFont (float heightOffset = 0.0f);
juce::Font getRalewayMediumFont (float heightOffset = 0.0f);
juce::Font getRobotoBoldFont (float heightOffset = 0.0f);
