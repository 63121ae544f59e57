#include "GridRig.h"

#include <cmath>

using namespace grid_testing;
using namespace testing_support;

namespace
{
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;

/** Presses the point at its centre, drags by the offset and releases. */
void dragBy (juce::Component& point, juce::Point<float> offset, juce::ModifierKeys mods = {})
{
    HeadlessMouse mouse (point);
    const auto start = centreOf (point);
    mouse.press (start, mods);
    mouse.drag (start + offset);
    mouse.release (start + offset);
}
} // namespace

TEST (PointDrags, FullAndPrecisionMovesWithAndWithoutSnapping)
{
    struct Case
    {
        bool snap;
        bool precision;
        float dx, dy;
        double expectedPosition;
        float expectedValue;
    };

    // From 0.5 bar at value 0.5 (centre 210, 70), at zoom 1.
    const Case cases[] {
        { false, false, 30.0f, -14.0f, 0.6, 0.6f },
        { false, true, 30.0f, -14.0f, 0.51, 0.51f },
        { false, true, -100.0f, 70.0f, 140.0 / 300.0, 0.45f },
        { true, false, 30.0f, -14.0f, 0.5, 0.6f },
        { true, false, 50.0f, 0.0f, 0.75, 0.5f },
        { true, true, 300.0f, 0.0f, 0.5, 0.5f },
        { true, true, 400.0f, 0.0f, 0.75, 0.5f },
        { false, false, -1000.0f, 0.0f, 0.0, 0.5f },
        { true, false, -1000.0f, 0.0f, 0.0, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "snap " << c.snap << " precision " << c.precision << " by " << c.dx << ", " << c.dy);
        GridRig rig (CS::stereo(), CS::stereo(), c.snap);
        const auto id = rig.addTap (0.5);
        auto& point = *rig.single (PT::Volume).findPoint (id);
        ASSERT_EQ (point.getBounds(), juce::Rectangle<int> (194, 54, 32, 32));

        dragBy (point, { c.dx, c.dy }, c.precision ? juce::ModifierKeys (ctrl) : juce::ModifierKeys());
        EXPECT_NEAR (rig.tap (id).getPosition(), c.expectedPosition, 1.0e-9);
        EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::Volume), c.expectedValue, 1.0e-5f);
        EXPECT_GE (rig.tap (id).getPosition(), 0.0);

        // The point follows its tap in every row; other kinds keep their values.
        EXPECT_NEAR (rig.single (PT::Pan).findPoint (id)->getPosition(), c.expectedPosition, 1.0e-9);
        EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::Pan), 0.5f, 1.0e-6f);
    }
}

TEST (PointDrags, ThePitchRowLandsOnItsSemitoneLines)
{
    GridRig rig (CS::stereo(), CS::stereo(), false);
    const auto id = rig.addTap (1.0);
    auto& point = *rig.single (PT::Pitch).findPoint (id);

    for (auto dy = -80.0f; dy <= 80.0f; dy += 3.3f)
    {
        dragBy (point, { 0.0f, dy });
        const auto steps = rig.tap (id).getNormalisedValue (PT::Pitch) * 24.0f;
        EXPECT_NEAR (steps, std::round (steps), 1.0e-3f) << dy;
    }

    // A precision drag of 30 px is 3 px: the nearest line is still the one it started on.
    const auto before = rig.tap (id).getNormalisedValue (PT::Pitch);
    dragBy (point, { 0.0f, 25.0f }, ctrl);
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::Pitch), before, 1.0e-5f);
}

TEST (PointDrags, TheConnectorMovesThePairAndStopsAtTheRowsEdges)
{
    GridRig rig (CS::stereo(), CS::stereo(), false);
    const auto id = rig.addTap (1.0);
    rig.list().setPosition (id, 1.0, PT::LowPass, 0.8f, PT::HiPass, 0.3f);

    const auto* entry = rig.dual().findEntry (id);
    ASSERT_NE (entry, nullptr);
    auto& connector = *entry->connector;
    const auto connectorTop = entry->first->getY() + 16;
    EXPECT_EQ (connector.getY(), connectorTop);
    EXPECT_EQ (connector.getHeight(), entry->second->getY() - entry->first->getY());
    const auto distance = connector.getHeight() / 140.0f;

    // Within the row: both move by the same amount. The connector's centre lies half a pixel right
    // of the points' (13 px against 33 px), which a drag carries over.
    dragBy (connector, { 30.0f, 14.0f });
    EXPECT_NEAR (rig.tap (id).getPosition(), 330.5 / 300.0, 1.0e-9);
    const auto low = rig.tap (id).getNormalisedValue (PT::LowPass);
    const auto high = rig.tap (id).getNormalisedValue (PT::HiPass);
    EXPECT_NEAR (low - high, distance, 1.0e-5f);
    EXPECT_NEAR (low, 1.0f - (connectorTop + 14.0f) / 140.0f, 1.0e-5f);

    // Up and out: the top end stops at the row's top, the distance stays.
    dragBy (connector, { 0.0f, -200.0f });
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::LowPass), 1.0f, 1.0e-5f);
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::HiPass), 1.0f - distance, 1.0e-5f);

    // Down and out: the bottom end stops at the row's bottom.
    dragBy (connector, { 0.0f, 300.0f });
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::HiPass), 0.0f, 1.0e-5f);
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::LowPass), distance, 1.0e-5f);

    // Never before the start of the axis.
    dragBy (connector, { -2000.0f, 0.0f });
    EXPECT_EQ (rig.tap (id).getPosition(), 0.0);
}

TEST (PointDrags, EachFilterPointMovesItsOwnKind)
{
    GridRig rig (CS::stereo(), CS::stereo(), false);
    const auto id = rig.addTap (1.0);
    rig.list().setPosition (id, 1.0, PT::LowPass, 0.8f, PT::HiPass, 0.3f);
    const auto* entry = rig.dual().findEntry (id);

    dragBy (*entry->second, { 0.0f, -14.0f });
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::HiPass), 0.4f, 0.01f);
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::LowPass), 0.8f, 1.0e-5f);

    dragBy (*entry->first, { 0.0f, 14.0f });
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::LowPass), 0.7f, 0.01f);
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::HiPass), 0.4f, 0.01f);
}

TEST (PointDrags, TheGridViewportDoesNotScrollWhileAPointIsDragged)
{
    GridRig rig;
    const auto id = rig.addTap (0.5);
    auto& point = *rig.single (PT::Volume).findPoint (id);
    HeadlessMouse mouse (point);

    mouse.press (centreOf (point));
    EXPECT_TRUE (point.getViewportIgnoreDragFlag());
    mouse.release (centreOf (point));
    EXPECT_FALSE (point.getViewportIgnoreDragFlag());
}
