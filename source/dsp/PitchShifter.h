#pragma once

#include <memory>

/** Transposes audio by a factor with a fixed latency of blockLength samples, so the dry path
    and the other taps can be aligned by the host's latency compensation. Built on Rubber Band's
    real-time R3 engine; a factor of exactly 1 bypasses it for a plain delay of the same length.
    Factors are held to 0.5 ... 2 (±12 semitones); a non-finite factor counts as 1. */
class PitchShifter
{
public:
    PitchShifter();
    ~PitchShifter();

    PitchShifter (const PitchShifter&) = delete;
    PitchShifter& operator= (const PitchShifter&) = delete;

    /** Allocates everything (host/message thread). blockLength is the fixed latency in samples,
        intervalSamples the analysis interval the tap computes (Rubber Band picks its own);
        maximumBlockSize bounds process(). At most 64 channels are processed. Configuring again
        with the same settings only resets. */
    void configure (int numChannels, int blockLength, int intervalSamples, double sampleRate, int maximumBlockSize);

    /** Audio thread, never allocates. 2^(semitones/12). */
    void setTransposeFactor (float factor);

    /** Audio thread: numSamples in, numSamples out (numSamples <= maximumBlockSize), the output
        is the transposed input delayed by exactly blockLength samples. Never allocates. */
    void process (const float* const* input, float* const* output, int numSamples);

    /** Clears all internal state; afterwards the latency is again exactly blockLength. */
    void reset();

    /** The output's delay in samples: the configured block length, except at sample rates where
        the stretcher's window does not fit in it (below 21.3 kHz, and 32.8 to 41.9 kHz), where it is
        the smallest delay that does. */
    int getLatencyInSamples() const noexcept;
    int getNumChannels() const noexcept;

    /** Whether nothing was processed since the last configure that built the stretcher anew.
        Rubber Band's reset does not take a stretcher back to how it was built, so only such a
        shifter gives the same output for the same input as any other. */
    bool isPristine() const noexcept;

    /** What getLatencyInSamples gives once configured with these settings, without configuring;
        the block length at rates the shifter does not support. */
    static int getLatencyFor (int numChannels, int blockLength, double sampleRate);

    /** Rubber Band works from 8 to 192 kHz: the taps shift nothing at other rates. */
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 192000.0;
    static bool isSupportedSampleRate (double sampleRate) noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
