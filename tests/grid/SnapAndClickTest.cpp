/*
 * Checks how a place in a row becomes a tap: first the snapping functions alone, then synthetic
 * mouse clicks on rows of a GridRig. A click's x, less the 60 px label margin and divided by 300
 * px per bar at zoom 1, is snapped to a position. Its y becomes the value in a single row, where
 * the top of the 140 px height is 1 and the bottom 0. The tests then read the result back from the
 * tap list and from the points' bounds.
 */
#include "GridRig.h"

using namespace grid_testing;
using namespace testing_support;

// The nearest of the bar, beat and grid lines wins, and the order in the name settles ties only.
// In 4/4 the beats lie 75 px apart. At 262.5 px the beats at 225 and 300 and the bar at 300 are
// all 37.5 px away, so the bar takes it.
TEST (Snapping, NearestLineWithBarBeforeBeatBeforeGrid)
{
    struct Case
    {
        int division;
        flat::NoteType type;
        double pixels; // from the axis start, at zoom 1
        double expectedPixels;
    };

    // The beats count whatever the division: with whole notes, 170 px still goes to the beat at
    // 150. Positions before the axis start snap as well and are not held at 0, so -50 goes to the
    // beat at -75.
    const Case cases[] {
        { 4, flat::NoteType::Triplet, 40.0, 50.0 }, // grid (10 away) over beat (35)
        { 4, flat::NoteType::Triplet, 37.5, 50.0 }, // beat 37.5 away, grid 12.5
        { 4, flat::NoteType::Triplet, 0.0, 0.0 }, // all three at 0: the bar
        { 4, flat::NoteType::Triplet, 62.5, 75.0 }, // beat and grid tie: the beat
        { 4, flat::NoteType::Normal, 37.5, 0.0 }, // bar and beat tie: the bar
        { 4, flat::NoteType::Normal, 262.5, 300.0 }, // bar and beat both at 300
        { 4, flat::NoteType::Dotted, 100.0, 112.5 },
        { 8, flat::NoteType::Normal, 50.0, 37.5 },
        { 1, flat::NoteType::Normal, 170.0, 150.0 },
        { 4, flat::NoteType::Normal, -20.0, 0.0 },
        { 4, flat::NoteType::Normal, -50.0, -75.0 },
    };

    GridRig rig;
    const auto& row = rig.single (PT::Volume);

    // The row is fetched once, before the grid changes, so snapPosition has to follow the current
    // settings on each call.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "division " << c.division << " type " << static_cast<int> (c.type) << " at " << c.pixels);
        rig.setGrid (c.division, c.type);
        EXPECT_NEAR (row.snapPosition (c.pixels / 300.0) * 300.0, c.expectedPixels, 1.0e-9);
    }

    rig.setTimeSignature (3, 4);
    rig.setGrid (4);
    // Positions are fractions of a bar, so the beats of 3/4 lie at thirds; in 4/4 the same 0.3
    // would go to 0.25.
    EXPECT_NEAR (row.snapPosition (0.3), 1.0 / 3.0, 1.0e-12);

    rig.context.getViewSettings().snapToGrid = false;
    // Compared exactly: with snapping off the position must come back untouched.
    EXPECT_EQ (row.snapPosition (0.123456), 0.123456);
}

// Values here are pixel heights. The pitch row has 24 steps over 140 px, about 5.83 px each: 37 /
// 5.83 = 6.34, which rounds to step 6 at 35 px. Heights just outside or near an end land on the
// edge.
TEST (Snapping, OnlyThePitchRowSnapsItsValue)
{
    GridRig rig (CS::stereo(), CS::stereo(), false);
    const auto& pitch = rig.single (PT::Pitch);
    const auto& volume = rig.single (PT::Volume);
    const auto band = 140.0 / 24.0;

    EXPECT_NEAR (pitch.snapValue (37.0), 6.0 * band, 1.0e-9);
    EXPECT_NEAR (pitch.snapValue (-2.0), 0.0, 1.0e-9);
    EXPECT_NEAR (pitch.snapValue (139.0), 140.0, 1.0e-9);
    EXPECT_EQ (volume.snapValue (37.0), 37.0);
}

