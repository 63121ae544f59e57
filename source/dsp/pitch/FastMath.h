#pragma once

#include <cmath>
#include <numbers>

/**
    Phase arithmetic for the spectral shifter: an arctangent and a sine and cosine good to a few
    millionths of a radian, written without branches so that the compiler turns a loop over a
    spectrum into vector code (the library's calls cost several times more, one bin at a time).
*/
namespace fast_math
{
constexpr float pi = std::numbers::pi_v<float>;
constexpr float twoPi = 2.0f * pi;

/** The angle of (x, y) in -pi ... pi; 0 for the origin. */
inline float atan2 (float y, float x) noexcept
{
    const auto ax = std::abs (x);
    const auto ay = std::abs (y);
    const auto larger = ax > ay ? ax : ay;
    const auto smaller = ax > ay ? ay : ax;
    const auto a = smaller / (larger + 1.0e-30f);
    const auto s = a * a;
    auto r = a * (0.99997726f + s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
    r = ay > ax ? 0.5f * pi - r : r;
    r = x < 0.0f ? pi - r : r;
    return y < 0.0f ? -r : r;
}

/** The nearest whole number, for values well inside an int's range; a conversion the
    compiler can do four at a time, where std::nearbyint is a call. */
inline int roundToInt (float value) noexcept
{
    return static_cast<int> (value + (value >= 0.0f ? 0.5f : -0.5f));
}

/** The angle brought into -pi ... pi. */
inline float wrap (float angle) noexcept
{
    return angle - twoPi * static_cast<float> (roundToInt (angle * (1.0f / twoPi)));
}

/** sin and cos of an angle in -pi ... pi (a wrapped one). */
inline void sinCos (float angle, float& sine, float& cosine) noexcept
{
    const auto sineOf = [] (float x) {
        // Folded into -pi/2 ... pi/2, where the odd polynomial holds.
        x = x > 0.5f * pi ? pi - x : x;
        x = x < -0.5f * pi ? -pi - x : x;
        const auto s = x * x;
        return x * (1.0f + s * (-0.16666667f + s * (0.0083333310f + s * (-0.00019840874f + s * (2.7525562e-6f + s * -2.3889859e-8f)))));
    };

    sine = sineOf (angle);
    const auto quarterOn = angle + 0.5f * pi;
    cosine = sineOf (quarterOn > pi ? quarterOn - twoPi : quarterOn);
}
} // namespace fast_math
