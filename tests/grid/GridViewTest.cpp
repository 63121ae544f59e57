/*
 * Checks how a grid lays out its rows for a channel configuration, and how the wheel, scrolling
 * and calls from other threads reach it. Each test builds a GridRig, which holds the grid in a
 * viewport together with the context whose timeline settings both follow. The numbers rest on one
 * scale: rows are 140 pixels high at a pitch of 150, and one unit of scrollX takes 300 pixels at
 * zoom 1. Changes that travel as posted messages show only after deliverPostedMessages(), so where
 * that call stands between two checks is part of what is tested.
 */
#include "GridRig.h"

#include <atomic>
#include <thread>

using namespace grid_testing;
using namespace testing_support;

namespace
{
// Lists the kinds on show, from top to bottom. Rows the configuration has no use for stay in
// getRows() but are hidden, so they are skipped here. A dual row holds two kinds and is listed by
// its first one, so the filter row counts as LowPass.
std::vector<PT> visibleKinds (const GridView& grid)
{
    std::vector<PT> kinds;

    for (auto& row : grid.getRows())
    {
        if (! row->isVisible())
            continue;

        if (auto* single = dynamic_cast<SingleParameterRow*> (row.get()))
            kinds.push_back (single->getType());
        else if (auto* dual = dynamic_cast<DualParameterRow*> (row.get()))
            kinds.push_back (dual->getFirstType());
    }

    return kinds;
}

const juce::ModifierKeys ctrlKey (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys altKey (juce::ModifierKeys::altModifier);
} // namespace

TEST (GridView, RowsOrderLabelsAndColours)
{
    // With this output none of the eight rows is hidden, so getRows() and the table below run in
    // step.
    GridRig rig (CS::stereo(), CS::create7point1point4());
    const auto& rows = rig.grid->getRows();
    // The loop below indexes the table by row, so a different count has to end the test here.
    ASSERT_EQ (rows.size(), 8u);

    struct Row
    {
        PT kind, enableKind;
        ParameterRowBase::Labels labels;
        juce::Colour colour;
        int steps;
    };

    // The colours are written out, so a changed palette entry fails here as well. The filter row
    // leaves its colour empty because its two handles are checked against their own colours below.
    // Two steps cover both ends and the middle of a row; the 24 of Pitch give one step per ST from
    // -12 to 12.
    const Row expected[] {
        { PT::Volume, PT::VolumeEnabled, { "24 dB", "0 dB", "-inf dB" }, juce::Colour (0xff14c4fc), 2 },
        { PT::Center, PT::VolumeEnabled, { "100 %", "50 %", "0 %" }, juce::Colour (0xff14c4fc), 2 },
        { PT::LFE, PT::VolumeEnabled, { "24 dB", "0 dB", "-inf dB" }, juce::Colour (0xff14c4fc), 2 },
        { PT::Pan, PT::PanEnabled, { "Left", "Center", "Right" }, juce::Colour (0xff31d0a0), 2 },
        { PT::FrontRear, PT::PanEnabled, { "Front", "Center", "Rear" }, juce::Colour (0xff31d0a0), 2 },
        { PT::TopBottom, PT::PanEnabled, { "Top", "Center", "Bottom" }, juce::Colour (0xff31d0a0), 2 },
        { PT::LowPass, PT::HiPassLowPassEnabled, { "20k", "1k", "20" }, {}, 2 },
        { PT::Pitch, PT::PitchEnabled, { "12 ST", "0 ST", "-12 ST" }, juce::Colour (0xffd43c74), 24 },
    };

    // The rows need a tap before findPoint() and findEntry() have a handle whose colour can be
    // read.
    const auto id = rig.addTap (1.0);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& e = expected[i];
        EXPECT_EQ (rows[i]->getLabels(), e.labels);
        EXPECT_EQ (rows[i]->getValueSteps(), e.steps);
        // The pitch of 150 leaves a gap of 10 below each row: row 1 covers y 150 to 290 and row 2
        // starts at 300.
        EXPECT_EQ (rows[i]->getBounds(), juce::Rectangle<int> (0, static_cast<int> (i) * 150, 1260, 140));

        if (auto* single = dynamic_cast<SingleParameterRow*> (rows[i].get()))
        {
            EXPECT_EQ (single->getType(), e.kind);
            EXPECT_EQ (single->getEnableType(), e.enableKind);
            EXPECT_EQ (single->findPoint (id)->getColour(), e.colour);
        }
        else
        {
            // The cast is to a reference, so a row that is neither single nor dual throws and
            // fails the test instead of passing unchecked.
            auto& dual = dynamic_cast<DualParameterRow&> (*rows[i]);
            EXPECT_EQ (dual.getFirstType(), PT::LowPass);
            EXPECT_EQ (dual.getSecondType(), PT::HiPass);
            EXPECT_EQ (dual.getEnableType(), e.enableKind);
            EXPECT_EQ (dual.findEntry (id)->first->getColour(), juce::Colour (0xffeafd71));
            EXPECT_EQ (dual.findEntry (id)->second->getColour(), juce::Colour (0xff8471fd));
        }
    }
}

