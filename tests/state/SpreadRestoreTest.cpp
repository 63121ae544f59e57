#include "StateTestHelpers.h"

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// A restore of many taps into a prepared processor makes their resources a slice at a time over
// the message loop. Until its taps are in, a save writes them; whatever changes the taps after
// the restore, before they are in, is what the list ends with.
using namespace state_testing;

namespace
{
constexpr int numTaps = 64;

std::vector<double> manyTapPositions()
{
    std::vector<double> positions;

    for (int k = 0; k < numTaps; ++k)
        positions.push_back ((k + 1) / 16.0);

    return positions;
}

Bytes manyTapsState()
{
    // The complete state's channel configuration (mono onto stereo) re-prepares the processor
    // as well, over the same loop.
    auto state = makeCompleteState();
    state->preset->delayLineList->delayLines.clear();

    for (const auto position : manyTapPositions())
        state->preset->delayLineList->delayLines.push_back (tapRecord (position));

    return pack (*state);
}

std::vector<double> savedPositions (MainPluginProcessor& processor)
{
    std::vector<double> positions;
    const auto saved = unpack (save (processor));

    for (const auto& tap : saved->preset->delayLineList->delayLines)
        positions.push_back (tap->position);

    return positions;
}

/** The taps of the list that render: prepared for its layout, with their resources in. */
struct ReadyTaps : DelayLineList::Subscriber
{
    std::vector<const DelayLine*> taps;

    void onDelayLineUpdated (int, const DelayLine* line) override
    {
        if (line != nullptr)
            taps.push_back (line);
    }

    static int count (DelayLineList& list)
    {
        ReadyTaps all;
        all.subscribe (list);
        return static_cast<int> (std::count_if (all.taps.begin(), all.taps.end(), [] (auto* tap) { return tap->isReady(); }));
    }
};

struct ThenCase
{
    const char* name;
    std::function<void (MainPluginProcessor&)> then;
    std::vector<double> expected;
};
} // namespace

TEST (SpreadRestore, ItsTapsStandInUntilTheyAreInAndALaterChangeWins)
{
    const ThenCase cases[] {
        { "nothing else", [] (MainPluginProcessor&) {}, manyTapPositions() },
        { "another restore", [] (MainPluginProcessor& p) { restore (p, pack (*makeCompleteState())); }, { 0.3, 1.2 } },
        { "all taps removed", [] (MainPluginProcessor& p) { p.getDelayLineList().removeAllDelayLines(); }, {} },
        { "the default program", [] (MainPluginProcessor& p) { p.setCurrentProgram (0); }, defaultTapPositions() },
    };

    const auto state = manyTapsState();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeSettledProcessor();
        processor->prepareToPlay (48000.0, 512);

        // The restore's first slice runs as its message is delivered.
        restore (*processor, state);
        ASSERT_TRUE (testing_support::deliverPostedMessages());
        EXPECT_EQ (savedPositions (*processor), manyTapPositions());

        c.then (*processor);
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return tapPositions (*processor) == c.expected; }, 20000));

        // Nothing of the first restore lands later.
        testing_support::pumpMessagesUntil ([] { return false; }, 300);
        EXPECT_EQ (tapPositions (*processor), c.expected);
        EXPECT_EQ (savedPositions (*processor), c.expected);
    }
}

// A host may prepare, and render offline, as soon as it has loaded a project: its prepare
// brings in what the restore has not yet, so the render starts with every tap.
TEST (SpreadRestore, AHostPrepareRightAfterItBringsInEveryTap)
{
    auto processor = makeSettledProcessor();
    processor->prepareToPlay (48000.0, 512);

    restore (*processor, manyTapsState());
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    ASSERT_LT (ReadyTaps::count (processor->getDelayLineList()), numTaps) << "the restore was in at once: this proves nothing";

    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (tapPositions (*processor), manyTapPositions());
    EXPECT_EQ (ReadyTaps::count (processor->getDelayLineList()), numTaps);
    processor->releaseResources();
}