TEST (RowClicks, AClickCreatesATapWhereItIs)
{
    GridRig rig;
    auto& volume = rig.single (PT::Volume);
    HeadlessMouse mouse (volume);

    // 0.5 bar and a quarter of the way down.
    mouse.click ({ 212.0f, 35.0f });
    ASSERT_EQ (rig.list().getNumDelayLines(), 1);
    const auto id = volume.getPoints().back()->getId();
    // x 212 is 152 / 300 = 0.507 bar, which snaps to 0.5.
    EXPECT_DOUBLE_EQ (rig.tap (id).getPosition(), 0.5);
    EXPECT_NEAR (rig.tap (id).getNormalisedValue (PT::Volume), 0.75f, 1.0e-6f);

    // Every row shows it; the pan row at the global value.
    EXPECT_NE (rig.single (PT::Pan).findPoint (id), nullptr);
    EXPECT_NE (rig.dual().findEntry (id), nullptr);
    EXPECT_NEAR (rig.single (PT::Pan).findPoint (id)->getValue(), 0.5f, 1.0e-6f);

    // The point's centre lies on the click's grid line at its height.
    const auto* point = volume.findPoint (id);
    // The 32 px square is centred on the snapped x of 210, not on the clicked 212, while y keeps
    // the clicked 35.
    EXPECT_EQ (point->getBounds(), juce::Rectangle<int> (210 - 16, 35 - 16, 32, 32));
}

// The count stays at 1 from the first click on, so each later gesture is shown to add nothing. The
// diagonal drag of 2 px each way measures 2.83 px, which rounds up to the limit of 3.
TEST (RowClicks, MovementRightAndMiddleButtons)
{
    GridRig rig;
    auto& volume = rig.single (PT::Volume);
    HeadlessMouse mouse (volume);

    mouse.press ({ 300.0f, 70.0f });
    mouse.drag ({ 302.0f, 70.0f });
    mouse.release ({ 302.0f, 70.0f });
    EXPECT_EQ (rig.list().getNumDelayLines(), 1) << "2 px is still a click";

    mouse.press ({ 500.0f, 70.0f });
    mouse.drag ({ 503.0f, 70.0f });
    mouse.release ({ 503.0f, 70.0f });
    mouse.press ({ 600.0f, 70.0f });
    mouse.drag ({ 602.0f, 72.0f });
    mouse.release ({ 602.0f, 72.0f });
    EXPECT_EQ (rig.list().getNumDelayLines(), 1) << "3 px (or 2.8 rounded) scrolls instead";

    mouse.click ({ 700.0f, 70.0f }, juce::ModifierKeys::rightButtonModifier);
    mouse.click ({ 800.0f, 70.0f }, juce::ModifierKeys::middleButtonModifier);
    EXPECT_EQ (rig.list().getNumDelayLines(), 1);
}

TEST (RowClicks, TheLabelMarginGivesANegativePositionThatADragBringsToZero)
{
    GridRig rig;
    auto& volume = rig.single (PT::Volume);
    HeadlessMouse mouse (volume);

    mouse.click ({ 10.0f, 70.0f });
    mouse.click ({ 30.0f, 70.0f });
    ASSERT_EQ (volume.getPoints().size(), 2u);

    const auto early = volume.getPoints()[0]->getId();
    // x 10 is 50 px before the axis start: the beat at -75 is 25 px away, the bar at 0 is 50. The
    // click at x 30 is 30 px before it and so goes to 0.
    EXPECT_DOUBLE_EQ (rig.tap (early).getPosition(), -0.25);
    EXPECT_DOUBLE_EQ (rig.tap (volume.getPoints()[1]->getId()).getPosition(), 0.0);

    // The point hangs off the row's left edge; a drag without movement puts it at 0.
    auto* point = volume.findPoint (early);
    EXPECT_EQ (point->getX(), juce::roundToInt (-75.0f + 60.0f - 16.0f));
    HeadlessMouse pointMouse (*point);
    pointMouse.press (centreOf (*point));
    pointMouse.drag (centreOf (*point) + juce::Point<float> (1.0f, 0.0f));
    pointMouse.release (centreOf (*point));
    EXPECT_DOUBLE_EQ (rig.tap (early).getPosition(), 0.0);
}

