/*
 * Delays a block of several channels by a whole number of samples plus a fraction, reading it back
 * from a history ring that each block is written to first. A delay request is limited and split
 * once, then used for whole blocks. With a fade length set, a change makes the following blocks
 * read the history at both the old and the new delay and blend them until the fade has run its
 * length, across block borders if need be.
 */
#include "BlockDelayLine.h"

#include <cmath>

void BlockDelayLine::Delay::set (float delayInSamples, int maximumDelayInSamples) noexcept
{
    // A NaN would become an index anywhere in memory.
    samples = std::isfinite (delayInSamples) ? juce::jlimit (0.0f, static_cast<float> (maximumDelayInSamples), delayInSamples) : 0.0f;
    // A delay of 100.25 gives whole 100 and fraction 0.25; an infinite one becomes 0, not the
    // maximum.
    whole = static_cast<int> (std::floor (samples));
    fraction = samples - static_cast<float> (whole);
}

void BlockDelayLine::prepare (const juce::dsp::ProcessSpec& spec, int maximumDelayInSamples)
{
    history.prepare (static_cast<int> (spec.numChannels), static_cast<int> (spec.maximumBlockSize), maximumDelayInSamples);
    // The delay survives a new prepare, but is limited again, since the new maximum may be
    // shorter.
    delay.set (delay.samples, history.getMaximumDelayInSamples());
    fading = false;

    if (fadeLength > 0)
        fadeBuffer.setSize (static_cast<int> (spec.numChannels), static_cast<int> (spec.maximumBlockSize));
}

void BlockDelayLine::setCrossfadeLength (int numSamples)
{
    fadeLength = juce::jmax (0, numSamples);
    fadeBuffer.setSize (history.getNumChannels(), fadeLength > 0 ? history.getMaximumBlockSize() : 0);
}

void BlockDelayLine::setDelay (float newDelay) noexcept
{
    Delay next;
    next.set (newDelay, history.getMaximumDelayInSamples());

    // Compared after limiting: with a maximum of 4800, going from 5000 to 6000 changes nothing and
    // starts no fade.
    if (next.samples == delay.samples)
        return;

    // Nothing heard yet, nothing to crossfade from.
    if (fadeLength > 0 && history.getEnd() > 0 && fadeBuffer.getNumSamples() > 0)
    {
        fadingFrom = fading ? fadingFrom : delay;
        fading = true;
        fadePosition = 0;
    }

    delay = next;
}

// The delay and the fade length stay; a running fade is dropped, so the next block plays the new
// delay alone.
void BlockDelayLine::reset() noexcept
{
    history.reset();
    fading = false;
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
        // Input longer than the prepared block goes through in pieces: 1200 samples at a maximum
        // of 512 become 512, 512 and 176.
        const auto n = juce::jmin (remaining, maximumBlock);
        history.write (input.getSubBlock (offset, n));

        // The history counts from its last prepare or reset: everything it holds is heard.
        if (fading)
        {
            crossfade (output, offset, channels, static_cast<int> (n), gain);
        }
        else
        {
            for (int ch = 0; ch < channels; ++ch)
                history.read (ch, delay.whole, delay.fraction, gain, 0, output.getChannelPointer (static_cast<size_t> (ch)) + offset, static_cast<int> (n));
        }

        offset += n;
        remaining -= n;
    }
}

void BlockDelayLine::crossfade (const juce::dsp::AudioBlock<float>& output, size_t offset, int numChannels, int numSamples, float gain) noexcept
{
    // With a fade length of 256 at position 200, a block of 128 blends 56 samples and takes the
    // other 72 from the new delay alone.
    const auto ramp = juce::jmin (numSamples, fadeLength - fadePosition);
    const auto step = 1.0f / static_cast<float> (fadeLength);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = output.getChannelPointer (static_cast<size_t> (ch)) + offset;
        auto* incoming = fadeBuffer.getWritePointer (ch);
        history.read (ch, fadingFrom.whole, fadingFrom.fraction, gain, 0, out, numSamples);
        history.read (ch, delay.whole, delay.fraction, gain, 0, incoming, numSamples);
        // Each channel starts from the same position, which therefore moves on only after the loop
        // over the channels.
        auto mix = static_cast<float> (fadePosition) * step;

        for (int i = 0; i < ramp; ++i)
        {
            mix += step;
            out[i] += mix * (incoming[i] - out[i]);
        }

        std::copy (incoming + ramp, incoming + numSamples, out + ramp);
    }

    fadePosition += ramp;
    fading = fadePosition < fadeLength;
}
