#pragma once

#include <dsp/DelayLine.h>
#include <dsp/DelayLineList.h>
#include <model/MainParameter.h>
#include <processor/MainPluginProcessor.h>
#include <support/TestContext.h>
#include <support/TestHelpers.h>

#include <memory>
#include <vector>

namespace taps_testing
{
using PT = flat::ParameterType;
using TS = juce::AudioPlayHead::TimeSignature;

using testing_support::impulse;
using testing_support::TestContext;

/** The global parameter of a kind in a processor's or a test context's list. */
MainParameter& findParameter (PluginContext& context, PT kind);

/** Sets a global parameter from the message thread, so its callback runs at once. */
void setGlobal (PluginContext& context, PT kind, float normalisedValue);

/** Sets a global parameter by its value in the kind's units. */
void setGlobalReal (PluginContext& context, PT kind, float realValue);

/** The list's taps, in order, as its subscribers see them. */
std::vector<const DelayLine*> tapsOf (DelayLineList& list);

kdsp::ChannelConfiguration configurationOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);

/** Renders the input (in channels) through the list block by block, as the processor does:
    the block carries the output layout with the input in its first channels. */
juce::AudioBuffer<float> render (DelayLineList& list,
                                 const juce::AudioBuffer<float>& input,
                                 int numOutputChannels,
                                 const std::vector<int>& blockSizes,
                                 double bpm,
                                 TS timeSignature = {});

juce::AudioBuffer<float> sine (int numChannels, int numSamples, double hz, double sampleRate, float amplitude = 0.5f);

/** Counts positive-going zero crossings between two sample positions and returns the frequency
    they give, interpolating the crossing instants. */
double measureFrequency (const float* samples, int start, int end, double sampleRate);

/** The processor as a host drives it: layout, rate, block size, then the message loop until the
    default state has arrived. */
class HostedProcessor
{
public:
    HostedProcessor (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out, double sampleRate, int blockSize);

    MainPluginProcessor& operator*() { return *processor; }
    MainPluginProcessor* operator->() { return processor.get(); }

    /** Runs the whole input through processBlock; the buffer carries max(in, out) channels. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input);
    void runSilence (int numSamples);

    int numInputs, numOutputs, blockSize;
    double sampleRate;

private:
    std::unique_ptr<MainPluginProcessor> processor;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
};
} // namespace taps_testing
