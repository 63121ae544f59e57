#pragma once

#include <juce_dsp/juce_dsp.h>

#include <dsp/InputHistory.h>
#include <dsp/PitchShifter.h>

#include <cstdint>
#include <memory>

/**
    The input transposed by one factor, kept as a history that every tap of that pitch reads at
    its own delay: one pitch shifter for all of them instead of one each.

    Shifting the input and then delaying it is the tap's delay and shift taken in the other
    order; the shifter's output varies with where its analysis frames fall, and the result of
    the swap stays within that variation (bench/README.md), where shifting the taps' sum does not.

    Sample p of the history is the shifted input of sample p - latency, counted from start().
    Only from getHeardSince() on does it hold what the shifter made of real input, so a tap reads
    it only once its delay reaches back no further (covers()).

    prepare allocates (host or message thread); the rest runs on the audio thread, allocation free.
*/
class ShiftedInput
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec, int numInputs, int maximumDelayInSamples, int blockLength);
    bool isPrepared() const noexcept { return history.isPrepared() && numInputs > 0; }

    /** Starts shifting by the factor from the next block on, from silence. */
    void start (float factor) noexcept;
    void stop() noexcept { running = false; }
    bool isRunning() const noexcept { return running; }
    float getFactor() const noexcept { return factor; }

    /** Shifts the block's first input channels into the history. */
    void process (const juce::dsp::AudioBlock<const float>& input) noexcept;

    const InputHistory& getHistory() const noexcept { return history; }
    std::int64_t getHeardSince() const noexcept { return heardSince; }

    /** Whether a read at this many samples of delay in the current block lies wholly in what the
        shifter made of real input. */
    bool covers (int delayInt) const noexcept;

    /** Audio thread, between blocks: whether a tap used or was offered it in this block. */
    bool wanted = false;

private:
    PitchShifter shifter;
    InputHistory history;
    juce::AudioBuffer<float> shifted;
    int numInputs = 0;
    std::int64_t heardSince = 0;
    float factor = 1.0f;
    bool running = false;
};
