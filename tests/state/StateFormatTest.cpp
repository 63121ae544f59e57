/*
 * Checks the saved-state format from both sides: bytes that flatc makes from JSON are restored
 * into a processor, and bytes the processor saves are read back by flatc, by the generated
 * accessors or by a second processor. Restoring is partly done by posted messages, so each test
 * calls settle() between a restore and its checks of live values. Where a check could pass without
 * the restore doing anything, the test first moves the value away from its default. Global
 * parameters are mostly compared in real units, tap offsets in the normalised scale of the
 * parameter's range.
 */
#include "StateTestHelpers.h"

#include <model/ParameterTypes.h>
#include <support/CapturedLog.h>

#include <gtest/gtest.h>

using namespace state_testing;
using PT = flat::ParameterType;
using spdlog::level::warn;

namespace
{
/** Whether a field was written, as opposed to read back as its default. */
bool hasField (const void* table, flatbuffers::voffset_t field)
{
    // Generated tables inherit flatbuffers::Table privately, so the pointer comes in as void and
    // is cast here. CheckField looks for the field in the vtable; a getter could not tell, as it
    // returns the default for an absent field.
    return static_cast<const flatbuffers::Table*> (table)->CheckField (field);
}

float normalised (PT type, float realValue)
{
    // The result is on the 0 to 1 scale that setValueNotifyingHost takes.
    return getParameterRange (type).convertTo0to1 (realValue);
}
} // namespace

TEST (StateFormat, StateWrittenFromJsonRestoresEverythingItHolds)
{
    auto processor = makeSettledProcessor();

    // Kinds the fixture has no record for must come back to their defaults.
    for (const auto kind : { PT::LFE, PT::FrontRear, PT::TopBottom, PT::PanEnabled, PT::HiPassLowPassEnabled })
        parameter (*processor, kind).setValueNotifyingHost (0.3f);

    // Moved off its default of true, so that finding true after the restore shows the restore
    // wrote it.
    processor->getViewSettings().snapToGrid = false;

    // Capturing begins before the restore and lasts past settle(), so warnings from the posted
    // part count too.
    testing_support::CapturedLog log;
    restore (*processor, flatcBinaryFromFixture ("state-full.json"));
    settle();

    EXPECT_EQ (log.countAtLeast (warn), 0) << log.dump();

    const auto taps = processor->getDelayLineList().toFlat();
    ASSERT_EQ (taps->delayLines.size(), 3u);
    EXPECT_DOUBLE_EQ (taps->delayLines[0]->position, 0.125);
    EXPECT_DOUBLE_EQ (taps->delayLines[1]->position, 0.6);
    EXPECT_DOUBLE_EQ (taps->delayLines[2]->position, 1.75);

    EXPECT_NEAR (savedOffset (*taps->delayLines[0], PT::Volume), -0.25f, 1.0e-4f);
    EXPECT_NEAR (savedOffset (*taps->delayLines[0], PT::Pan), 0.25f, 1.0e-4f);
    EXPECT_NEAR (savedOffset (*taps->delayLines[2], PT::Pitch), 0.25f, 1.0e-4f);
    // A negative offset is stored as a positive magnitude plus a flag. The range is applied to the
    // magnitude and the sign afterwards, hence the minus in front of normalised() and not inside
    // it.
    EXPECT_NEAR (savedOffset (*taps->delayLines[2], PT::LowPass), -normalised (PT::LowPass, 632.5f), 1.0e-4f);

    // The kinds listed are the ones the fixture changes on this tap. All others must equal those
    // of a new tap, so a record that landed on the wrong tap or kind shows up here.
    expectResetOffsets (*processor, *taps->delayLines[0], { PT::Volume, PT::Pan });
    expectResetOffsets (*processor, *taps->delayLines[1]);
    expectResetOffsets (*processor, *taps->delayLines[2], { PT::Pitch, PT::LowPass });

    struct Expected
    {
        PT type;
        float value;
    };

    // The tolerance is in each parameter's own unit: -6.0 accepts anything from -6.05 to -5.95.
    for (const auto& e : { Expected { PT::Volume, -6.0f }, { PT::Pan, 25.0f }, { PT::HiPass, 120.0f }, { PT::LowPass, 8000.0f }, { PT::Pitch, 3.5f }, { PT::PitchEnabled, 1.0f }, { PT::VolumeEnabled, 0.0f }, { PT::Center, 40.0f } })
    {
        EXPECT_NEAR (realValue (*processor, e.type), e.value, 0.05f) << getParameterId (e.type);
    }

    for (const auto kind : { PT::LFE, PT::FrontRear, PT::TopBottom, PT::PanEnabled, PT::HiPassLowPassEnabled })
        EXPECT_FLOAT_EQ (parameter (*processor, kind).getValue(), parameter (*processor, kind).getDefaultValue()) << getParameterId (kind);

    // The preset's own dry/wet field wins over a DryWet record.
    EXPECT_FLOAT_EQ (realValue (*processor, PT::DryWet), 30.0f);

    const auto timeline = processor->getTimelineSettings();
    EXPECT_EQ (timeline.numBars, 8);
    EXPECT_DOUBLE_EQ (timeline.zoom, 2.5);
    EXPECT_DOUBLE_EQ (timeline.scrollX, 1.5);
    EXPECT_DOUBLE_EQ (timeline.scrollY, 2.0);

    const auto grid = processor->getGridSettings();
    EXPECT_EQ (grid.division, 16);
    EXPECT_EQ (grid.noteType, flat::NoteType::Triplet);

    EXPECT_TRUE (static_cast<bool> (processor->getViewSettings().snapToGrid.getValue()));
    EXPECT_FALSE (static_cast<bool> (processor->getViewSettings().settingsMenuOpen.getValue()));
    EXPECT_DOUBLE_EQ (processor->getManualBpm(), 96.5);
    EXPECT_FALSE (processor->isHostSyncEnabled());
    EXPECT_TRUE (processor->isTooltipsEnabled());

    const auto preferred = processor->getPluginChannelConfiguration().getPreferredChannelConfiguration();
    EXPECT_EQ (preferred.input, juce::AudioChannelSet::mono());
    EXPECT_EQ (preferred.output, juce::AudioChannelSet::stereo());
}

