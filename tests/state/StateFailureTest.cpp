/*
 * Restores states that lack a part, and buffers that cannot be read at all, and checks what falls
 * back to defaults and what is still restored. Each case gets its own processor, restores, settles
 * the message loop and then compares both the log and the resulting values. The log counts are
 * exact, so an additional warning fails a case just as a missing one does.
 */
#include "StateTestHelpers.h"

#include <support/CapturedLog.h>

#include <gtest/gtest.h>

#include <functional>

using namespace state_testing;
using PT = flat::ParameterType;
using spdlog::level::err;
using spdlog::level::warn;

namespace
{
struct MissingPartCase
{
    const char* name;
    std::function<void (flat::PluginStateT&)> remove;
    // Severity is part of the expectation: missing settings blocks are warnings, while a missing
    // preset, timeline or delay line list is an error.
    spdlog::level::level_enum level;
    // An empty text means that the restore must stay silent.
    const char* message;
    std::function<void (MainPluginProcessor&)> check;
};

// Tap positions in the complete state, used to show that the taps came through although another
// part was missing.
const std::vector<double> completeStateTaps { 0.3, 1.2 };

// Covers settings stored outside the preset. Tempo 133, sync off and division 32 differ from the
// fallbacks 120, on and 4, so a pass means they were really read.
void expectCompleteStateSettings (MainPluginProcessor& p)
{
    EXPECT_DOUBLE_EQ (p.getManualBpm(), 133.0);
    EXPECT_FALSE (p.isHostSyncEnabled());
    EXPECT_TRUE (p.isTooltipsEnabled());
    EXPECT_EQ (p.getGridSettings().division, 32);
}
} // namespace

TEST (StateFailures, EachMissingPartLogsItsLineAndRestoresTheRest)
{
    // Most checks pair the fallback of the removed part with values from parts that were present.
    // Without a timeline the bar count returns to 4, yet the taps and the volume of -12 arrive;
    // without delay lines the default taps appear, yet the 12 bars arrive.
    const MissingPartCase cases[] {
        { "no user settings", [] (flat::PluginStateT& s) { s.userSettings.reset(); }, warn, "No user settings information available", [] (MainPluginProcessor& p) {
              EXPECT_DOUBLE_EQ (p.getManualBpm(), 120.0);
              EXPECT_TRUE (p.isHostSyncEnabled());
              EXPECT_EQ (p.getGridSettings().division, 32);
              EXPECT_EQ (tapPositions (p), completeStateTaps); } },
        { "no grid settings", [] (flat::PluginStateT& s) { s.gridSettings.reset(); }, warn, "No grid settings information available", [] (MainPluginProcessor& p) {
              EXPECT_EQ (p.getGridSettings().division, 4);
              EXPECT_DOUBLE_EQ (p.getManualBpm(), 133.0);
              EXPECT_EQ (tapPositions (p), completeStateTaps); } },
        { "no channel configuration", [] (flat::PluginStateT& s) { s.channelConfiguration.reset(); }, warn, "No plugin channel configuration information available", [] (MainPluginProcessor& p) {
              EXPECT_TRUE (p.getPluginChannelConfiguration().getPreferredChannelConfiguration().input.isDisabled());
              expectCompleteStateSettings (p);
              EXPECT_EQ (tapPositions (p), completeStateTaps); } },
        { "no preset", [] (flat::PluginStateT& s) { s.preset.reset(); }, err, "Failed to restore state because no preset information available", [] (MainPluginProcessor& p) {
              // The settings come back, then the default state covers taps, snapping and parameters.
              expectCompleteStateSettings (p);
              expectDefaultState (p); } },
        { "preset without timeline", [] (flat::PluginStateT& s) { s.preset->timelineSettings.reset(); }, err, "No timeline settings available, failed to restore", [] (MainPluginProcessor& p) {
              EXPECT_EQ (p.getTimelineSettings().numBars, 4);
              EXPECT_EQ (tapPositions (p), completeStateTaps);
              EXPECT_NEAR (realValue (p, PT::Volume), -12.0f, 0.01f); } },
        { "preset without delay lines", [] (flat::PluginStateT& s) { s.preset->delayLineList.reset(); }, err, "Failed to restore state because no delay line information is available", [] (MainPluginProcessor& p) {
              EXPECT_EQ (tapPositions (p), defaultTapPositions());
              EXPECT_NEAR (realValue (p, PT::Volume), -12.0f, 0.01f);
              EXPECT_EQ (p.getTimelineSettings().numBars, 12); } },
        { "parameter without record", [] (flat::PluginStateT& s) { s.preset->parameterValues.erase (s.preset->parameterValues.begin()); }, warn, "", [] (MainPluginProcessor& p) {
              // The erased first record is the one for Volume. Its absence means the default of 0,
              // not the value the parameter had before.
              EXPECT_FLOAT_EQ (realValue (p, PT::Volume), 0.0f);
              EXPECT_NEAR (realValue (p, PT::Pitch), 5.0f, 0.01f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto processor = makeSettledProcessor();
        // Moves Volume off its default beforehand, so a restore that merely left the parameter
        // alone would be noticed.
        parameter (*processor, PT::Volume).setValueNotifyingHost (0.2f);

        auto state = makeCompleteState();
        c.remove (*state);

        // Created after the parameter change and just before the restore, so the counts cover the
        // restore alone.
        testing_support::CapturedLog log;
        restore (*processor, pack (*state));
        settle();

        if (std::string (c.message).empty())
            EXPECT_EQ (log.countAtLeast (warn), 0) << log.dump();
        else
        {
            EXPECT_EQ (log.count (c.level, c.message), 1) << log.dump();
            // Together with the line above, this proves that the expected message is the sole
            // complaint.
            EXPECT_EQ (log.countAtLeast (warn), 1) << log.dump();
        }

        c.check (*processor);
    }
}

TEST (StateFailures, UnreadableBuffersFallBackToTheDefaultState)
{
    const std::vector<std::uint8_t> zeros (12, 0);
    const auto valid = pack (*makeCompleteState());
    // Cut from a valid buffer, so its length is what makes it unreadable, not its content.
    const std::vector<std::uint8_t> elevenBytes (valid.begin(), valid.begin() + 11);

    struct Case
    {
        const char* name;
        const void* data;
        int size;
        // Also serves as the total of warnings and errors expected, so nothing else may be logged.
        int verificationErrors;
    };

    // Null data is turned away without a verification error even though its size claims 100 bytes;
    // the other two get as far as verification and fail there.
    const Case cases[] {
        { "null data", nullptr, 100, 0 },
        { "11 bytes", elevenBytes.data(), 11, 1 },
        { "12 zero bytes", zeros.data(), 12, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto processor = makeSettledProcessor();
        restore (*processor, pack (*makeCompleteState()));
        settle();
        // Confirms that a non-default state is in place. Without it, the defaults expected below
        // would not show that the unreadable buffer caused a reset.
        ASSERT_EQ (tapPositions (*processor), completeStateTaps);

        testing_support::CapturedLog log;
        processor->setStateInformation (c.data, c.size);
        settle();

        EXPECT_EQ (log.count (err, "Verification of state information failed"), c.verificationErrors) << log.dump();
        EXPECT_EQ (log.countAtLeast (warn), c.verificationErrors) << log.dump();
        expectDefaultState (*processor);
    }
}
