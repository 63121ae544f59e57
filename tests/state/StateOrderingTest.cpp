/*
 * Tests which value wins when restores, saves and edits overlap before the message thread has
 * caught up. The test body itself runs on the message thread, so posted work stays queued until
 * settle(), and the stretch between a restore and settle() is what these tests examine. Within it
 * parameters have already changed, while taps, and after a host-thread restore the tempo, grid and
 * view settings too, are still the old ones; a save must write the waiting values all the same.
 * The last test drives the bookkeeping for those waiting values on its own, without a processor.
 */
#include "StateTestHelpers.h"

#include <processor/PendingStateRestore.h>
#include <support/CapturedLog.h>

#include <gtest/gtest.h>

#include <thread>

using namespace state_testing;
using PT = flat::ParameterType;

namespace
{
// Must match the tap positions that makeCompleteState() writes.
const std::vector<double> completeStateTaps { 0.3, 1.2 };

Bytes brokenState()
{
    // Not empty, so it does not count as an empty block, yet its root offset reads as 0, which the
    // FlatBuffers verifier rejects.
    return Bytes (12, 0);
}

template <typename Fn>
void onAnotherThread (Fn&& fn)
{
    // Joining at once keeps the test sequential: only the identity of the calling thread differs.
    // The message thread is blocked meanwhile, so whatever fn posts is still queued on return.
    std::thread thread (std::forward<Fn> (fn));
    thread.join();
}
} // namespace

TEST (StateOrdering, ValidThenBrokenRestoreEndsInTheDefaultsOnly)
{
    for (const bool hostThread : { false, true })
    {
        SCOPED_TRACE (hostThread ? "host thread" : "message thread");
        auto processor = makeSettledProcessor();
        // With the taps gone, the four defaults found at the end must have come from the broken
        // restore and not from the setup.
        processor->getDelayLineList().removeAllDelayLines();

        // There is no settle() between the two, so the first restore's taps are still queued when
        // the broken state arrives. They must not appear after the defaults.
        const auto restoreBoth = [&] {
            restore (*processor, pack (*makeCompleteState()));
            restore (*processor, brokenState());
        };

        if (hostThread)
            onAnotherThread (restoreBoth);
        else
            restoreBoth();

        settle();
        expectDefaultState (*processor);
    }
}

TEST (StateOrdering, BrokenThenValidRestoreEndsInTheValidState)
{
    auto processor = makeSettledProcessor();
    // This queues the default taps, which the valid restore that follows has to replace before
    // they are applied.
    restore (*processor, brokenState());
    restore (*processor, pack (*makeCompleteState()));
    settle();

    EXPECT_EQ (tapPositions (*processor), completeStateTaps);
    EXPECT_FALSE (static_cast<bool> (processor->getViewSettings().snapToGrid.getValue()));
    EXPECT_NEAR (realValue (*processor, PT::Volume), -12.0f, 0.01f);
}

TEST (StateOrdering, SaveBeforeTheMessageThreadRunsWritesThePendingTaps)
{
    auto processor = makeSettledProcessor();
    restore (*processor, pack (*makeCompleteState()));

    // If the taps were already live, the save below would prove nothing about queued ones.
    ASSERT_EQ (tapPositions (*processor), defaultTapPositions()) << "the taps should still be queued";

    const auto saved = unpack (save (*processor));
    ASSERT_NE (saved, nullptr);
    ASSERT_EQ (saved->preset->delayLineList->delayLines.size(), 2u);
    EXPECT_DOUBLE_EQ (saved->preset->delayLineList->delayLines[0]->position, 0.3);
    // The second tap's Pan record is -50 with negative unset, which lies a quarter of the way up
    // the Pan range.
    EXPECT_NEAR (savedOffset (*saved->preset->delayLineList->delayLines[1], PT::Pan), 0.25f, 1.0e-4f);

    settle();
    EXPECT_EQ (tapPositions (*processor), completeStateTaps);

    // A broken restore queues the default taps: a save meanwhile writes those.
    restore (*processor, brokenState());
    const auto savedAfterFailure = unpack (save (*processor));
    std::vector<double> positions;

    for (const auto& tap : savedAfterFailure->preset->delayLineList->delayLines)
        positions.push_back (tap->position);

    EXPECT_EQ (positions, defaultTapPositions());
    settle();
    expectDefaultState (*processor);
}

