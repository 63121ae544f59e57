/*
 * Feeds damaged plugin state to a processor and checks that no exception escapes and that what
 * remains is usable. The first tests hand raw broken bytes to the processor, the later ones break
 * single values or starve memory around a well-formed buffer. A restore finishes part of its work
 * on the message loop, so the tests settle before they look at the result. The captured log is the
 * second witness: it shows which path a restore took, and has to exist before the restore begins.
 */
#include "StateTestHelpers.h"

#include <support/AllocationCounter.h>
#include <support/CapturedLog.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace state_testing;
using PT = flat::ParameterType;
using spdlog::level::err;
using spdlog::level::warn;

namespace
{
// The double pair goes into tempo, timeline and tap position fields, the float pair into dry/wet
// and parameter values.
constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<double>::infinity();
constexpr auto notANumberF = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinityF = std::numeric_limits<float>::infinity();

// Bypasses the packing helper so that arbitrary bytes reach the processor. The expectation is
// non-fatal, so a loop carries on after a throw and still reports its later inputs.
void restoreNoThrow (MainPluginProcessor& processor, const std::uint8_t* data, std::size_t size)
{
    EXPECT_NO_THROW (processor.setStateInformation (data, static_cast<int> (size)));
}
} // namespace

TEST (StateCorruption, TruncatedAtEveryLengthFailsVerification)
{
    const auto valid = flatcBinaryFromFixture ("state-full.json");
    auto processor = makeSettledProcessor();

    // Capturing starts once the processor is settled, so messages from its construction stay out
    // of the counts.
    testing_support::CapturedLog log;

    // Starts at 1 and stops one short of the full size: a buffer of 10 bytes would give 9
    // prefixes. The intact buffer is left out because it would restore.
    for (std::size_t length = 1; length < valid.size(); ++length)
    {
        // A copy of exactly this length, so that nothing past it is readable.
        const std::vector<std::uint8_t> truncated (valid.begin(), valid.begin() + static_cast<std::ptrdiff_t> (length));
        restoreNoThrow (*processor, truncated.data(), truncated.size());
    }

    settle();

    // A prefix that was accepted in silence would leave this total one short.
    EXPECT_EQ (log.count (err, "Verification of state information failed"), static_cast<int> (valid.size() - 1));
    // No prefix may have been applied in part, so the untouched processor must still show the
    // defaults.
    expectDefaultState (*processor);
    expectUsableState (*processor);
}

TEST (StateCorruption, BitFlippedInEveryByteNeverLeavesAnUnusableState)
{
    const auto valid = flatcBinaryFromFixture ("state-full.json");
    auto processor = makeSettledProcessor();

    testing_support::CapturedLog log;
    int refused = 0;

    for (std::size_t i = 0; i < valid.size(); ++i)
    {
        auto flipped = valid;
        // The flipped bit moves along with the index: byte 0 gets mask 1, byte 9 gets mask 2 (9 %
        // 8 = 1), byte 15 gets mask 128.
        flipped[i] ^= static_cast<std::uint8_t> (1u << (i % 8));

        // The log keeps growing over the loop, so the difference around the call tells whether
        // this flip was refused.
        const auto before = log.count (err, "Verification of state information failed");
        restoreNoThrow (*processor, flipped.data(), flipped.size());
        refused += log.count (err, "Verification of state information failed") - before;

        // Settles after bytes 63, 127 and so on. The check sees what the batch left behind, not
        // the result of each flip, but it narrows a failure down to 64 candidates.
        if (i % 64 == 63)
        {
            settle();
            expectUsableState (*processor);
        }
    }

    // Covers the last, incomplete batch: with 200 bytes the loop checks last at index 191, and
    // bytes 192 to 199 are settled here.
    settle();
    expectUsableState (*processor);

    // Both roads were taken: some flips break the structure, others only change values.
    EXPECT_GT (refused, 0);
    EXPECT_LT (refused, static_cast<int> (valid.size()));
}

