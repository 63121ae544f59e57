#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kdsp
{
/** An input and an output layout; in a preferred configuration an empty side means Auto. */
struct ChannelConfiguration
{
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;

    bool operator== (const ChannelConfiguration& other) const { return input == other.input && output == other.output; }
    bool operator!= (const ChannelConfiguration& other) const { return ! operator== (other); }
};
} // namespace kdsp
