#pragma once

#include <memory>

/** Transposes audio by a factor with a fixed latency of exactly blockLength samples, so the
    dry path and the other taps can be aligned by the host's latency compensation. */
class PitchShifter
{
public:
    PitchShifter();
    ~PitchShifter();

    PitchShifter (const PitchShifter&) = delete;
    PitchShifter& operator= (const PitchShifter&) = delete;

    /** Allocates everything (host/message thread). blockLength is the fixed latency in samples,
        intervalSamples the analysis interval the tap computes; maximumBlockSize bounds process(). */
    void configure (int numChannels, int blockLength, int intervalSamples, double sampleRate, int maximumBlockSize);

    /** Audio thread, never allocates. 2^(semitones/12). */
    void setTransposeFactor (float factor);

    /** Audio thread: numSamples in, numSamples out (numSamples <= maximumBlockSize), the output
        is the transposed input delayed by exactly blockLength samples. Never allocates. */
    void process (const float* const* input, float* const* output, int numSamples);

    /** Clears all internal state; afterwards the latency is again exactly blockLength. */
    void reset();

    int getBlockLength() const noexcept;
    int getNumChannels() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
