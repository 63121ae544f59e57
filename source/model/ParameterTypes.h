#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <PluginState_generated.h>
#include <juce/ChannelConfiguration.h>

namespace flat
{
/** Kinds 1, 3, 6 and 13: the on/off switches. */
bool isBooleanParameterType (ParameterType type) noexcept;
} // namespace flat

juce::String getParameterId (flat::ParameterType type);
juce::String getParameterName (flat::ParameterType type);
juce::String getParameterDisplayName (flat::ParameterType type);
juce::NormalisableRange<float> getParameterRange (flat::ParameterType type);

/** Number of decimals of a kind's default text, derived from the range's interval. */
int getParameterDecimals (const juce::NormalisableRange<float>& range);

/** Whether a kind applies to a channel configuration (surround kinds only where they can act). */
bool isParameterTypeSupported (flat::ParameterType type, const kdsp::ChannelConfiguration& configuration);

constexpr int numParameterTypes = 14;