TEST (StateCorruption, RandomBytesNeverLeaveAnUnusableState)
{
    // The fixed seed makes a failure repeatable with the same standard library. An extra draw
    // anywhere below changes all the buffers after it.
    std::mt19937 random (20240611);
    std::uniform_int_distribution<int> byte (0, 255);
    std::uniform_int_distribution<int> length (1, 600);

    auto processor = makeSettledProcessor();
    testing_support::CapturedLog log;

    // Even attempts with at least four bytes get a root offset below 32 (a first byte of 200
    // becomes 200 % 32 = 8); the others stay fully random.
    for (int attempt = 0; attempt < 300; ++attempt)
    {
        std::vector<std::uint8_t> bytes (static_cast<std::size_t> (length (random)));

        for (auto& b : bytes)
            b = static_cast<std::uint8_t> (byte (random));

        // Small root offsets make the verifier look further than the first check.
        if (attempt % 2 == 0 && bytes.size() >= 4)
            bytes[0] = static_cast<std::uint8_t> (bytes[0] % 32), bytes[1] = bytes[2] = bytes[3] = 0;

        restoreNoThrow (*processor, bytes.data(), bytes.size());
    }

    settle();
    expectUsableState (*processor);
}

TEST (StateCorruption, BadValuesFallBackFieldByFieldWithAWarning)
{
    struct Case
    {
        const char* name;
        // Breaks one value in the unpacked object, before packing. The buffer is therefore
        // well-formed, and the bad value has to be caught field by field.
        std::function<void (flat::PluginStateT&)> corrupt;
        const char* warning;
        // Checks the fallback of the broken field, and in many cases a neighbour that must keep
        // its restored value.
        std::function<void (MainPluginProcessor&)> check;
    };

    // Moves the record out of the flat copy so that the caller owns it after that copy is gone. An
    // index past the end throws instead of reading beyond the list.
    const auto tapAt = [] (MainPluginProcessor& p, std::size_t index) { return std::move (p.getDelayLineList().toFlat()->delayLines.at (index)); };

    // Neighbours prove that the fallback is narrow: a bad division returns to 4 while the note
    // type stays Dotted, and a bad note type returns to Normal while the division stays 32. A bad
    // tap position becomes 0.0 and the tap is kept, so the other tap keeps its index.
    const Case cases[] {
        { "NaN tempo", [] (flat::PluginStateT& s) { s.userSettings->manualBpm = notANumber; }, "Invalid manual tempo", [] (MainPluginProcessor& p) { EXPECT_DOUBLE_EQ (p.getManualBpm(), 120.0); } },
        { "zero tempo", [] (flat::PluginStateT& s) { s.userSettings->manualBpm = 0.0; }, "Invalid manual tempo", [] (MainPluginProcessor& p) { EXPECT_DOUBLE_EQ (p.getManualBpm(), 120.0); } },
        { "negative tempo", [] (flat::PluginStateT& s) { s.userSettings->manualBpm = -90.0; }, "Invalid manual tempo", [] (MainPluginProcessor& p) { EXPECT_DOUBLE_EQ (p.getManualBpm(), 120.0); } },
        { "infinite tempo", [] (flat::PluginStateT& s) { s.userSettings->manualBpm = infinity; }, "Invalid manual tempo", [] (MainPluginProcessor& p) { EXPECT_DOUBLE_EQ (p.getManualBpm(), 120.0); } },
        { "division 0", [] (flat::PluginStateT& s) { s.gridSettings->division = 0; }, "Invalid grid division", [] (MainPluginProcessor& p) { EXPECT_EQ (p.getGridSettings().division, 4); EXPECT_EQ (p.getGridSettings().noteType, flat::NoteType::Dotted); } },
        { "division 2^31-1", [] (flat::PluginStateT& s) { s.gridSettings->division = std::numeric_limits<int>::max(); }, "Invalid grid division", [] (MainPluginProcessor& p) { EXPECT_EQ (p.getGridSettings().division, 4); } },
        { "division 3", [] (flat::PluginStateT& s) { s.gridSettings->division = 3; }, "Invalid grid division", [] (MainPluginProcessor& p) { EXPECT_EQ (p.getGridSettings().division, 4); } },
        { "note type 7", [] (flat::PluginStateT& s) { s.gridSettings->noteType = static_cast<flat::NoteType> (7); }, "Invalid grid note type", [] (MainPluginProcessor& p) { EXPECT_EQ (p.getGridSettings().noteType, flat::NoteType::Normal); EXPECT_EQ (p.getGridSettings().division, 32); } },
        { "NaN zoom", [] (flat::PluginStateT& s) { s.preset->timelineSettings->zoom = notANumber; }, "Invalid timeline zoom", [] (MainPluginProcessor& p) { EXPECT_DOUBLE_EQ (p.getTimelineSettings().zoom, 1.0); EXPECT_EQ (p.getTimelineSettings().numBars, 12); } },
        { "infinite horizontal scroll", [] (flat::PluginStateT& s) { s.preset->timelineSettings->scrollX = infinity; }, "Invalid timeline horizontal scroll", [] (MainPluginProcessor& p) { EXPECT_DOUBLE_EQ (p.getTimelineSettings().scrollX, 0.0); EXPECT_DOUBLE_EQ (p.getTimelineSettings().zoom, 3.0); } },
        { "NaN vertical scroll", [] (flat::PluginStateT& s) { s.preset->timelineSettings->scrollY = notANumber; }, "Invalid timeline vertical scroll", [] (MainPluginProcessor& p) { EXPECT_DOUBLE_EQ (p.getTimelineSettings().scrollY, 0.0); EXPECT_DOUBLE_EQ (p.getTimelineSettings().scrollX, 2.0); } },
        { "NaN dry/wet", [] (flat::PluginStateT& s) { s.preset->dryWet = notANumberF; }, "Invalid dry/wet value", [] (MainPluginProcessor& p) { EXPECT_FLOAT_EQ (realValue (p, PT::DryWet), 50.0f); } },
        { "NaN parameter", [] (flat::PluginStateT& s) { s.preset->parameterValues[1]->value = notANumberF; }, "Invalid value nan for parameter Pitch", [] (MainPluginProcessor& p) { EXPECT_FLOAT_EQ (realValue (p, PT::Pitch), 0.0f); EXPECT_NEAR (realValue (p, PT::Volume), -12.0f, 0.01f); } },
        { "infinite parameter", [] (flat::PluginStateT& s) { s.preset->parameterValues[0]->value = -infinityF; }, "Invalid value -inf for parameter Volume", [] (MainPluginProcessor& p) { EXPECT_FLOAT_EQ (realValue (p, PT::Volume), 0.0f); EXPECT_NEAR (realValue (p, PT::Pitch), 5.0f, 0.01f); } },
        { "NaN position", [] (flat::PluginStateT& s) { s.preset->delayLineList->delayLines[0]->position = notANumber; }, "Invalid position nan of delay line 0", [] (MainPluginProcessor& p) { EXPECT_EQ (tapPositions (p), (std::vector<double> { 0.0, 1.2 })); } },
        { "infinite position", [] (flat::PluginStateT& s) { s.preset->delayLineList->delayLines[1]->position = infinity; }, "Invalid position inf of delay line 1", [] (MainPluginProcessor& p) { EXPECT_EQ (tapPositions (p), (std::vector<double> { 0.3, 0.0 })); } },
        { "NaN tap offset", [] (flat::PluginStateT& s) {
              // The bad record goes in front of the tap's own values, so that reading has to
              // continue past it to reach Pan.
              auto& values = s.preset->delayLineList->delayLines[1]->parameterValues;
              values.insert (values.begin(), record (PT::Pitch, notANumberF)); }, "Invalid value nan for parameter Pitch of delay line 1", [tapAt] (MainPluginProcessor& p) {
              const auto tap = tapAt (p, 1);
              expectResetOffsets (p, *tap, { PT::Pan });
              EXPECT_NEAR (savedOffset (*tap, PT::Pan), 0.25f, 1.0e-4f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Built anew for each case, since the corruption changes it in place.
        auto state = makeCompleteState();
        c.corrupt (*state);

        auto processor = makeSettledProcessor();
        testing_support::CapturedLog log;
        restore (*processor, pack (*state));
        settle();

        EXPECT_EQ (log.count (warn, c.warning), 1) << log.dump();
        // Counts everything from warnings upwards, so a second complaint or an error about any
        // other field fails the case too.
        EXPECT_EQ (log.countAtLeast (warn), 1) << log.dump();
        c.check (*processor);
        expectUsableState (*processor);
    }
}

TEST (StateCorruption, TapCountIsBounded)
{
    auto state = makeCompleteState();
    auto& lines = state->preset->delayLineList->delayLines;
    lines.clear();

    // The positions encode the index, which shows which taps survive: the first 1024 end with
    // index 1023 at 1.023, and 1500 - 1024 = 476 are dropped.
    for (int i = 0; i < 1500; ++i)
        lines.push_back (tapRecord (i / 1000.0));

    auto processor = makeSettledProcessor();
    testing_support::CapturedLog log;
    restore (*processor, pack (*state));
    settle();

    EXPECT_EQ (log.count (warn, "State information holds 1500 delay lines, restoring the first 1024 and dropping 476"), 1) << log.dump();

    const auto positions = tapPositions (*processor);
    // Has to be fatal, because back() on an empty vector is undefined.
    ASSERT_EQ (positions.size(), 1024u);
    EXPECT_DOUBLE_EQ (positions.back(), 1.023);
}

TEST (StateCorruption, AllocationFailureDuringARestoreFallsBack)
{
    auto state = makeCompleteState();
    auto& lines = state->preset->delayLineList->delayLines;

    // These come on top of the taps already in the state. At 8 bytes a pointer, the table for them
    // takes over 8000 bytes, well past the 4000 used below.
    for (int i = 0; i < 1000; ++i)
        lines.push_back (tapRecord (0.5));

    // Packed before memory is made to fail, so that the failure hits the restore and not the
    // preparation of its input.
    const auto bytes = pack (*state);
    auto processor = makeSettledProcessor();
    // Puts a different state in first. Otherwise the defaults expected at the end could simply be
    // what the processor started with.
    restore (*processor, pack (*makeCompleteState()));
    settle();

    testing_support::CapturedLog log;
    {
        // The unpacked tap table is the one request this large.
        testing_support::ScopedAllocationFailure failure (4000);
        EXPECT_NO_THROW (restore (*processor, bytes));
        // Guards the test itself: without a refused request, the restore would have met no failure
        // at all.
        EXPECT_GT (failure.getFailureCount(), 0u);
    }
    settle();

    EXPECT_EQ (log.count (err, "Failed to restore state: std::bad_alloc"), 1) << log.dump();
    expectDefaultState (*processor);
}

TEST (StateCorruption, AllocationFailureWhileBuildingTapsLeavesAUsableList)
{
    auto processor = makeSettledProcessor();
    processor->prepareToPlay (48000.0, 512);

    testing_support::CapturedLog log;
    // Runs with memory available. The taps are built later on the message loop, which is why the
    // failure below surrounds the settling and not this call.
    restore (*processor, pack (*makeCompleteState()));
    {
        // Not even one more tap fits in memory: the message loop must not see the exception.
        testing_support::ScopedAllocationFailure failure (sizeof (DelayLine));
        EXPECT_NO_THROW (settle());
        EXPECT_GT (failure.getFailureCount(), 0u);
    }

    EXPECT_EQ (log.count (err, "Failed to restore delay lines: std::bad_alloc"), 1) << log.dump();
    // The fallback needs memory for taps as well, so it fails in turn. Both lines must appear, and
    // the list is then checked for being usable, not for particular taps.
    EXPECT_EQ (log.count (err, "Failed to reset delay lines to default: std::bad_alloc"), 1) << log.dump();
    expectUsableState (*processor);

    // Once memory is back, the next restore works as usual.
    restore (*processor, pack (*makeCompleteState()));
    settle();
    EXPECT_EQ (tapPositions (*processor), (std::vector<double> { 0.3, 1.2 }));

    processor->releaseResources();
}
