#pragma once

#include <cstdint>
#include <memory>

/**
    Transposes audio by a factor without changing its duration, with a fixed latency: the output
    is the input, shifted in pitch, blockLength samples later, so that the dry path and the other
    taps line up through the host's latency compensation.

    SoundTouch's WSOLA time-stretch lengthens or shortens the input by the factor (its tempo alone
    moves; its own transposer designs a new anti-alias filter, with allocations, on every change
    of rate), and a band-limited resampler reads the stretched signal back at the factor's speed.
    The stretcher runs on while a factor of exactly 1 plays the input delayed, to the bit, so that
    moving away from 1 is heard at once. Factors are held to 0.5 ... 2 (±12 semitones); a
    non-finite factor counts as 1.

    configure allocates and may take a millisecond; process, skip and reset never allocate.
*/
class PitchShifter
{
public:
    PitchShifter();
    ~PitchShifter();

    PitchShifter (const PitchShifter&) = delete;
    PitchShifter& operator= (const PitchShifter&) = delete;

    /** Allocates everything (host/message thread). blockLength is the latency in samples;
        intervalSamples is accepted for a block-based shifter's analysis hop and unused (the
        stretcher's windows are set in milliseconds); maximumBlockSize bounds a process call's
        pieces. At most 16 channels. Configuring again with the same settings only resets. */
    void configure (int numChannels, int blockLength, int intervalSamples, double sampleRate, int maximumBlockSize);

    /** Audio thread: 2^(semitones/12), taking effect from the next block. */
    void setTransposeFactor (float factor);

    /** Audio thread: numSamples in, numSamples out; the output is the transposed input delayed by
        exactly the latency. */
    void process (const float* const* input, float* const* output, int numSamples);

    /** Audio thread, while the shifted signal is not wanted (a tap whose pitch is off): keeps the
        input for the delay without stretching it. The next process starts the stretcher afresh
        from its own block; until what it makes has reached the output, the input delayed by the
        latency plays. */
    void skip (const float* const* input, int numSamples);

    /** Forgets all input; afterwards the output is silent until new input has come through. */
    void reset();

    /** The output's delay in samples: the configured block length, or more where the stretcher's
        windows do not fit in it (never at the supported rates with a block of 100 ms). */
    int getLatencyInSamples() const noexcept;
    int getNumChannels() const noexcept;

    /** What getLatencyInSamples gives once configured with these settings, without configuring. */
    static int getLatencyFor (int numChannels, int blockLength, double sampleRate);

    /** The stretcher works from 8 to 192 kHz; at other rates the output is the input delayed by the
        latency, unshifted. */
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 192000.0;
    static bool isSupportedSampleRate (double sampleRate) noexcept;

    /** For tests: how many output samples found the stretched signal not yet there (by design
        never, whatever the factor, its changes and the block sizes). */
    std::int64_t getUnderruns() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
