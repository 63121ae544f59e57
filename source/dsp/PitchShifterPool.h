#pragma once

#include <dsp/PitchShifter.h>

#include <memory>
#include <vector>

/**
    Pitch shifters that taps borrow while their pitch is being changed and no shifted input
    serves them yet: a tap dragged to a new pitch, or moved further back than its shifted input
    reaches. The pitch preparation thread keeps a few ready.

    In a real-time render no more than maximumLentInRealTime are out at once, which bounds what
    such taps cost together; the others keep what they were playing until a shifted input
    serves them. An offline render lends as many as are asked for, prepared on the spot when
    none is left, and only ones that have processed nothing yet, so that it comes out the same
    every time.

    Threads: everything runs under the list's lock. add and takeIdle run on the preparation
    thread; borrow and giveBack on the audio thread, which allocates nothing in real time.
*/
class PitchShifterPool
{
public:
    struct Layout
    {
        int numInputs = 0;
        int blockLength = 0;
        double sampleRate = 0.0;
        int maximumBlockSize = 0;

        bool operator== (const Layout& other) const noexcept
        {
            return numInputs == other.numInputs && blockLength == other.blockLength && sampleRate == other.sampleRate
                && maximumBlockSize == other.maximumBlockSize;
        }
    };

    static constexpr int maximumLentInRealTime = 2;

    /** Keeps the idle shifters when the layout is the same, else lets them go. The lent ones
        belong to taps, which let them go in their own prepare. */
    void prepare (const Layout& layout);
    const Layout& getLayout() const noexcept { return layout; }

    static std::unique_ptr<PitchShifter> make (const Layout& layout);

    //==============================================================================
    /** Audio thread: a shifter to run, or null. */
    std::unique_ptr<PitchShifter> borrow (bool offline);
    /** Audio thread: takes a borrowed shifter back (a used one, until the thread renews it). */
    void giveBack (std::unique_ptr<PitchShifter> shifter);
    /** Audio thread, at the start of a block: how many shifters taps hold now (taps that went
        away took theirs with them). */
    void setNumLent (int numLent) noexcept { lent = numLent; }

    //==============================================================================
    /** Preparation thread. */
    void add (std::vector<std::unique_ptr<PitchShifter>>& shifters);
    /** Preparation thread: takes out idle shifters that have processed before, and all idle
        ones beyond numPristineToKeep. */
    std::vector<std::unique_ptr<PitchShifter>> takeIdle (int numPristineToKeep);
    int countPristine() const noexcept;
    bool wasShort() const noexcept { return shortOfShifters; }
    void clearShort() noexcept { shortOfShifters = false; }

private:
    Layout layout;
    std::vector<std::unique_ptr<PitchShifter>> idle;
    int lent = 0;
    bool shortOfShifters = false;
};
