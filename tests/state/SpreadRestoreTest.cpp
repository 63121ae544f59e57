#include "StateTestHelpers.h"

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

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
