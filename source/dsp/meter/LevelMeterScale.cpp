/*
 * Converts between decibels and meter position by finding the segment a value lies in and
 * interpolating inside it. The breakpoints must be in strictly ascending order: the binary search
 * and the division by a segment's width depend on it.
 */
#include "LevelMeterScale.h"

#include <algorithm>
#include <cmath>

LevelMeterScale::LevelMeterScale (double minimumDbIn, std::vector<double> breakpointsIn)
    : minimumDb (minimumDbIn), breakpoints (std::move (breakpointsIn))
{
}

double LevelMeterScale::decibelsToPosition (double dB) const noexcept
{
    const auto& b = breakpoints;

    if (b.empty() || std::isnan (dB) || dB <= b.front())
        return 0.0;

    if (dB >= b.back())
        return 1.0;

    // The early returns leave dB strictly between the ends, so k is at least 1 and b[k - 1]
    // exists. On the default scale -10.5 dB gives k = 9 and (8 + 1.5 / 3) / 12, about 0.708.
    const auto k = static_cast<size_t> (std::lower_bound (b.begin(), b.end(), dB) - b.begin());
    const auto segments = static_cast<double> (b.size() - 1);

    return (static_cast<double> (k - 1) + (dB - b[k - 1]) / (b[k] - b[k - 1])) / segments;
}

double LevelMeterScale::gainToPosition (double gain) const noexcept
{
    // The logarithm has no finite value at zero or below, so silence is placed at the floor
    // instead.
    if (std::isnan (gain) || gain <= 0.0)
        return decibelsToPosition (minimumDb);

    return decibelsToPosition (std::max (20.0 * std::log10 (gain), minimumDb));
}

double LevelMeterScale::positionToDecibels (double position) const noexcept
{
    const auto& b = breakpoints;

    if (b.empty())
        return minimumDb;

    // A single breakpoint spans no segment, and the width below would divide by zero.
    if (std::isnan (position) || position <= 0.0 || b.size() == 1)
        return b.front();

    if (position >= 1.0)
        return b.back();

    const auto n = b.size();
    const auto width = 1.0 / static_cast<double> (n - 1);
    // Rounding in position / width must not step past the last segment.
    const auto s = std::min (static_cast<size_t> (position / width), n - 2);

    return b[s] + (position - static_cast<double> (s) * width) / width * (b[s + 1] - b[s]);
}

const LevelMeterScale& LevelMeterScale::getDefault()
{
    static const LevelMeterScale scale (-100.0, { -100.0, -80.0, -60.0, -40.0, -30.0, -24.0, -20.0, -16.0, -12.0, -9.0, -6.0, -3.0, 0.0 });
    return scale;
}

const LevelMeterScale& LevelMeterScale::getDelayPointScale()
{
    static const LevelMeterScale scale (-100.0, { -100.0, 0.0 });
    return scale;
}
