#pragma once

#include <JuceHeader.h>

/** Per-channel peak meter: fed on the audio thread, read on the message thread. */
class LevelMeter
{
public:
    LevelMeter() = default;

    void prepareToPlay (int numChannels);
    void measure (const juce::AudioBuffer<float>& buffer);
};
