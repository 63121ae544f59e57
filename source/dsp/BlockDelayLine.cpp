#include "BlockDelayLine.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <xmmintrin.h>
 #define ORMELT_DELAY_PREFETCH 1
#else
 #define ORMELT_DELAY_PREFETCH 0
#endif

void BlockDelayLine::prepare (const juce::dsp::ProcessSpec& spec, int maximumDelayInSamples)
{
    const auto newNumChannels = static_cast<int> (spec.numChannels);
    const auto newMaximumBlock = juce::jmax (1, static_cast<int> (spec.maximumBlockSize));
    const auto newMaximumDelay = juce::jmax (0, maximumDelayInSamples);

    // The block is written before it is read, so the ring also holds one block beyond the
    // longest delay and the one older sample that interpolation reads.
    const auto newRingLength = newMaximumDelay + newMaximumBlock + 2;
    const auto newSize = static_cast<size_t> (newRingLength) * static_cast<size_t> (newNumChannels);

    if (newSize == storage.size())
    {
        clearWritten();
    }
    else
    {
        // Nothing is left pointing into the old ring if the new one cannot be had.
        numChannels = 0;
        ringLength = 0;
        storage.allocate (newSize);
    }

    numChannels = newNumChannels;
    maximumBlock = newMaximumBlock;
    maximumDelay = newMaximumDelay;
    ringLength = newRingLength;
    writePosition = 0;
    writtenLength = 0;
    setDelay (delay);
}

void BlockDelayLine::clearWritten() noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        std::fill (getRing (ch), getRing (ch) + writtenLength, 0.0f);

    writtenLength = 0;
}

void BlockDelayLine::setDelay (float newDelay) noexcept
{
    // A NaN would become an index anywhere in memory.
    delay = std::isfinite (newDelay) ? juce::jlimit (0.0f, static_cast<float> (maximumDelay), newDelay) : 0.0f;
    delayInt = static_cast<int> (std::floor (delay));
    delayFrac = delay - static_cast<float> (delayInt);
}

void BlockDelayLine::reset() noexcept
{
    clearWritten();
    writePosition = 0;
}

void BlockDelayLine::process (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output, float gain) noexcept
{
    const auto channels = juce::jmin (numChannels, static_cast<int> (input.getNumChannels()), static_cast<int> (output.getNumChannels()));
    auto remaining = juce::jmin (static_cast<int> (input.getNumSamples()), static_cast<int> (output.getNumSamples()));

    if (ringLength == 0 || channels == 0)
        return;

    for (int offset = 0; remaining > 0;)
    {
        const auto n = juce::jmin (remaining, maximumBlock);

        // Writing starts at the ring's start once it is zero, so a wrap means it is all written.
        const auto end = writePosition + n;
        const auto written = end >= ringLength ? ringLength : juce::jmax (writtenLength, end);

        for (int ch = 0; ch < channels; ++ch)
            processChannel (getRing (ch),
                            input.getChannelPointer (static_cast<size_t> (ch)) + offset,
                            output.getChannelPointer (static_cast<size_t> (ch)) + offset,
                            n,
                            gain,
                            written);

        writtenLength = written;
        writePosition = end % ringLength;
        offset += n;
        remaining -= n;
    }
}

void BlockDelayLine::processChannel (float* ring, const float* input, float* output, int numSamples, float gain, int written) const noexcept
{
    // Write the block in time order, wrapping once at most.
    const auto firstPart = juce::jmin (numSamples, ringLength - writePosition);
    std::copy (input, input + firstPart, ring + writePosition);
    std::copy (input + firstPart, input + numSamples, ring);

    // Index of the newest sample the first output reads.
    auto newer = writePosition - delayInt;
    if (newer < 0)
        newer += ringLength;

    const auto frac = delayFrac;

    for (int i = 0; i < numSamples;)
    {
        if (newer == 0)
        {
            // The older neighbour sits at the other end of the ring.
            const auto v1 = ring[0];
            const auto v2 = written == ringLength ? ring[ringLength - 1] : 0.0f;
            output[i++] = (v1 + frac * (v2 - v1)) * gain;
            newer = 1;
            continue;
        }

        auto run = juce::jmin (numSamples - i, ringLength - newer);
        auto* out = output + i;

        if (newer > written)
        {
            // Not written since the ring was zero: the time before it started, silent. Not
            // reading it leaves those pages unmapped until they are written.
            std::fill (out, out + run, 0.0f);
        }
        else
        {
            run = juce::jmin (run, written + 1 - newer);
            const auto* a = ring + newer;
            const auto* b = a - 1;

            for (int k = 0; k < run; ++k)
                out[k] = (a[k] + frac * (b[k] - a[k])) * gain;
        }

        i += run;
        newer += run;
        if (newer == ringLength)
            newer = 0;
    }
}

void BlockDelayLine::prefetch (int numSamples) const noexcept
{
#if ORMELT_DELAY_PREFETCH
    if (ringLength == 0)
        return;

    numSamples = juce::jmin (numSamples, maximumBlock);
    constexpr int floatsPerLine = 16;

    auto oldest = writePosition - delayInt - 1;
    if (oldest < 0)
        oldest += ringLength;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* ring = getRing (ch);

        for (auto start : { oldest, writePosition })
        {
            for (int i = 0; i <= numSamples + floatsPerLine; i += floatsPerLine)
            {
                auto index = start + i;
                if (index >= ringLength)
                    index -= ringLength;

                _mm_prefetch (reinterpret_cast<const char*> (ring + index), _MM_HINT_T0);
            }
        }
    }
#else
    juce::ignoreUnused (numSamples);
#endif
}
