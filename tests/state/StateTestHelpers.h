#pragma once

#include <processor/MainPluginProcessor.h>

#include <PluginState_generated.h>

#include <memory>
#include <vector>

namespace state_testing
{
/** A saved state as raw bytes. */
using Bytes = std::vector<std::uint8_t>;

Bytes save (MainPluginProcessor& processor);
void restore (MainPluginProcessor& processor, const Bytes& bytes);

/** Lets the message thread run what restores and parameters posted. */
void settle();

/** A processor whose deferred default state has run. */
std::unique_ptr<MainPluginProcessor> makeSettledProcessor();

/** Converts a JSON text to a state buffer with the installed flatc, against the schema. */
Bytes flatcBinaryFromJson (const juce::String& json);
Bytes flatcBinaryFromFixture (const juce::String& fixtureName);

/** Converts a state buffer back to JSON with the installed flatc (defaults omitted). */
juce::var flatcJsonFromBinary (const Bytes& bytes);
juce::var readJsonFixture (const juce::String& fixtureName);

/** Structural comparison; numbers compare within a relative tolerance. Empty when equal. */
juce::String describeJsonDifference (const juce::var& actual, const juce::var& expected, const juce::String& path = "$");

/** Packs and unpacks with the generated code alone. */
Bytes pack (const flat::PluginStateT& state);
std::unique_ptr<flat::PluginStateT> unpack (const Bytes& bytes);

/** A state with every table present and values that differ from every default. */
std::unique_ptr<flat::PluginStateT> makeCompleteState();

std::unique_ptr<flat::ParameterValueT> record (flat::ParameterType type, float value, bool negative = false);
std::unique_ptr<flat::DelayLineT> tapRecord (double position);

TypedParameter& parameter (MainPluginProcessor& processor, flat::ParameterType type);
float realValue (MainPluginProcessor& processor, flat::ParameterType type);

std::vector<double> tapPositions (MainPluginProcessor& processor);
std::vector<double> defaultTapPositions();

/** The offset a tap's saved record stands for; 0 when it has none. */
float savedOffset (const flat::DelayLineT& tap, flat::ParameterType type);

/** The tap's offsets are those of a new tap, except for the kinds given. */
void expectResetOffsets (MainPluginProcessor& processor, const flat::DelayLineT& tap, const std::vector<flat::ParameterType>& except = {});

/** Every value the audio thread or the editor reads is usable. */
void expectUsableState (MainPluginProcessor& processor);

/** The live state is the default one. */
void expectDefaultState (MainPluginProcessor& processor);
} // namespace state_testing