TEST (StateFormat, SavedStateDecodesToTheExpectedJson)
{
    auto processor = makeSettledProcessor();
    restore (*processor, flatcBinaryFromFixture ("state-full.json"));
    settle();

    const auto actual = flatcJsonFromBinary (save (*processor));
    const auto expected = readJsonFixture ("state-full.saved.json");
    // A missing or malformed fixture parses to a void var. Two void values compare as equal, so
    // without this check the test could pass with nothing on either side.
    ASSERT_TRUE (expected.isObject());

    const auto difference = describeJsonDifference (actual, expected);
    EXPECT_TRUE (difference.isEmpty()) << difference << "\n"
                                       << juce::JSON::toString (actual);
}

// FlatBuffers leaves out a scalar that equals its schema default, and the reader fills it in. The
// test checks both halves: the field is absent from the bytes, and a restore still arrives at the
// value.
TEST (StateFormat, DefaultValuedFieldsAreLeftOut)
{
    auto processor = makeSettledProcessor();
    // The live default is 50, while 0 is the value the schema leaves out, so the parameter has to
    // be moved for the field to vanish.
    parameter (*processor, PT::DryWet).setValueNotifyingHost (0.0f);
    parameter (*processor, PT::Volume).setValueNotifyingHost (normalised (PT::Volume, -3.0f));

    const auto bytes = save (*processor);
    // The accessors read in place: root, preset and volume all point into bytes, which must stay
    // alive and unchanged while they are used.
    const auto* root = flat::GetPluginState (bytes.data());
    const auto* preset = root->preset();
    ASSERT_NE (preset, nullptr);

    EXPECT_FALSE (hasField (preset, flat::Preset::VT_DRYWET));

    // Relies on Volume being the first record, since its type equals the schema default and is
    // dropped. The second record has another type, so its field is present. The -3.0 sits in value
    // itself, which leaves negative at its default.
    const auto* volume = preset->parameterValues()->Get (0);
    EXPECT_FALSE (hasField (volume, flat::ParameterValue::VT_TYPE));
    EXPECT_FALSE (hasField (volume, flat::ParameterValue::VT_NEGATIVE));
    EXPECT_TRUE (hasField (preset->parameterValues()->Get (1), flat::ParameterValue::VT_TYPE));

    // Auto on both sides: the strings are not written at all.
    EXPECT_EQ (root->channelConfiguration()->input(), nullptr);
    EXPECT_EQ (root->channelConfiguration()->output(), nullptr);

    auto fresh = std::make_unique<MainPluginProcessor>();
    restore (*fresh, bytes);
    settle();
    // A restore that skipped the absent field would leave the default of 50 here.
    EXPECT_FLOAT_EQ (realValue (*fresh, PT::DryWet), 0.0f);
    EXPECT_NEAR (realValue (*fresh, PT::Volume), -3.0f, 0.01f);
}

