/*
 * Keeps recent input in one ring per channel inside a single allocation, addressed by a running
 * sample number. After prepare, each block goes through write before read or prefetch, which both
 * work relative to the last block; writeAt followed by alignTo does the same by explicit number,
 * and copy ignores the last block altogether. One rule holds it together: sample s lies at s
 * modulo ringLength, so writePosition must stay equal to totalWritten modulo ringLength.
 */
#include "InputHistory.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <xmmintrin.h>
 #define ORMELT_HISTORY_PREFETCH 1
#else
 #define ORMELT_HISTORY_PREFETCH 0
#endif

void InputHistory::prepare (int newNumChannels, int maximumBlockSize, int maximumDelayInSamples)
{
    newNumChannels = juce::jmax (0, newNumChannels);
    const auto newMaximumBlock = juce::jmax (1, maximumBlockSize);
    const auto newMaximumDelay = juce::jmax (0, maximumDelayInSamples);

    // The block is written before it is read, so the ring also holds one block beyond the
    // longest delay and the one older sample that interpolation reads.
    const auto newRingLength = newMaximumDelay + newMaximumBlock + 2;
    const auto newSize = static_cast<size_t> (newRingLength) * static_cast<size_t> (newNumChannels);

    // Only the total is compared: 2 channels of 100 samples and 1 channel of 200 share the same
    // storage, and the new ringLength alone redraws the rings in it.
    if (newSize != storage.size())
    {
        // Nothing is left pointing into the old rings if the new ones cannot be had.
        numChannels = 0;
        ringLength = 0;
        storage.allocate (newSize);
    }

    numChannels = newNumChannels;
    maximumBlock = newMaximumBlock;
    maximumDelay = newMaximumDelay;
    // Zero channels leave ringLength at 0, which write, writeAt, alignTo and prefetch test for
    // before they use it as a divisor or write position limit.
    ringLength = newSize > 0 ? newRingLength : 0;
    reset();
}

void InputHistory::reset() noexcept
{
    // What the rings still hold is older than anything a reader listens to from now on.
    writePosition = 0;
    blockStart = 0;
    blockLength = 0;
    totalWritten = 0;
}

void InputHistory::write (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    if (ringLength == 0)
        return;

    const auto n = juce::jmin (static_cast<int> (block.getNumSamples()), maximumBlock);
    // n is below ringLength, so a block wraps at most once: with ringLength 10, writePosition 8
    // and n 4, two samples go to the end and two to the front.
    const auto firstPart = juce::jmin (n, ringLength - writePosition);
    const auto blockChannels = static_cast<int> (block.getNumChannels());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = getRing (ch);

        if (ch < blockChannels)
        {
            const auto* source = block.getChannelPointer (static_cast<size_t> (ch));
            std::copy (source, source + firstPart, ring + writePosition);
            std::copy (source + firstPart, source + n, ring);
        }
        else
        {
            // Skipping a missing channel would leave samples from one ring length ago for read to
            // find.
            std::fill (ring + writePosition, ring + writePosition + firstPart, 0.0f);
            std::fill (ring, ring + (n - firstPart), 0.0f);
        }
    }

    blockStart = totalWritten;
    blockLength = n;
    totalWritten += n;
    writePosition = (writePosition + n) % ringLength;
}

int InputHistory::ringIndex (std::int64_t sample) const noexcept
{
    // The remainder keeps the sign of a negative number, as when a delay reaches before sample 0:
    // with ringLength 10, sample -3 gives -3 and then 7.
    const auto index = sample % ringLength;
    return static_cast<int> (index < 0 ? index + ringLength : index);
}

