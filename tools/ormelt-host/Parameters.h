#pragma once

#include <JuceHeader.h>

#include <vector>

namespace ormelt_host
{
/**
    The VST3 parameter id that JUCE's VST3 wrapper derives from a parameter's string ID: the
    string's hash with the sign bit cleared (the wrapper's default, kept for hosts that reject
    negative ids).
*/
juce::uint32 getVst3IdForStringId (const juce::String& parameterId);

/** The id the plug-in reports for a parameter: for a VST3 plug-in, its numeric id as text. */
juce::String getParameterId (const juce::AudioProcessorParameter& parameter);

/**
    Finds a parameter by its reported id, by a string ID that maps onto that id as JUCE's
    wrapper maps it ("DryWet"), or by its exact name. Returns null when none matches.
*/
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key);

struct ParameterAssignment
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalisedValue = 0.0f;
};

/**
    Parses "ID=VALUE" (VALUE a normalised number from 0 to 1) or "ID=text:TEXT" (the plug-in
    converts the text). Throws UsageError for a malformed assignment or an unknown id.
*/
ParameterAssignment parseAssignment (juce::AudioPluginInstance& plugin, const juce::String& assignment);

/** Parses and applies every assignment, notifying the plug-in as a host's automation would. */
std::vector<ParameterAssignment> applyAssignments (juce::AudioPluginInstance& plugin, const juce::StringArray& assignments);
} // namespace ormelt_host
