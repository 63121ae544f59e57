#pragma once

#include <dsp/ShiftedInput.h>

#include <array>
#include <memory>
#include <vector>

/**
    The list's shifted inputs: one per pitch shared by two or more taps, taken from a pool that
    the message thread fills ahead (a shifter takes a while to prepare).

    Threads: add, prepare and clear run under the list's lock (add on the message thread, with an
    input it prepared outside the lock); the rest runs on the audio thread and allocates nothing.
*/
class ShiftedInputs
{
public:
    /** Prepares every input the pool holds for the layout, and stops them all. */
    void prepare (const juce::dsp::ProcessSpec& spec, int numInputs, int maximumDelayInSamples, int blockLength);
    void clear() noexcept;
    void add (std::unique_ptr<ShiftedInput> input);
    int size() const noexcept { return static_cast<int> (inputs.size()); }

    static std::unique_ptr<ShiftedInput> make (const juce::dsp::ProcessSpec& spec, int numInputs, int maximumDelayInSamples, int blockLength);

    //==============================================================================
    /** The running input of this factor, else null. A stopped input is started for a factor
        asked for in the block before too: a pitch that moves on every block (automation) would
        otherwise start one in every block, which costs as much as running it. */
    ShiftedInput* acquire (float factor) noexcept;

    /** Shifts the block into every running input. */
    void process (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Stops every input nobody wanted in this block, and clears the marks for the next. Ends
        the block. */
    void stopUnwanted() noexcept;
    void stopAll() noexcept;

private:
    void endBlock() noexcept;

    std::vector<std::unique_ptr<ShiftedInput>> inputs;

    // The factors acquire was asked for without a running input, in this block and the last.
    static constexpr int maximumAsked = 64;
    std::array<float, maximumAsked> askedNow {}, askedBefore {};
    int numAskedNow = 0, numAskedBefore = 0;
};