TEST (StateFormat, DefaultStateRoundTripsIntoAFreshInstance)
{
    auto original = makeSettledProcessor();
    const auto saved = save (*original);

    // Built without settling, so the default taps are still waiting when the restore comes in.
    auto fresh = std::make_unique<MainPluginProcessor>();
    restore (*fresh, saved);
    settle();

    expectDefaultState (*fresh);

    const auto difference = describeJsonDifference (flatcJsonFromBinary (save (*fresh)), flatcJsonFromBinary (saved));
    EXPECT_TRUE (difference.isEmpty()) << difference;
}

TEST (StateFormat, RestoreBeforeTheFirstMessageKeepsTheDeferredDefaultAway)
{
    // Both counts differ from the four default taps, so a default that ran late would be noticed.
    // Zero also shows that an empty list counts as a restored one, not as a missing one.
    for (const std::size_t numTaps : { 0u, 2u })
    {
        SCOPED_TRACE (numTaps);
        auto state = makeCompleteState();
        state->preset->delayLineList->delayLines.resize (numTaps);

        auto fresh = std::make_unique<MainPluginProcessor>();
        restore (*fresh, pack (*state));
        settle();

        EXPECT_EQ (fresh->getDelayLineList().getNumDelayLines(), static_cast<int> (numTaps));
    }
}

TEST (StateFormat, EmptyBlockLeavesTheDeferredDefault)
{
    const auto bytes = pack (*makeCompleteState());

    auto fresh = std::make_unique<MainPluginProcessor>();
    // The pointer leads to a valid state and only the size says there is nothing to read. Were the
    // size ignored, snapToGrid would turn false and the default check would fail.
    fresh->setStateInformation (bytes.data(), 0);
    settle();

    expectDefaultState (*fresh);
}

TEST (StateFormat, SettingsMenuValueIsSavedButNotRestored)
{
    auto original = makeSettledProcessor();
    original->getViewSettings().settingsMenuOpen = true;
    const auto saved = save (*original);

    // Shows the flag is in the bytes, so the false further down is the work of the restore and not
    // of the save.
    EXPECT_TRUE (unpack (saved)->userSettings->settingsMenuOpen);

    auto fresh = makeSettledProcessor();
    restore (*fresh, saved);
    settle();
    EXPECT_FALSE (static_cast<bool> (fresh->getViewSettings().settingsMenuOpen.getValue()));
}

TEST (StateFormat, StateAtAnUnalignedAddressRestores)
{
    const auto bytes = pack (*makeCompleteState());
    // The spare bytes leave room for the largest shift, 4.
    std::vector<std::uint8_t> storage (bytes.size() + 8);

    // Starting from an aligned allocation, 1 misaligns every field wider than a byte, 2 those of
    // four bytes and more, and 4 only the eight-byte ones such as the tap positions.
    for (const std::size_t shift : { 1u, 2u, 4u })
    {
        SCOPED_TRACE (shift);
        std::copy (bytes.begin(), bytes.end(), storage.begin() + static_cast<std::ptrdiff_t> (shift));

        auto processor = makeSettledProcessor();
        testing_support::CapturedLog log;
        // Called directly, because restore() takes a whole vector and so could not pass a shifted
        // start.
        processor->setStateInformation (storage.data() + shift, static_cast<int> (bytes.size()));
        settle();

        EXPECT_EQ (log.countAtLeast (warn), 0) << log.dump();
        EXPECT_EQ (tapPositions (*processor), (std::vector<double> { 0.3, 1.2 }));
    }
}
