#include "ShiftedInput.h"

namespace
{
// The shifter's first frames after a start see silence before the input; its window is shorter.
constexpr int settleSamples = 4096;
} // namespace

void ShiftedInput::prepare (const juce::dsp::ProcessSpec& spec, int newNumInputs, int maximumDelayInSamples, int blockLength)
{
    running = false;
    numInputs = juce::jlimit (0, 64, newNumInputs);
    const auto maximumBlockSize = static_cast<int> (spec.maximumBlockSize);

    if (numInputs == 0 || maximumBlockSize <= 0)
    {
        numInputs = 0;
        return;
    }

    // The tap's own shifter's settings, so that both deliver the same latency.
    shifter.configure (numInputs, blockLength, static_cast<int> (static_cast<double> (static_cast<float> (spec.sampleRate)) * 0.04), spec.sampleRate, maximumBlockSize);
    history.prepare (numInputs, maximumBlockSize, maximumDelayInSamples);
    shifted.setSize (numInputs, maximumBlockSize);
}

void ShiftedInput::start (float newFactor) noexcept
{
    factor = newFactor;
    shifter.setTransposeFactor (newFactor);
    shifter.reset();
    history.reset();
    heardSince = shifter.getLatencyInSamples() + settleSamples;
    running = true;
}

void ShiftedInput::process (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    if (! running || ! isPrepared())
        return;

    const auto n = juce::jmin (static_cast<int> (input.getNumSamples()), shifted.getNumSamples());
    const float* in[64] {};
    const auto numChannels = juce::jmin (numInputs, static_cast<int> (input.getNumChannels()), 64);

    for (int ch = 0; ch < numInputs; ++ch)
    {
        if (ch < numChannels)
        {
            in[ch] = input.getChannelPointer (static_cast<size_t> (ch));
        }
        else
        {
            shifted.clear (ch, 0, n);
            in[ch] = shifted.getReadPointer (ch);
        }
    }

    shifter.process (in, shifted.getArrayOfWritePointers(), n);
    history.write (juce::dsp::AudioBlock<const float> (shifted).getSubBlock (0, static_cast<size_t> (n)));
}

bool ShiftedInput::covers (int delayInt) const noexcept
{
    // The read interpolates towards the sample one older than its delay.
    return running && history.getBlockStart() - delayInt - 1 >= heardSince;
}
