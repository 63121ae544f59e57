#pragma once

#include <cstdint>

/**
    Reads a signal at a fractional position with a windowed-sinc kernel whose pass band follows
    the speed it is read at: read faster than one sample per sample (a transposition upwards), the
    band narrows by that speed, so that nothing folds back below the new Nyquist frequency.

    The kernels come from tables made once per process (about 160 kB): one per semitone of speed
    above 1, each band chosen at or just below what the speed calls for, in 128 phases between two
    samples that a read interpolates linearly. Reads allocate nothing.
*/
class BandLimitedInterpolator
{
public:
    /** The zero crossings of the kernel on either side of the position, at a speed of 1 or less. */
    static constexpr int zeroCrossings = 8;

    /** Speeds from this on read with the narrowest band (one octave up). */
    static constexpr float maximumSpeed = 2.0f;

    /** Makes the tables if no interpolator has yet (they are shared); not on the audio thread. */
    BandLimitedInterpolator();

    /** Chooses the kernel for reads at this speed; cheap when the speed stays the same. */
    void setSpeed (float speed) noexcept;

    /** How far a read at the current speed reaches on either side of its position, in samples:
        it covers whole + 1 - reach to whole + reach, and up to three samples beyond with a
        weight of 0 (getReachAhead), which must be readable too. */
    int getReach() const noexcept;
    int getReachAhead() const noexcept;

    /** The weighted sums around position (whole + fraction, fraction in 0..1) of several rings
        of samples (the channels of one signal): rings[ch][index & mask] for every index the
        kernel covers, which must all hold samples. */
    void read (const float* const* rings, int numRings, std::int64_t mask, std::int64_t whole, float fraction, float* results) const noexcept;

    /** numSamples reads into outputs[ch][offset + i]: what read gives at position, which before
        each read moves by moves[i] and after it by step, adding each. Returns the position after
        the last step. */
    double readSpan (const float* const* rings, int numRings, std::int64_t mask, double position, const double* moves, double step, int numSamples, float* const* outputs, int offset) const noexcept;

    struct Band;

private:
    const Band* band = nullptr;
    float speed = 0.0f;
};
