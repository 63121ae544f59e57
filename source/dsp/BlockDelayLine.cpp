#include "BlockDelayLine.h"

#include <cmath>

void BlockDelayLine::Delay::set (float delayInSamples, int maximumDelayInSamples) noexcept
{
    // A NaN would become an index anywhere in memory.
    samples = std::isfinite (delayInSamples) ? juce::jlimit (0.0f, static_cast<float> (maximumDelayInSamples), delayInSamples) : 0.0f;
    whole = static_cast<int> (std::floor (samples));
    fraction = samples - static_cast<float> (whole);
}

void BlockDelayLine::prepare (const juce::dsp::ProcessSpec& spec, int maximumDelayInSamples)
{
    history.prepare (static_cast<int> (spec.numChannels), static_cast<int> (spec.maximumBlockSize), maximumDelayInSamples);
    setDelay (delay.samples);
}

void BlockDelayLine::setDelay (float newDelay) noexcept
{
    delay.set (newDelay, history.getMaximumDelayInSamples());
}

void BlockDelayLine::reset() noexcept
{
    history.reset();
}

void BlockDelayLine::process (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output, float gain) noexcept
{
    const auto channels = juce::jmin (history.getNumChannels(), static_cast<int> (input.getNumChannels()), static_cast<int> (output.getNumChannels()));
    auto remaining = juce::jmin (input.getNumSamples(), output.getNumSamples());

    if (! history.isPrepared() || channels == 0)
        return;

    const auto maximumBlock = static_cast<size_t> (history.getMaximumBlockSize());

    for (size_t offset = 0; remaining > 0;)
    {
        const auto n = juce::jmin (remaining, maximumBlock);
        history.write (input.getSubBlock (offset, n));

        // The history counts from its last prepare or reset: everything it holds is heard.
        for (int ch = 0; ch < channels; ++ch)
            history.read (ch, delay.whole, delay.fraction, gain, 0, output.getChannelPointer (static_cast<size_t> (ch)) + offset, static_cast<int> (n));

        offset += n;
        remaining -= n;
    }
}