// Both clicks are off-centre in height, so a row that used or ignored the height wrongly would
// show it.
TEST (RowClicks, SingleRowsTakeTheHeightTheFilterRowIgnoresIt)
{
    GridRig rig (CS::stereo(), CS::stereo(), false);
    auto& pitch = rig.single (PT::Pitch);
    auto& filter = rig.dual();

    HeadlessMouse (pitch).click ({ 360.0f, 37.0f });
    ASSERT_EQ (pitch.getPoints().size(), 1u);
    const auto pitchTap = pitch.getPoints()[0]->getId();
    // The pitch row snaps the height of 37 to 35 px before it becomes a value, which gives 0.75.
    EXPECT_NEAR (rig.tap (pitchTap).getNormalisedValue (PT::Pitch), 1.0f - 35.0f / 140.0f, 1.0e-6f);
    EXPECT_DOUBLE_EQ (rig.tap (pitchTap).getPosition(), 1.0);

    HeadlessMouse (filter).click ({ 135.0f, 20.0f });
    // Two entries, because the tap made in the pitch row shows here too. The new one is second
    // although it lies earlier in time, 0.25 against 1 bar: entries follow creation, not position.
    ASSERT_EQ (filter.getEntries().size(), 2u);
    const auto filterTap = filter.getEntries()[1].first->getId();
    EXPECT_DOUBLE_EQ (rig.tap (filterTap).getPosition(), 0.25);
    EXPECT_EQ (rig.tap (filterTap).getOffset (PT::LowPass), 0.0f);
    EXPECT_EQ (rig.tap (filterTap).getOffset (PT::HiPass), 0.0f);
    EXPECT_EQ (rig.tap (filterTap).getOffset (PT::Volume), 0.0f);

    // The pair sits at the global values: low-pass at the top, high-pass at the bottom.
    const auto& entry = filter.getEntries()[1];
    // roundToInt takes halves to the even neighbour, so 118.5 gives 118, -16.5 gives -16 and 123.5
    // gives 124. The two points thus end up exactly 140 px apart.
    EXPECT_EQ (entry.first->getBounds(), juce::Rectangle<int> (juce::roundToInt (135.0f - 16.5f), juce::roundToInt (-16.5f), 33, 33));
    EXPECT_EQ (entry.second->getBounds(), juce::Rectangle<int> (juce::roundToInt (135.0f - 16.5f), juce::roundToInt (140.0f - 16.5f), 33, 33));
    // With the upper point at (118, -16) the connector starts at (128, 0) and spans the row's full
    // height between the two centres.
    EXPECT_EQ (entry.connector->getBounds(), juce::Rectangle<int> (entry.first->getX() + 10, entry.first->getY() + 16, 13, 140));
}

TEST (RowClicks, ClicksOnADisabledRowStillCreateTaps)
{
    GridRig rig;
    // Switching the parameter off has to disable the row at once, as no messages are pumped before
    // the check.
    rig.context.setParameterValue (PT::VolumeEnabled, 0.0f);
    auto& volume = rig.single (PT::Volume);
    ASSERT_FALSE (volume.isEnabled());

    HeadlessMouse (volume).click ({ 360.0f, 70.0f });
    EXPECT_EQ (rig.list().getNumDelayLines(), 1);
}