TEST (GridView, RowsAndSizesPerRunningConfiguration)
{
    struct Case
    {
        CS input, output;
        std::vector<PT> kinds;
    };

    // Pan shows for mono or stereo into stereo, but not for mono into mono or 5.1 into 5.1. Stereo
    // into a surround output adds Center, LFE and FrontRear, and TopBottom joins them only for the
    // two outputs with top channels.
    const Case cases[] {
        { CS::stereo(), CS::stereo(), { PT::Volume, PT::Pan, PT::LowPass, PT::Pitch } },
        { CS::mono(), CS::mono(), { PT::Volume, PT::LowPass, PT::Pitch } },
        { CS::mono(), CS::stereo(), { PT::Volume, PT::Pan, PT::LowPass, PT::Pitch } },
        { CS::create5point1(), CS::create5point1(), { PT::Volume, PT::LowPass, PT::Pitch } },
        { CS::stereo(), CS::create5point1(), { PT::Volume, PT::Center, PT::LFE, PT::Pan, PT::FrontRear, PT::LowPass, PT::Pitch } },
        { CS::stereo(), CS::create7point1point2(), { PT::Volume, PT::Center, PT::LFE, PT::Pan, PT::FrontRear, PT::TopBottom, PT::LowPass, PT::Pitch } },
        { CS::stereo(), CS::create7point1point4(), { PT::Volume, PT::Center, PT::LFE, PT::Pan, PT::FrontRear, PT::TopBottom, PT::LowPass, PT::Pitch } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getDescription() + " -> " + c.output.getDescription());
        GridRig rig (c.input, c.output);
        const auto rows = static_cast<int> (c.kinds.size());

        EXPECT_EQ (visibleKinds (*rig.grid), c.kinds);
        EXPECT_EQ (rig.grid->getHeight(), rows * 150);
        // The grid asks for three rows at most and can grow to show them all: seven rows request
        // 450 and allow 1050, while three rows request and allow 450.
        EXPECT_EQ (rig.grid->getRequestedHeight(), std::min (rows, 3) * 150);
        EXPECT_EQ (rig.grid->getMinimumHeight(), 150);
        EXPECT_EQ (rig.grid->getMaximumHeight(), rows * 150);
        EXPECT_FALSE (rig.grid->getRequestedWidth().has_value());
        EXPECT_FALSE (rig.grid->getMaximumWidth().has_value());
    }
}

