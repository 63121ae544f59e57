#pragma once

#include <cstdint>

/**
    Reads a ring of samples between its samples through a windowed sinc of 32 taps (Kaiser,
    cut at 0.42 of the rate): flat within half a decibel to 0.38 of the rate, and everything from
    half the rate up at least 74 dB down, so that what the grains read slower than it was
    written leaves no images behind. It reads 16 samples past the position.

    The kernel, 64 phases apart with the rest interpolated, is made once per process.
*/
namespace band_limited_reader
{
constexpr int reachAhead = 16;

/** Makes the kernel ahead of any read (message or host thread). */
void prepare();

float read (const float* ring, std::int64_t mask, double position) noexcept;
} // namespace band_limited_reader