TEST (StateOrdering, RestoreOnAHostThreadHandsEditorSettingsToTheMessageThread)
{
    auto processor = makeSettledProcessor();

    onAnotherThread ([&] { restore (*processor, pack (*makeCompleteState())); });

    // Parameters are the host's business and change at once; what the editor reads waits for
    // the message thread.
    EXPECT_NEAR (realValue (*processor, PT::Volume), -12.0f, 0.01f);
    // These three are the values from before the restore; the state holds 133, 32 and false.
    EXPECT_DOUBLE_EQ (processor->getManualBpm(), 120.0);
    EXPECT_EQ (processor->getGridSettings().division, 4);
    EXPECT_TRUE (static_cast<bool> (processor->getViewSettings().snapToGrid.getValue()));

    // A save meanwhile writes what was restored.
    const auto saved = unpack (save (*processor));
    EXPECT_DOUBLE_EQ (saved->userSettings->manualBpm, 133.0);
    EXPECT_FALSE (saved->userSettings->hostSyncEnabled);
    EXPECT_TRUE (saved->userSettings->tooltipsEnabled);
    EXPECT_FALSE (saved->userSettings->snapToGrid);
    EXPECT_EQ (saved->gridSettings->division, 32);
    EXPECT_EQ (saved->preset->timelineSettings->numBars, 12);
    EXPECT_EQ (saved->preset->delayLineList->delayLines.size(), 2u);

    settle();

    EXPECT_DOUBLE_EQ (processor->getManualBpm(), 133.0);
    EXPECT_FALSE (processor->isHostSyncEnabled());
    EXPECT_TRUE (processor->isTooltipsEnabled());
    EXPECT_EQ (processor->getGridSettings().division, 32);
    EXPECT_EQ (processor->getGridSettings().noteType, flat::NoteType::Dotted);
    EXPECT_EQ (processor->getTimelineSettings().numBars, 12);
    EXPECT_FALSE (static_cast<bool> (processor->getViewSettings().snapToGrid.getValue()));
    EXPECT_EQ (tapPositions (*processor), completeStateTaps);

    // Nothing stands in for the live values any more: editor changes reach the next save.
    processor->increaseDivision();
    // One step up from the restored 32 is 64. A save still fed from the waiting values would write
    // 32.
    EXPECT_EQ (unpack (save (*processor))->gridSettings->division, 64);
}

TEST (StateOrdering, MessageThreadRestoreBehindAQueuedOneKeepsItsOrder)
{
    auto processor = makeSettledProcessor();

    auto first = makeCompleteState();
    // The two states differ in their grid, 8 against 32, so the division at the end tells which
    // was applied last.
    first->gridSettings->division = 8;
    onAnotherThread ([&] { restore (*processor, pack (*first)); });

    // This one runs on the message thread while the first still waits there: applying its
    // grid now would let the first one's grid win later.
    restore (*processor, pack (*makeCompleteState()));
    settle();

    EXPECT_EQ (processor->getGridSettings().division, 32);
}

TEST (StateOrdering, AudioThreadRunsOnTheRestoredTempoDespiteAQueuedTempoChange)
{
    auto processor = makeSettledProcessor();
    processor->prepareToPlay (48000.0, 256);
    // With host sync off, the block runs on the manual tempo, which is the one restored here.
    processor->setHostSyncEnabled (false);
    settle();

    // A tempo typed just before the host loads a project: its notification is still queued.
    processor->setBpm (100.0, false);
    // The state carries 133, so a tempo of 100 in the block would mean the older notification was
    // applied after the restore.
    restore (*processor, pack (*makeCompleteState()));
    settle();

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    // The tempo the block ran on and the manual tempo are checked separately, as one could be
    // right while the other is stale.
    EXPECT_DOUBLE_EQ (processor->getLastBlockBpm(), 133.0);
    EXPECT_DOUBLE_EQ (processor->getManualBpm(), 133.0);
    processor->releaseResources();
}

TEST (PendingStateRestore, EachFieldStandsInUntilTheRestoreThatSetItLastIsApplied)
{
    PendingStateRestore pending;
    EXPECT_FALSE (pending.isPending());

    // The two sets overlap on purpose: both give a tempo, only the first a grid and only the
    // second a tap list. add() returns the ticket that applied() later takes.
    PendingStateRestore::Values first;
    first.manualBpm = 90.0;
    first.gridSettings = flat::GridSettingsT {};
    first.gridSettings->division = 8;
    const auto a = pending.add (first);

    PendingStateRestore::Values second;
    second.manualBpm = 100.0;
    second.delayLineList = std::make_shared<flat::DelayLineListT>();
    const auto b = pending.add (second);

    // The later tempo hides the earlier one, while the grid, which the second set does not
    // mention, still comes from the first.
    EXPECT_EQ (pending.get().manualBpm, 100.0);
    EXPECT_EQ (pending.get().gridSettings->division, 8);

    // Applying the first set drops its grid, but not the tempo: the second set gave that last, so
    // 100 stands in until b is applied.
    pending.applied (a);
    EXPECT_TRUE (pending.isPending());
    EXPECT_EQ (pending.get().manualBpm, 100.0);
    EXPECT_FALSE (pending.get().gridSettings.has_value());
    EXPECT_NE (pending.get().delayLineList, nullptr);

    pending.applied (b);
    EXPECT_FALSE (pending.isPending());
    EXPECT_FALSE (pending.get().manualBpm.has_value());
    EXPECT_EQ (pending.get().delayLineList, nullptr);
}
