#pragma once

#include <juce_dsp/juce_dsp.h>

#include <dsp/BlockDelayLine.h>
#include <dsp/InputHistory.h>
#include <dsp/PitchShifter.h>

#include <cstdint>
#include <memory>

class PitchShifterPool;
class ShiftedInput;

/**
    What a tap feeds its filters: the input at the tap's delay, with its gain, shifted or not.

    With pitch off it is the input at the delay. With pitch on every tap sounds one latency later
    (the dry path too, and the host moves the rest of the project to match): at exactly 0
    semitones it is the input at the delay plus the latency, nothing else; at other pitches it is
    read from the input shifted by the tap's factor, which all taps of that pitch share, or, while
    the tap's pitch or delay is being changed and no shifted input serves it yet, from a shifter
    of its own, borrowed from the list's pool. Until one of those can give the shifted signal, the
    tap plays the input at the delay plus the latency unshifted: it never waits in silence.

    Moving from one source to another crossfades over fadeSamples. A move asked for during a
    crossfade waits for it to end.

    Audio thread, allocation free, but prepare (host thread).
*/
class TapReader
{
public:
    enum class Source : std::uint8_t
    {
        unpitched,
        plain,
        own,
        shared
    };

    /** What a block is read with. */
    struct Block
    {
        const InputHistory* history = nullptr;
        BlockDelayLine::Delay delay;
        float gain = 1.0f;
        std::int64_t heardSince = 0;
        int numInputs = 0;
        int numSamples = 0;
        bool pitchOn = false;
        float factor = 1.0f;
        // False where the rate is one the shifter does not support: pitched taps then sound unshifted.
        bool canShift = true;
        // The input shifted by the tap's factor, if the list has one running (null: none).
        ShiftedInput* offered = nullptr;
        PitchShifterPool* pool = nullptr;
        bool offline = false;
    };

    static constexpr int fadeSamples = 1024;

    /** The shifter's first frames after a start see the silence before it: its output is whole
        this long after its latency. */
    static constexpr int ownSettleSamples = 4096;

    /** Host thread: sizes the buffers and starts over from the unpitched input. A shifter still
        borrowed is let go, since it was prepared for the old layout. */
    void prepare (int numInputs, int maximumBlockSize, int pitchLatency);
    void reset() noexcept;

    /** A hint before render: fetches what the sources playing will read. */
    void prefetch (const InputHistory& history, const BlockDelayLine::Delay& delay, int numSamples) const noexcept;

    /** Writes the block's numSamples into the first numInputs channels of output. */
    void render (const Block& block, juce::AudioBuffer<float>& output) noexcept;

    /** The factor the filters' cut-offs move by to follow the spectrum: that of the source the
        tap plays or is going over to. */
    float getFilterFactor() const noexcept;

    /** The shifted inputs read in the last block (two during a crossfade), or null: they must
        keep running. */
    ShiftedInput* getInputInUse (int index) const noexcept;

    /** The shifted inputs are being stopped: whatever read them goes over to the plain delay. */
    void leaveShiftedInputs() noexcept;

    bool holdsOwnShifter() const noexcept { return own != nullptr; }
    Source getSource() const noexcept { return current.source; }
    bool isCrossfading() const noexcept { return fading; }
    int getPitchLatency() const noexcept { return latency; }

private:
    struct Slot
    {
        Source source = Source::unpitched;
        ShiftedInput* input = nullptr;
        // For a shifted input: the delay it is read at, which stays at the last one it reached
        // while the tap's delay lies further back than the input does.
        BlockDelayLine::Delay delay;

        bool isSameAs (const Slot& other) const noexcept { return source == other.source && input == other.input; }
    };

    void followSharedDelay (Slot& slot, const Block& block, bool shifting) noexcept;
    void runOwnShifter (const Block& block) noexcept;
    void renderSlot (const Slot& slot, const Block& block, juce::AudioBuffer<float>& destination) noexcept;
    void giveBackOwnShifter (PitchShifterPool* pool) noexcept;

    int latency = 0;
    Slot current, target;
    bool fading = false;
    int fadePosition = 0;

    std::unique_ptr<PitchShifter> own;
    // Samples the own shifter has run since it was started.
    std::int64_t ownAge = 0;
    float ownFactor = 1.0f;
    // The tap's pitch or delay changed while it played shifted: a shifter of its own is wanted
    // until a shifted input serves it again.
    bool ownWanted = false;

    bool lastPitchOn = false;
    float lastFactor = 1.0f;
    bool started = false;

    juce::AudioBuffer<float> ownInput, ownOutput, scratch;
};
