#pragma once

#include <juce_dsp/juce_dsp.h>

#include <dsp/InputHistory.h>
#include <dsp/PitchShifter.h>

#include <cstdint>

/**
    The input transposed by one factor, kept as a history that every tap of that pitch reads at
    its own delay: one pitch shifter for all of them instead of one each.

    Shifting the input and then delaying it is the tap's delay and shift taken in the other
    order; the shifter's output varies with where its analysis frames fall, and the result of
    the swap stays within that variation (bench/README.md), where shifting the taps' sum does not.

    Samples are numbered as in the input history it shifts: sample p holds the shifted input of
    sample p - latency. A start may lie in the past, in what the input history still holds; the
    shifter then catches up on it, as far as each block allows, so that taps with long delays
    can read it at once instead of waiting for the input to reach them. Only from getHeardSince()
    on does it hold what the shifter made of real input, and only up to what it has caught up
    on: a tap reads it where covers() says so.

    prepare allocates (never the audio thread of a real-time render); the rest allocates nothing.
*/
class ShiftedInput
{
public:
    /** maximumDelayInSamples: how far back the history reaches, as the input history's. */
    void prepare (const juce::dsp::ProcessSpec& spec, int numInputs, int maximumDelayInSamples, int blockLength);
    bool isPrepared() const noexcept { return history.isPrepared() && numInputs > 0; }

    /** Whether it has shifted nothing since it was prepared: starting only such inputs, a
        render comes out the same every time. */
    bool isPristine() const noexcept { return pristine; }

    /** Starts shifting by the factor from sample firstSample of the input history on; the
        samples before it count as silence. */
    void start (float factor, std::int64_t firstSample) noexcept;
    void stop() noexcept { running = false; }
    bool isRunning() const noexcept { return running; }
    float getFactor() const noexcept { return factor; }

    /** Moves every reader to another factor at once: the shifter glides there. */
    void retune (float newFactor) noexcept;

    /** After the input history has taken its block: shifts what it holds up to the block's end,
        but no more than the block's length plus extraSamples (the rest in later blocks). */
    void process (const InputHistory& input, int extraSamples) noexcept;

    /** Whether it has shifted everything up to the end of the input's last block. */
    bool isCaughtUp() const noexcept { return running && next >= history.getEnd(); }

    const InputHistory& getHistory() const noexcept { return history; }
    std::int64_t getHeardSince() const noexcept { return heardSince; }
    int getLatencyInSamples() const noexcept { return shifter.getLatencyInSamples(); }

    /** Whether a read at this many samples of delay in the current block lies wholly in what the
        shifter made of real input. */
    bool covers (int delayInt) const noexcept;

    /** The shifter's first frames after a start see the silence before the input; a read waits
        this long after the latency for its window to be full. */
    static constexpr int settleSamples = 4096;

    /** Audio thread, between blocks: whether a tap used or was offered it in this block. */
    bool wanted = false;

private:
    PitchShifter shifter;
    InputHistory history;
    juce::AudioBuffer<float> unshifted, shifted;
    int numInputs = 0;
    std::int64_t heardSince = 0;
    // The next sample of the input to shift.
    std::int64_t next = 0;
    float factor = 1.0f;
    bool running = false;
    bool pristine = false;
};
