#pragma once

#include "RealFft.h"

#include <complex>
#include <cstdint>
#include <memory>

/**
    One channel's frames of the pitch shifter: a windowed frame in, its transposed grain out.

    Each frame's spectrum is split in two. Steady partials (peaks whose neighbouring bins agree
    on one frequency and whose level did not jump since the last frame) keep their main lobe
    whole: the lobe moves to the transposed frequency, by a fraction of a bin too, and its peak
    carries on from its phase in the last frame, so chords stay clean whatever their tuning.
    Everything else (onsets, noise, the edges of transients) is time-coherent: its phases follow
    the input's group delay from bin to bin, so an attack stays where it was in the frame
    instead of smearing across it. Upwards that part is stretched over the output spectrum;
    downwards it is left to the caller (getTonalGrain gives the steady part untransposed, so
    that the caller can take it off the input and shift the rest in the time domain).

    At a factor of exactly 1 the phases of continuing partials are drawn back towards the
    input's, a few cents' worth a frame, so that after a while at 1 the grain is the input's own
    and the caller may play the input instead (isAligned).

    configure allocates; everything else runs on the audio thread without allocating.
*/
class SpectralShifter
{
public:
    SpectralShifter();
    ~SpectralShifter();

    SpectralShifter (const SpectralShifter&) = delete;
    SpectralShifter& operator= (const SpectralShifter&) = delete;

    /** fftSize samples of frame (the window, centred on sample 0 and wrapped), hop samples
        between frames, windowLength the window's own length. */
    void configure (int fftSize, int hop, int windowLength);

    /** The next frame has no previous one: every partial starts afresh. */
    void restart() noexcept;

    /** What has been heard of this channel so far: a ring of the output by time, the time of
        the next sample to come out, and that of the grain's centre. A partial that turns steady
        while something else was already playing it (the caller's grains) starts in phase with
        what was heard, so that the two do not beat while one hands over to the other. */
    struct Heard
    {
        const float* ring = nullptr;
        std::int64_t mask = 0;
        std::int64_t now = 0;
        std::int64_t centre = 0;
        const float* window = nullptr; // the analysis window, windowLength samples
    };

    /** Transforms frame (fftSize samples, overwritten) at factor, leaving the transposed grain
        in getShiftedGrain, and with tonalWanted the untransposed steady part in getTonalGrain;
        both unscaled by the inverse transform's fftSize. With holdNewPartials, only partials
        steady in the last frame count as steady: what an attack began stays where it began. */
    void process (float* frame, float factor, bool tonalWanted, bool holdNewPartials = false, const Heard* heard = nullptr) noexcept;

    const float* getShiftedGrain() const noexcept { return shiftedGrain.get(); }
    const float* getTonalGrain() const noexcept { return tonalGrain.get(); }

    /** After a frame at a factor of exactly 1: whether its phases were the input's (within a
        thousandth of a radian), so the grain is the input frame itself. */
    bool isAligned() const noexcept { return aligned; }

    int getFftSize() const noexcept { return fft.getSize(); }

private:
    struct Buffers;

    void analyse (float* frame) noexcept;
    void findSteadyPartials (bool holdNewPartials) noexcept;
    void traceGroupDelay (float factor) noexcept;
    void addStretchedNoise (float factor) noexcept;
    void addSteadyPartials (float factor, const Heard* heard) noexcept;
    float phaseHeard (const Heard& heard, float frequency) noexcept;
    float continuePhase (int bin, float factor) noexcept;

    RealFft fft;
    int size = 0;
    int numBins = 0;
    int activeBins = 0;
    int hop = 0;
    int lobeReach = 0;
    float binsPerLobe = 0.0f;
    bool hasPrevious = false;
    bool heardAnalysed = false;
    int windowLength = 0;
    bool aligned = false;
    float largestOffset = 0.0f;
    int numPeaks = 0;
    int numSteady = 0;
    std::unique_ptr<Buffers> buffers;
    std::unique_ptr<float, RealFft::Deleter> shiftedGrain, tonalGrain;
};
