#pragma once

#include <vector>

/**
    A piecewise-linear map between decibels and a display position from 0 to 1. Every segment
    between neighbouring breakpoints gets an equal share of the position range, so the dense
    top of a meter can be given more room than its quiet bottom.
*/
class LevelMeterScale
{
public:
    LevelMeterScale (double minimumDb, std::vector<double> breakpoints);

    double decibelsToPosition (double dB) const noexcept;
    double gainToPosition (double gain) const noexcept;
    double positionToDecibels (double position) const noexcept;

    double getMinimumDecibels() const noexcept { return minimumDb; }
    const std::vector<double>& getBreakpoints() const noexcept { return breakpoints; }

    /** The main meter's scale: finer steps towards full scale. */
    static const LevelMeterScale& getDefault();

    /** The delay points' scale: linear in decibels from the floor to full scale. */
    static const LevelMeterScale& getDelayPointScale();

private:
    double minimumDb;
    std::vector<double> breakpoints;
};