TEST (GridView, TheWheelScrollsZoomsAndStepsTheDivision)
{
    GridRig rig;
    // Lower than the 600 pixels of the four stereo rows, so there is something to scroll, and
    // narrow enough that the grid is wider than the view at zoom 1.
    rig.viewport.setSize (900, 300);
    auto& row = rig.single (PT::Pan);
    // The wheel is turned over a row, not over the viewport, so the event has to find its way up
    // from there.
    HeadlessMouse mouse (row);
    const juce::Point<float> at (400.0f, 70.0f);

    // Plain: the viewport scrolls, and the timeline keeps the position.
    mouse.wheel (at, -0.5f);
    EXPECT_GT (rig.viewport.getViewPositionY(), 0);
    // scrollY counts rows, not pixels: a view position of 75 would be stored as 0.5.
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().scrollY, rig.viewport.getViewPositionY() / 150.0);
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().zoom, 1.0);

    // Ctrl up zooms in by the wheel's delta.
    mouse.wheel (at, 0.25f, 0.0f, ctrlKey);
    deliverPostedMessages();
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().zoom, 1.25);
    // The width is 60 pixels plus 1200 for the timeline at zoom 1, so zoom 1.25 gives 60 + 1500 =
    // 1560.
    EXPECT_EQ (rig.grid->getWidth(), 1560);
    EXPECT_EQ (row.getWidth(), 1560);

    // Ctrl down zooms out while part of the timeline is hidden...
    mouse.wheel (at, -0.75f, 0.0f, ctrlKey);
    deliverPostedMessages();
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().zoom, 0.5);
    // Zoom 0.5 makes the grid 60 + 600 = 660 wide, which fits into the 900 of the view. The next
    // check depends on this, as zooming out stops once nothing is hidden.
    ASSERT_LE (rig.grid->getWidth(), rig.viewport.getWidth());

    // ...and not once all of it shows.
    mouse.wheel (at, -0.25f, 0.0f, ctrlKey);
    deliverPostedMessages();
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().zoom, 0.5);

    // Alt: down to finer divisions, up to coarser ones, stopping at 64 and 1.
    const auto divisionAfter = [&] (float delta) {
        mouse.wheel (at, delta, 0.0f, altKey);
        deliverPostedMessages();
        return row.getGridSettings().division;
    };

    EXPECT_EQ (divisionAfter (-1.0f), 8);
    EXPECT_EQ (divisionAfter (-1.0f), 16);
    EXPECT_EQ (divisionAfter (-1.0f), 32);
    EXPECT_EQ (divisionAfter (-1.0f), 64);
    EXPECT_EQ (divisionAfter (-1.0f), 64);

    for (auto expected : { 32, 16, 8, 4, 2, 1, 1 })
        EXPECT_EQ (divisionAfter (0.0f), expected);

    // Turning the wheel with Alt must leave the zoom where the Ctrl steps put it.
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().zoom, 0.5);
}

TEST (GridView, TheScrollPositionFollowsTheTimelineAndSurvivesTheView)
{
    GridRig rig (CS::stereo(), CS::create7point1point4());
    // Smaller than the grid in both directions, so the positions used below can be reached without
    // being limited.
    rig.viewport.setSize (700, 300);

    rig.viewport.setViewPosition (330, 450);
    // The settings are independent of pixels: 330 / 300 gives 1.1 across, and 450 / 150 gives 3
    // rows down.
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().scrollX, 1.1);
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().scrollY, 3.0);

    auto settings = rig.context.getTimelineSettings();
    settings.scrollX = 0.5;
    settings.scrollY = 1.0;
    // The other direction: 0.5 * 300 and 1.0 * 150 both come to 150 pixels, and the viewport moves
    // there once the message is delivered.
    rig.context.setTimelineSettings (settings);
    deliverPostedMessages();
    EXPECT_EQ (rig.viewport.getViewPosition(), juce::Point<int> (150, 150));

    // Closing the editor takes the grid out of its viewport: the position stays in the settings.
    rig.grid.reset();
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().scrollX, 0.5);
    EXPECT_DOUBLE_EQ (rig.context.getTimelineSettings().scrollY, 1.0);
    EXPECT_EQ (rig.viewport.getViewedComponent(), nullptr);
}

