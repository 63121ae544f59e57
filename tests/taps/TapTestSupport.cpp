/*
 * Plays audio through either a bare delay line list or a whole processor, block by block, and
 * collects what comes out. Both paths work in place: input is copied into a cleared scratch
 * buffer, processed there, then copied to the output at the same position. render varies the block
 * size from call to call, while HostedProcessor keeps the one it was prepared with. A failed
 * parameter lookup or processor setup throws, so callers never hold a null or half-prepared
 * object.
 */
#include "TapTestSupport.h"

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace taps_testing
{
MainParameter& findParameter (PluginContext& context, PT kind)
{
    if (auto* main = findParameterOfType<MainParameter> (context.getParameters(), kind))
        return *main;

    throw std::runtime_error ("no such parameter");
}

void setGlobal (PluginContext& context, PT kind, float normalisedValue)
{
    findParameter (context, kind).setValueNotifyingHost (normalisedValue);
}

void setGlobalReal (PluginContext& context, PT kind, float realValue)
{
    auto& p = findParameter (context, kind);
    p.setValueNotifyingHost (p.convertTo0to1 (realValue));
}

std::vector<const DelayLine*> tapsOf (DelayLineList& list)
{
    struct Collector : DelayLineList::Subscriber
    {
        std::vector<const DelayLine*> taps;
        void onDelayLineUpdated (int, const DelayLine* line) override { taps.push_back (line); }
    } collector;
    // The result relies on subscribe calling back for the existing taps before it returns. The
    // pointers are borrowed from the list, so they must not be used after their taps are gone.
    collector.subscribe (list);
    return collector.taps;
}

kdsp::ChannelConfiguration configurationOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    kdsp::ChannelConfiguration c;
    c.input = in;
    c.output = out;
    return c;
}

juce::AudioBuffer<float> render (DelayLineList& list,
                                 const juce::AudioBuffer<float>& input,
                                 int numOutputChannels,
                                 const std::vector<int>& blockSizes,
                                 double bpm,
                                 TS timeSignature)
{
    const auto total = input.getNumSamples();
    juce::AudioBuffer<float> output (numOutputChannels, total);
    output.clear();

    int maxBlock = 0;
    for (auto b : blockSizes)
        maxBlock = std::max (maxBlock, b);

    // Sized for the largest block, so shorter ones reuse the same memory. At least one block size
    // is needed, and a positive one for the loop to advance.
    juce::AudioBuffer<float> scratch (numOutputChannels, maxBlock);

    size_t next = 0;

    for (int pos = 0; pos < total;)
    {
        // Sizes repeat in turn and the last block is cut to fit: 64 and 100 over 200 samples give
        // 64, 100, 36.
        const auto n = std::min (blockSizes[next++ % blockSizes.size()], total - pos);
        // The previous block's output is still in here and would otherwise be fed back in as
        // input.
        scratch.clear();

        for (int ch = 0; ch < std::min (input.getNumChannels(), numOutputChannels); ++ch)
            scratch.copyFrom (ch, 0, input, ch, pos, n);

        juce::dsp::AudioBlock<float> block (scratch.getArrayOfWritePointers(), static_cast<size_t> (numOutputChannels), static_cast<size_t> (n));
        list.process (block, bpm, timeSignature);

        for (int ch = 0; ch < numOutputChannels; ++ch)
            output.copyFrom (ch, pos, scratch, ch, 0, n);

        pos += n;
    }

    return output;
}

juce::AudioBuffer<float> sine (int numChannels, int numSamples, double hz, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto v = amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate));

        for (int ch = 0; ch < numChannels; ++ch)
            b.setSample (ch, i, v);
    }

    return b;
}

double measureFrequency (const float* samples, int start, int end, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;

    for (int i = start + 1; i < end; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // Linear interpolation between the two samples: -0.25 at 9 and 0.75 at 10 cross at
            // 9.25. The divisor is below zero, as the first sample is negative and the second is
            // not.
            const auto t = (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);

            if (first < 0.0)
                first = t;
            else
                ++count;

            last = t;
        }
    }

    // Crossings at 100, 200 and 300 make two periods over 200 samples, which is 480 Hz at 48000.
    // Fewer than two crossings give 0.
    return count > 0 ? count * sampleRate / (last - first) : 0.0;
}

//==============================================================================
HostedProcessor::HostedProcessor (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out, double rate, int block)
    : numInputs (in.size()),
      numOutputs (out.size()),
      blockSize (block),
      sampleRate (rate),
      processor (std::make_unique<MainPluginProcessor>())
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);

    if (! processor->setBusesLayout (layout))
        throw std::runtime_error ("layout refused");

    // prepareToPlay does not store the rate and block size in the JUCE base class, so they are set
    // first.
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);

    // The default taps arrive through the message loop; without this wait a test could start on an
    // incomplete list.
    if (! testing_support::pumpMessagesUntil ([this] { return processor->getDelayLineList().getNumDelayLines() == 4; }))
        throw std::runtime_error ("default taps did not arrive");

    scratch.setSize (std::max (numInputs, numOutputs), block);
}

juce::AudioBuffer<float> HostedProcessor::run (const juce::AudioBuffer<float>& input)
{
    const auto total = input.getNumSamples();
    juce::AudioBuffer<float> output (numOutputs, total);

    for (int pos = 0; pos < total; pos += blockSize)
    {
        const auto n = std::min (blockSize, total - pos);
        // Refers to scratch's memory without copying, but with length n, so a short last block
        // reaches the processor at its true size.
        juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);
        view.clear();

        for (int ch = 0; ch < std::min (numInputs, input.getNumChannels()); ++ch)
            view.copyFrom (ch, 0, input, ch, pos, n);

        processor->processBlock (view, midi);

        for (int ch = 0; ch < numOutputs; ++ch)
            output.copyFrom (ch, pos, view, ch, 0, n);
    }

    return output;
}

void HostedProcessor::runSilence (int numSamples)
{
    juce::AudioBuffer<float> silence (numInputs, numSamples);
    silence.clear();
    // The output is dropped; the call serves to move the processor on by that many samples.
    run (silence);
}
} // namespace taps_testing
