#pragma once

#include <cstdint>
#include <memory>

/**
    Transposes audio by a factor without changing its duration, with a fixed latency: the output
    is the input, shifted in pitch, blockLength samples later, so that the dry path and the other
    taps line up through the host's latency compensation.

    A phase vocoder of 100 ms frames, a new one every third of that (dsp/pitch/SpectralShifter):
    steady partials keep their lobes and phases, so chords of any tuning stay clean; onsets and
    noise keep their group delay, so attacks stay sharp. Downwards, what is not a steady partial
    is taken off the input and transposed by onset-aligned grains (dsp/pitch/ResidualGrains). At
    a factor of exactly 1 the partials are drawn back to the input's phases, and once they are
    there the delayed input itself plays, to the bit. Factors are held to 0.5 ... 2; a
    non-finite one counts as 1.

    configure allocates; process, skip and reset never allocate, lock or touch new memory.
*/
class PitchShifter
{
public:
    PitchShifter();
    ~PitchShifter();

    PitchShifter (const PitchShifter&) = delete;
    PitchShifter& operator= (const PitchShifter&) = delete;

    /** Allocates everything (host/message thread). blockLength is the latency in samples (the
        frames' length); intervalSamples is accepted for the frames' spacing and not used (a
        third of the frame measured cleaner); maximumBlockSize bounds a process call's pieces.
        At most 16 channels. Configuring again with the same settings only resets. */
    void configure (int numChannels, int blockLength, int intervalSamples, double sampleRate, int maximumBlockSize);

    /** Where in the spacing of frames this shifter computes its own, as a fraction: shifters
        given different fractions spread their work over different blocks. Takes effect at once
        while nothing has come in since a reset or configure, else when the frames next start. */
    void setStagger (double fraction) noexcept;

    /** Audio thread: 2^(semitones/12), taking effect from the next frame. */
    void setTransposeFactor (float factor);

    /** Audio thread: numSamples in, numSamples out; the output is the transposed input delayed by
        exactly the latency. */
    void process (const float* const* input, float* const* output, int numSamples);

    /** Audio thread, while the shifted signal is not wanted (a tap whose pitch is off): keeps the
        input for the delay and nothing else. The next process starts its frames afresh; until
        they cover the output, the input delayed by the latency plays. */
    void skip (const float* const* input, int numSamples);

    /** Forgets all input; afterwards the output is silent until new input has come through. */
    void reset();

    int getLatencyInSamples() const noexcept;
    int getNumChannels() const noexcept;

    /** What getLatencyInSamples gives once configured with these settings, without configuring. */
    static int getLatencyFor (int numChannels, int blockLength, double sampleRate);

    /** The frames are made from 8 to 192 kHz; at other rates the output is the input delayed by
        the latency, unshifted. */
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 192000.0;
    static bool isSupportedSampleRate (double sampleRate) noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
