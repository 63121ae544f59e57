#pragma once

#include <complex>
#include <memory>

/**
    A real FFT of one size, forward and back, unscaled both ways. Its plans are made once per
    size and process, and shared: making one is the only slow step and is never needed on the
    audio thread, where transforms run without allocating or locking.

    The arrays handed to the transforms must be aligned as those that allocate gives: the
    plans take vector paths that assume it.
*/
class RealFft
{
public:
    RealFft();
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    /** Message or host thread: makes (or finds) the plans for this size. */
    void prepare (int size);
    int getSize() const noexcept { return size; }

    /** size samples in, size / 2 + 1 bins out. */
    void forward (const float* time, std::complex<float>* spectrum) const noexcept;

    /** size / 2 + 1 bins in (overwritten), size samples out, scaled by size. */
    void inverse (std::complex<float>* spectrum, float* time) const noexcept;

    /** Storage aligned for the transforms, freed with freeAligned. */
    static float* allocateFloats (size_t count);
    static std::complex<float>* allocateBins (size_t count);
    static void freeAligned (void* data) noexcept;

    struct Deleter
    {
        void operator() (void* data) const noexcept { freeAligned (data); }
    };

    /** FFTW's plans of one size; opaque here. */
    struct Plans;

private:
    const Plans* plans = nullptr;
    int size = 0;
};
