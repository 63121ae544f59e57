/*
 * Checks the conversions between decibels, linear gains and meter positions from 0 to 1, in both
 * directions and on two shared scales. A table drives the forward direction, with one flag
 * choosing the scale and another the conversion. The expected values place the breakpoints at
 * equal distances along the meter, with a linear run in decibels between neighbours. Inputs beyond
 * either end stop at 0 or 1.
 */
#include <dsp/meter/LevelMeterScale.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The positions in the table are rounded to seven decimals, so the tolerance has to exceed a
// rounding error of up to 5e-8.
constexpr double tolerance = 5e-7;

struct ScaleCase
{
    const char* name;
    bool delayPointScale;
    bool isGain;
    double input;
    double position;
};

const LevelMeterScale& scaleOf (const ScaleCase& c)
{
    return c.delayPointScale ? LevelMeterScale::getDelayPointScale() : LevelMeterScale::getDefault();
}
} // namespace

TEST (LevelMeterScale, MapsDecibelsAndGainsOntoPositions)
{
    // Thirteen breakpoints give the main scale 12 equal segments. Gain 0.001 is -60 dB and lands
    // on 2/12. The last segment runs from -3 to 0 dB, so -1 dB lies two thirds into it: (11 + 2/3)
    // / 12 = 0.9722222.
    const ScaleCase cases[] {
        { "main -100 dB", false, false, -100.0, 0.0 },
        { "main below floor", false, false, -140.0, 0.0 },
        { "main -90 dB", false, false, -90.0, 0.0416667 },
        { "main -50 dB", false, false, -50.0, 0.2083333 },
        { "main -12 dB", false, false, -12.0, 0.6666667 },
        { "main -6 dB", false, false, -6.0, 0.8333333 },
        { "main -1 dB", false, false, -1.0, 0.9722222 },
        { "main 0 dB", false, false, 0.0, 1.0 },
        { "main +6 dB", false, false, 6.0, 1.0 },
        { "main gain 0.5", false, true, 0.5, 0.8327611 },
        { "main gain 0.001", false, true, 0.001, 0.1666667 },
        { "main gain 0", false, true, 0.0, 0.0 },
        { "main gain negative", false, true, -0.5, 0.0 },
        { "main gain NaN", false, true, std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { "main gain 1", false, true, 1.0, 1.0 },
        { "main gain 4", false, true, 4.0, 1.0 },
        { "main gain 1e-9 (below floor)", false, true, 1.0e-9, 0.0 },
        { "delay point gain 0.5", true, true, 0.5, 0.9397940 },
        { "delay point gain 0.1", true, true, 0.1, 0.8 },
        { "delay point -50 dB", true, false, -50.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        const auto& scale = scaleOf (c);
        const auto position = c.isGain ? scale.gainToPosition (c.input) : scale.decibelsToPosition (c.input);
        EXPECT_NEAR (position, c.position, tolerance) << c.name;
    }
}

TEST (LevelMeterScale, MapsPositionsBackOntoDecibels)
{
    const auto& scale = LevelMeterScale::getDefault();

    // Position 0.5 is breakpoint 6 of 12 and 0.75 is breakpoint 9, so both must return the
    // breakpoint's own value.
    EXPECT_NEAR (scale.positionToDecibels (0.5), -20.0, 1e-9);
    EXPECT_NEAR (scale.positionToDecibels (0.75), -9.0, 1e-9);
    EXPECT_EQ (scale.positionToDecibels (-0.1), -100.0);
    EXPECT_EQ (scale.positionToDecibels (0.0), -100.0);
    EXPECT_EQ (scale.positionToDecibels (1.0), 0.0);
    EXPECT_EQ (scale.positionToDecibels (1.5), 0.0);

    // Round trip through every segment.
    for (double dB = -99.5; dB < 0.0; dB += 0.5)
        EXPECT_NEAR (scale.positionToDecibels (scale.decibelsToPosition (dB)), dB, 1e-9) << dB;

    EXPECT_NEAR (LevelMeterScale::getDelayPointScale().positionToDecibels (0.25), -75.0, 1e-9);
}

TEST (LevelMeterScale, EmptyOrSingleBreakpointListsStayInRange)
{
    const LevelMeterScale empty (-60.0, {});
    EXPECT_EQ (empty.decibelsToPosition (-10.0), 0.0);
    EXPECT_EQ (empty.gainToPosition (1.0), 0.0);
    // With no breakpoints there is nothing to interpolate, so a position reads back as the floor
    // given to the constructor.
    EXPECT_EQ (empty.positionToDecibels (0.5), -60.0);

    const LevelMeterScale single (-60.0, { -20.0 });
    // A single breakpoint has no segment and acts as a step: below -20 dB gives 0, above it gives
    // 1.
    EXPECT_EQ (single.decibelsToPosition (-30.0), 0.0);
    EXPECT_EQ (single.decibelsToPosition (-10.0), 1.0);
    EXPECT_EQ (single.positionToDecibels (0.5), -20.0);
}

TEST (LevelMeterScale, ScalesAreSharedAndDescribeThemselves)
{
    EXPECT_EQ (&LevelMeterScale::getDefault(), &LevelMeterScale::getDefault());
    EXPECT_EQ (LevelMeterScale::getDefault().getBreakpoints().size(), 13u);
    EXPECT_EQ (LevelMeterScale::getDefault().getMinimumDecibels(), -100.0);
    EXPECT_EQ (LevelMeterScale::getDelayPointScale().getBreakpoints(), (std::vector<double> { -100.0, 0.0 }));
}
