/*
 * Feeds constant or test-supplied input through a kdsp::SurroundPanner and keeps what it writes
 * for tests to inspect. The constructor prepares the panner for one pair of layouts; each
 * processed block then hands over a whole Settings value before rendering the start of both
 * buffers. Tests read the output, the prepare result and the panner directly.
 */
#pragma once

#include <juce/dsp/SurroundPanner.h>

#include <vector>

namespace panner_test
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

struct Settings
{
    float pan = 0.0f;
    float frontRear = 0.0f;
    float topBottom = 0.0f;
    float center = 0.0f;
    float lfe = 0.0f;
    bool enabled = true;
};

inline Settings pan (float p)
{
    Settings s;
    s.pan = p;
    return s;
}

inline Settings place (float frontRear, float topBottom, float center = 0.0f, float lfe = 0.0f)
{
    Settings s;
    s.frontRear = frontRear;
    s.topBottom = topBottom;
    s.center = center;
    s.lfe = lfe;
    return s;
}

/** A panner between two buffers, driven the way a tap drives it: settings before every block. */
class PannerRig
{
public:
    PannerRig (const juce::AudioChannelSet& inputSet, const juce::AudioChannelSet& outputSet, double rate = sampleRate, int maximumBlockSize = blockSize)
        : input (inputSet.size(), maximumBlockSize), output (outputSet.size(), maximumBlockSize)
    {
        const auto spec = juce::dsp::ProcessSpec { rate, static_cast<juce::uint32> (maximumBlockSize), static_cast<juce::uint32> (outputSet.size()) };
        // The result is stored rather than asserted, so a test can also build a rig for layouts
        // the panner refuses.
        prepared = panner.prepare (spec, { inputSet, outputSet });
        // A new AudioBuffer holds undefined samples, so both are zeroed before anything reads
        // them.
        input.clear();
        output.clear();
    }

    /** Every input channel holds a constant, so every output sample shows the gains applied. */
    void setInputLevels (const std::vector<float>& levels)
    {
        // A list shorter than the channel count makes at() throw; surplus levels are ignored.
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (input.getWritePointer (channel), levels.at (static_cast<size_t> (channel)), input.getNumSamples());
    }

    void apply (const Settings& settings)
    {
        panner.setEnabled (settings.enabled);
        panner.setPan (settings.pan);
        panner.setTopBottom (settings.topBottom);
        panner.setFrontRear (settings.frontRear);
        panner.setCenter (settings.center);
        panner.setLfe (settings.lfe);
    }

    // numSamples must not exceed the maximum block size given to the constructor; output samples
    // beyond it keep their earlier values.
    void processBlock (const Settings& settings, int numSamples = blockSize)
    {
        apply (settings);
        auto in = juce::dsp::AudioBlock<float> (input).getSubBlock (0, static_cast<size_t> (numSamples));
        auto out = juce::dsp::AudioBlock<float> (output).getSubBlock (0, static_cast<size_t> (numSamples));
        panner.process (in, out, static_cast<size_t> (numSamples));
    }

    /** About one second of blocks: every 50 ms ramp, and the three-way stages' restarted ramps, have settled. */
    void settle (const Settings& settings)
    {
        // 100 blocks of 480 samples are 48000 samples, so the rig needs a maximum block size of at
        // least 480.
        for (int block = 0; block < 100; ++block)
            processBlock (settings);
    }

    kdsp::SurroundPanner panner;
    juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> output;
    bool prepared = false;
};
} // namespace panner_test