void InputHistory::read (int channel, int delayInt, float frac, float gain, std::int64_t heardSince, float* output, int numSamples) const noexcept
{
    // Output past the last block's length is left untouched, in the silent case too.
    numSamples = juce::jmin (numSamples, blockLength);

    if (channel < 0 || channel >= numChannels || numSamples <= 0)
    {
        std::fill (output, output + juce::jmax (0, numSamples), 0.0f);
        return;
    }

    // With this limit the oldest sample touched is blockStart - maximumDelay - 1, still in the
    // ring after a block of full length.
    delayInt = juce::jlimit (0, maximumDelay, delayInt);
    heardSince = juce::jmax (heardSince, static_cast<std::int64_t> (0));

    const auto* ring = getRing (channel);
    // Number of the newer of the two samples the first output interpolates between.
    const auto newest = blockStart - delayInt;
    // Counts the outputs done through three stages. With newest 97, heardSince 100 and 8 samples,
    // outputs 0 to 2 are silent, output 3 uses sample 100 alone, and outputs 4 to 7 interpolate
    // between two heard samples.
    int i = 0;

    if (newest < heardSince)
    {
        // From before the reader listened: silence, and nothing read.
        i = static_cast<int> (juce::jmin (static_cast<std::int64_t> (numSamples), heardSince - newest));
        std::fill (output, output + i, 0.0f);
    }

    if (i < numSamples && newest + i == heardSince)
    {
        // The first sample heard: its older neighbour is silence.
        const auto v1 = ring[ringIndex (heardSince)];
        output[i++] = (v1 + frac * (0.0f - v1)) * gain;
    }

    auto index = ringIndex (newest + i);

    while (i < numSamples)
    {
        if (index == 0)
        {
            // The older neighbour sits at the other end of the ring.
            const auto v1 = ring[0];
            const auto v2 = ring[ringLength - 1];
            output[i++] = (v1 + frac * (v2 - v1)) * gain;
            index = 1;
            continue;
        }

        // The index is at least 1 here, so b stays inside the ring, and stopping at the ring's end
        // keeps both pointers contiguous.
        const auto run = juce::jmin (numSamples - i, ringLength - index);
        const auto* a = ring + index;
        const auto* b = a - 1;
        auto* out = output + i;

        for (int k = 0; k < run; ++k)
            out[k] = (a[k] + frac * (b[k] - a[k])) * gain;

        i += run;
        index += run;

        if (index == ringLength)
            index = 0;
    }
}

// Wraps once at most, so numSamples must not exceed ringLength. Unlike read, it takes no
// heardSince and returns whatever the ring holds.
void InputHistory::copy (int channel, std::int64_t firstSample, float* output, int numSamples) const noexcept
{
    if (channel < 0 || channel >= numChannels || numSamples <= 0)
    {
        std::fill (output, output + juce::jmax (0, numSamples), 0.0f);
        return;
    }

    const auto* ring = getRing (channel);
    const auto start = ringIndex (firstSample);
    const auto firstPart = juce::jmin (numSamples, ringLength - start);
    std::copy (ring + start, ring + start + firstPart, output);
    std::copy (ring, ring + (numSamples - firstPart), output + firstPart);
}

void InputHistory::writeAt (std::int64_t firstSample, const float* const* source, int numSourceChannels, int numSamples) noexcept
{
    if (ringLength == 0 || numSamples <= 0)
        return;

    numSamples = juce::jmin (numSamples, ringLength);
    const auto start = ringIndex (firstSample);
    const auto firstPart = juce::jmin (numSamples, ringLength - start);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = getRing (ch);

        if (ch < numSourceChannels)
        {
            std::copy (source[ch], source[ch] + firstPart, ring + start);
            std::copy (source[ch] + firstPart, source[ch] + numSamples, ring);
        }
        else
        {
            std::fill (ring + start, ring + start + firstPart, 0.0f);
            std::fill (ring, ring + (numSamples - firstPart), 0.0f);
        }
    }
}

// Only counters move, no samples. With ringLength 10, a start of 24 and a length of 4, the next
// write begins at sample 28, position 8.
void InputHistory::alignTo (std::int64_t newBlockStart, int newBlockLength) noexcept
{
    if (ringLength == 0)
        return;

    blockStart = newBlockStart;
    blockLength = juce::jlimit (0, maximumBlock, newBlockLength);
    totalWritten = blockStart + blockLength;
    writePosition = ringIndex (totalWritten);
}

void InputHistory::prefetch (int delayInt, int numSamples) const noexcept
{
#if ORMELT_HISTORY_PREFETCH
    if (ringLength == 0)
        return;

    numSamples = juce::jmin (numSamples, maximumBlock);
    constexpr int floatsPerLine = 16;
    const auto oldest = ringIndex (blockStart - juce::jlimit (0, maximumDelay, delayInt) - 1);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* ring = getRing (ch);

        // The extra step covers a region that begins mid-line: 20 samples need 21 floats, which
        // from the last float of a line reach into a third one.
        for (int i = 0; i <= numSamples + floatsPerLine; i += floatsPerLine)
        {
            auto index = oldest + i;

            if (index >= ringLength)
                index -= ringLength;

            _mm_prefetch (reinterpret_cast<const char*> (ring + index), _MM_HINT_T0);
        }
    }
#else
    juce::ignoreUnused (delayInt, numSamples);
#endif
}
