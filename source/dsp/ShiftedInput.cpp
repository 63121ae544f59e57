/*
 * Runs the input through one shifter and stores the result by sample position, for taps to read at
 * their delay. After prepare, start sets the position to begin from, and process moves next
 * forward as it catches up with the input. covers then tells whether a block's reads fall between
 * heardSince and next.
 */
#include "ShiftedInput.h"

void ShiftedInput::prepare (const juce::dsp::ProcessSpec& spec, int newNumInputs, int maximumDelayInSamples, int blockLength)
{
    running = false;
    pristine = false;
    numInputs = juce::jlimit (0, 64, newNumInputs);
    const auto maximumBlockSize = static_cast<int> (spec.maximumBlockSize);

    if (numInputs == 0 || maximumBlockSize <= 0)
    {
        numInputs = 0;
        return;
    }

    // The taps' own shifter's settings, so that both deliver the same latency.
    shifter.configure (numInputs, blockLength, static_cast<int> (static_cast<double> (static_cast<float> (spec.sampleRate)) * 0.04), spec.sampleRate, maximumBlockSize);
    history.prepare (numInputs, maximumBlockSize, maximumDelayInSamples);
    unshifted.setSize (numInputs, maximumBlockSize);
    shifted.setSize (numInputs, maximumBlockSize);
    pristine = shifter.isPristine();
}

void ShiftedInput::start (float newFactor, std::int64_t firstSample) noexcept
{
    factor = newFactor;
    shifter.setTransposeFactor (newFactor);
    shifter.reset();
    next = firstSample;
    // Output before this position is still the shifter's latency or its settling, and covers
    // rejects it.
    heardSince = firstSample + shifter.getLatencyInSamples() + settleSamples;
    running = true;
    pristine = false;
}

// Keeps next and heardSince: the shifter runs on without a reset, so what is covered stays
// covered.
void ShiftedInput::retune (float newFactor) noexcept
{
    factor = newFactor;
    shifter.setTransposeFactor (newFactor);
}

void ShiftedInput::process (const InputHistory& input, int extraSamples) noexcept
{
    if (! running || ! isPrepared())
        return;

    const auto end = input.getEnd();
    // extraSamples limits the catching up per call. With blocks of 512, 256 extra and 1024 samples
    // waiting, this call does 768 and leaves 256; the next finds 768 and is level.
    auto remaining = juce::jmin (end - next, static_cast<std::int64_t> (input.getBlockLength()) + juce::jmax (0, extraSamples));
    const float* in[64] {};
    float* out[64] {};

    for (int ch = 0; ch < numInputs; ++ch)
    {
        in[ch] = unshifted.getReadPointer (ch);
        out[ch] = shifted.getWritePointer (ch);
    }

    while (remaining > 0)
    {
        const auto n = static_cast<int> (juce::jmin (remaining, static_cast<std::int64_t> (unshifted.getNumSamples())));

        for (int ch = 0; ch < numInputs; ++ch)
            input.copy (ch, next, unshifted.getWritePointer (ch), n);

        shifter.process (in, out, n);
        history.writeAt (next, out, numInputs, n);
        next += n;
        remaining -= n;
    }

    history.alignTo (input.getBlockStart(), input.getBlockLength());
}

bool ShiftedInput::covers (int delayInt) const noexcept
{
    // The read interpolates towards the sample one older than its delay, and reaches up to the
    // last sample of the block.
    const auto blockStart = history.getBlockStart();
    // With heardSince at 10000 and a delay of 500, the block may start at 10501 or later; with
    // next at 20000, it may end at 20500 at most.
    return running && blockStart - delayInt - 1 >= heardSince && history.getEnd() - delayInt <= next;
}
