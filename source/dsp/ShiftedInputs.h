#pragma once

#include <dsp/ShiftedInput.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

/**
    The list's shifted inputs: one for each pitch its taps play at, taken from a pool that the
    pitch preparation thread keeps filled (a shifter takes a while to prepare).

    An offline render must come out the same every time, whatever that thread has managed: it
    starts only inputs that have shifted nothing yet, and prepares one on the spot when the pool
    has none. A real-time render takes whatever is idle, and waits for the thread when nothing is.

    Threads: everything runs under the list's lock. add, takeUsed and removeIdle run on the
    preparation thread (with inputs prepared outside the lock); the rest on the audio thread,
    which allocates nothing in a real-time render.
*/
class ShiftedInputs
{
public:
    struct Layout
    {
        juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
        int numInputs = 0;
        int maximumDelayInSamples = 0;
        int blockLength = 0;

        bool operator== (const Layout& other) const noexcept
        {
            return spec.sampleRate == other.spec.sampleRate && spec.maximumBlockSize == other.spec.maximumBlockSize
                && numInputs == other.numInputs && maximumDelayInSamples == other.maximumDelayInSamples && blockLength == other.blockLength;
        }
    };

    /** Stops every input; keeps them when the layout is the same, else lets them all go. */
    void prepare (const Layout& layout);
    const Layout& getLayout() const noexcept { return layout; }

    static std::unique_ptr<ShiftedInput> make (const Layout& layout);

    //==============================================================================
    /** Preparation thread: adds inputs prepared for the current layout. */
    void add (std::vector<std::unique_ptr<ShiftedInput>>& inputs);
    /** Preparation thread: takes out idle inputs that have shifted before (to be replaced). */
    std::vector<std::unique_ptr<ShiftedInput>> takeUsed();
    /** Preparation thread: takes out idle inputs beyond the number given (to be freed). */
    std::vector<std::unique_ptr<ShiftedInput>> removeIdle (int numToKeep);

    int size() const noexcept { return static_cast<int> (inputs.size()); }
    int countRunning() const noexcept;
    int countPristine() const noexcept;

    //==============================================================================
    /** Audio thread: the running input of this factor, else null. A stopped input is started for
        a factor asked for in the block before too (a pitch that moves on every block would start
        one in every block), from sample firstSample of the input on. */
    ShiftedInput* acquire (float factor, std::int64_t firstSample, bool offline);

    /** Audio thread: the running input of this factor, or null. */
    ShiftedInput* find (float factor) const noexcept;

    /** In real time, catching up on the past adds at most a block's length over this to the work of
        a block, all inputs together. */
    static constexpr int catchUpDivisor = 4;

    /** Shifts the input history's last block into every running input. Offline each catches up
        at once; in real time see catchUpDivisor. */
    void process (const InputHistory& input, bool offline) noexcept;

    /** Stops every input nobody wanted in this block, and clears the marks for the next. Ends
        the block. */
    void stopUnwanted() noexcept;
    void stopAll() noexcept;

    /** Set when a render found no idle input for a pitch: the preparation thread clears it. */
    bool wasShort() const noexcept { return shortOfInputs; }
    void clearShort() noexcept { shortOfInputs = false; }

private:
    void endBlock() noexcept;

    Layout layout;
    std::vector<std::unique_ptr<ShiftedInput>> inputs;
    bool shortOfInputs = false;

    // The factors acquire was asked for without a running input, in this block and the last.
    static constexpr int maximumAsked = 64;
    std::array<float, maximumAsked> askedNow {}, askedBefore {};
    int numAskedNow = 0, numAskedBefore = 0;
};