TEST (GridView, HostThreadNotificationsWaitForTheMessageThread)
{
    GridRig rig;
    const auto id = rig.addTap (0.5);
    auto& volume = rig.single (PT::Volume);
    // Kept to show that the false removal notice further down costs the row no point.
    const auto before = volume.getPoints().size();

    // The running configuration, as a host thread would deliver it: nothing moves until the
    // message thread runs, which then shows the configuration as it is at that time.
    kdsp::ChannelConfiguration surround { CS::stereo(), CS::create7point1point4() };
    // join() makes sure the call has ended before the checks, so a grid that changed its rows on
    // the calling thread would be caught here.
    std::thread ([&] { rig.grid->onRunningChannelConfigurationUpdated (surround); }).join();
    EXPECT_EQ (rig.grid->getNumVisibleRows(), 4);
    EXPECT_EQ (rig.grid->getHeight(), 600);
    deliverPostedMessages();
    EXPECT_EQ (rig.grid->getNumVisibleRows(), 4) << "the running configuration is still stereo";

    // Now the running configuration itself changes, so the grid finds eight rows' worth of
    // channels when its message runs: 8 * 150 = 1200.
    rig.context.getPluginChannelConfiguration().setPluginChannelConfiguration (surround);
    deliverPostedMessages();
    EXPECT_EQ (rig.grid->getNumVisibleRows(), 8);
    EXPECT_EQ (rig.grid->getHeight(), 1200);

    // A tap notification: the row looks the tap up again on the message thread.
    const auto* line = rig.list().findDelayLine (id);
    // A null line announces a removal, but the list still holds the tap. What counts is the list
    // at the time of delivery, so the point has to stay.
    std::thread ([&] { volume.onDelayLineUpdated (id, nullptr); }).join();
    EXPECT_EQ (volume.getPoints().size(), before);
    deliverPostedMessages();
    EXPECT_EQ (volume.getPoints().size(), before) << "the tap is still there";

    rig.list().setPosition (id, 2.0, false);
    std::thread ([&] { volume.onDelayLineUpdated (id, line); }).join();
    // The list already has the tap at 2.0, while the point stays at 0.5 until the message thread
    // runs.
    EXPECT_DOUBLE_EQ (volume.findPoint (id)->getPosition(), 0.5);
    deliverPostedMessages();
    EXPECT_DOUBLE_EQ (volume.findPoint (id)->getPosition(), 2.0);

    // The feature switch, set by host automation.
    std::thread ([&] {
        auto& enabled = rig.context.getParameter (PT::VolumeEnabled);
        // setValue() does not tell the host or the listeners, so the row is notified by hand on
        // the next line, still on this thread.
        enabled.setValue (0.0f);
        volume.onMainParameterUpdated (enabled);
    }).join();
    EXPECT_TRUE (volume.isEnabled());
    deliverPostedMessages();
    EXPECT_FALSE (volume.isEnabled());

    // A host thread that holds the message manager's lock may touch the grid at once: the rows
    // follow the configuration it hands over, not the running one read later.
    std::atomic<bool> done { false };
    std::thread locked ([&] {
        // The lock is granted only when the message thread gives way, so this thread waits here
        // until the pumping below lets it in. Joining it without pumping would block both threads
        // for good.
        const juce::MessageManagerLock lock;
        rig.grid->onRunningChannelConfigurationUpdated ({ CS::stereo(), CS::stereo() });
        done = true;
    });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done.load(); }));
    locked.join();
    deliverPostedMessages();
    // The running configuration is still the 7.1.4 one with its eight rows, so four rows can only
    // come from the stereo pair handed over under the lock.
    EXPECT_EQ (rig.grid->getNumVisibleRows(), 4);

    // A view gone before the message thread runs is left alone.
    std::thread ([&] { rig.grid->onRunningChannelConfigurationUpdated (surround); }).join();
    // The grid is destroyed while its message is still queued. Nothing is left to compare, so the
    // test passes by getting through the delivery.
    rig.grid.reset();
    deliverPostedMessages();
}
