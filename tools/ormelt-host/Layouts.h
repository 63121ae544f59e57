#pragma once

#include <JuceHeader.h>

#include <optional>
#include <vector>

namespace ormelt_host
{
struct NamedChannelSet
{
    juce::String name;
    juce::AudioChannelSet set;
};

/** The channel sets the host knows by name, narrowest first: mono, stereo, 5.1, 7.1.2, 7.1.4. */
const std::vector<NamedChannelSet>& getNamedChannelSets();

std::optional<juce::AudioChannelSet> findChannelSet (const juce::String& name);
juce::String getChannelSetName (const juce::AudioChannelSet& set);

struct LayoutPair
{
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;

    juce::String toString() const;
};

/** Parses "IN:OUT", e.g. "stereo:7.1.4". Throws UsageError. */
LayoutPair parseLayoutPair (const juce::String& text);

/**
    The plug-in's current layout with its main input and output buses set to the pair.
    Other buses keep their layout. Throws CommandFailure when the plug-in has no such buses.
*/
juce::AudioProcessor::BusesLayout makeBusesLayout (const juce::AudioPluginInstance& plugin, const LayoutPair& pair);
} // namespace ormelt_host
