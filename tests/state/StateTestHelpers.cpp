/*
 * Moves processor states between bytes, JSON and the generated object types, and checks what a
 * restore left behind. save() and restore() go through the processor's own state calls, whereas
 * pack(), unpack() and the flatc conversions work without a processor, so a test can write or read
 * a state independently of the code it checks. The flatc conversions pass their data through
 * temporary files and delete them afterwards. Live taps are read as flat copies, in which stored
 * offsets are turned into signed normalised values before they are compared.
 */
#include "StateTestHelpers.h"

#include <dsp/SlicedTask.h>

#include <model/ParameterTypes.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>

namespace state_testing
{
namespace
{
juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ormelt-state-tests");
    // Has no effect when the folder already exists, so every conversion can ask for it.
    folder.createDirectory();
    return folder;
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this function;
// the caller goes on, and a missing output file then reads as empty.
void runFlatc (const juce::StringArray& arguments)
{
    juce::StringArray command { ORMELT_FLATC, "--no-warnings" };
    command.addArray (arguments);

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (command, juce::ChildProcess::wantStdErr)) << command.joinIntoString (" ");
    // Reads until the stream closes, and only then waits. The other way round, a child with much
    // to say could fill the pipe and block while this side waits for it to exit.
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (30000));
    ASSERT_EQ (process.getExitCode(), 0u) << output;
}

Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    // Copied, since block and its memory go away on return. A file that could not be loaded gives
    // an empty result.
    return Bytes (data, data + block.getSize());
}
} // namespace

Bytes save (MainPluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// On return the parameters are set, but the taps may still be queued. Call settle() before reading
// them, unless the queued stage is what the test is about.
void restore (MainPluginProcessor& processor, const Bytes& bytes)
{
    processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
}

void settle()
{
    // Restores and parameters post to the message thread; what they run posts once more (the
    // latency a restored tap reports). A restore's taps and a re-prepare arrive a slice at a
    // time, however long that takes on a loaded machine.
    ASSERT_TRUE (testing_support::deliverPostedMessages (2));
    // The count is static and so spans all processors alive at the time, not only the one a test
    // has just restored.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([] { return SlicedTask::getNumRunning() == 0; }, 20000));
    // The last slices may themselves have posted messages, which this second round delivers.
    ASSERT_TRUE (testing_support::deliverPostedMessages (2));
}

// Afterwards no default taps are waiting. A test that needs them still pending has to construct
// the processor itself and skip this.
std::unique_ptr<MainPluginProcessor> makeSettledProcessor()
{
    auto processor = std::make_unique<MainPluginProcessor>();
    settle();
    return processor;
}

Bytes flatcBinaryFromJson (const juce::String& json)
{
    const auto folder = scratchFolder();
    // Picks a name not yet in use, so leftovers of an interrupted run are not overwritten.
    const auto source = folder.getNonexistentChildFile ("state", ".json");
    source.replaceWithText (json);
    // The schema comes before the data, because flatc needs it to make sense of the JSON. The
    // output takes the source's base name: state.json becomes state.bin, which is how the path
    // below is found.
    runFlatc ({ "-b", "-o", folder.getFullPathName(), ORMELT_SCHEMA_FILE, source.getFullPathName() });
    const auto binary = folder.getChildFile (source.getFileNameWithoutExtension() + ".bin");
    // Must happen before the files are deleted.
    auto bytes = readBytes (binary);
    source.deleteFile();
    binary.deleteFile();
    return bytes;
}

Bytes flatcBinaryFromFixture (const juce::String& fixtureName)
{
    return flatcBinaryFromJson (juce::File (ORMELT_TEST_FIXTURES_DIR).getChildFile (fixtureName).loadFileAsString());
}

juce::var flatcJsonFromBinary (const Bytes& bytes)
{
    const auto folder = scratchFolder();
    const auto binary = folder.getNonexistentChildFile ("saved", ".bin");
    binary.replaceWithData (bytes.data(), bytes.size());
    // Files after the double dash are binaries to decode. The raw option accepts a buffer without
    // a file identifier, and strict JSON puts quotes around field names, which the JUCE parser
    // needs.
    runFlatc ({ "--json", "--strict-json", "--raw-binary", "-o", folder.getFullPathName(), ORMELT_SCHEMA_FILE, "--", binary.getFullPathName() });
    const auto json = folder.getChildFile (binary.getFileNameWithoutExtension() + ".json");
    // Text that does not parse gives a void var, which the comparison then reports as a mismatch
    // with an expected object.
    auto parsed = juce::JSON::parse (json.loadFileAsString());
    binary.deleteFile();
    json.deleteFile();
    return parsed;
}

juce::var readJsonFixture (const juce::String& fixtureName)
{
    return juce::JSON::parse (juce::File (ORMELT_TEST_FIXTURES_DIR).getChildFile (fixtureName).loadFileAsString());
}

// Walks both trees together and stops at the first difference. The type of the expected value
// decides how a pair is compared, and path grows on the way down, so a message can begin with
// something like $.preset.dryWet.
juce::String describeJsonDifference (const juce::var& actual, const juce::var& expected, const juce::String& path)
{
    if (auto* expectedObject = expected.getDynamicObject())
    {
        auto* actualObject = actual.getDynamicObject();

        if (actualObject == nullptr)
            return path + ": expected an object, got " + juce::JSON::toString (actual, true);

        // The loop after this one visits expected fields only, so a field that exists just in
        // actual has to be caught here.
        for (const auto& property : actualObject->getProperties())
            if (! expectedObject->hasProperty (property.name))
                return path + "." + property.name.toString() + ": unexpected field";

        for (const auto& property : expectedObject->getProperties())
        {
            if (! actualObject->hasProperty (property.name))
                return path + "." + property.name.toString() + ": missing field";

            const auto difference = describeJsonDifference (actualObject->getProperty (property.name), property.value, path + "." + property.name.toString());

            if (difference.isNotEmpty())
                return difference;
        }

        return {};
    }

    if (const auto* expectedArray = expected.getArray())
    {
        const auto* actualArray = actual.getArray();

        // Comparing the sizes first keeps the index below within both arrays.
        if (actualArray == nullptr || actualArray->size() != expectedArray->size())
            return path + ": expected an array of " + juce::String (expectedArray->size()) + ", got " + juce::JSON::toString (actual, true);

        for (int i = 0; i < expectedArray->size(); ++i)
        {
            const auto difference = describeJsonDifference (actualArray->getReference (i), expectedArray->getReference (i), path + "[" + juce::String (i) + "]");

            if (difference.isNotEmpty())
                return difference;
        }

        return {};
    }

    // Integers and doubles are handled together, as 30 and 30.0 parse to different types but mean
    // the same. Booleans are left to the last comparison.
    if (expected.isDouble() || expected.isInt() || expected.isInt64())
    {
        // A var converts to double from other types too, so without this check true could pass for
        // 1.
        if (! (actual.isDouble() || actual.isInt() || actual.isInt64()))
            return path + ": expected a number, got " + actual.toString();

        const auto a = static_cast<double> (actual);
        const auto e = static_cast<double> (expected);

        // The tolerance is relative above 1 and absolute below: an expected 8000 allows 0.8 either
        // way, an expected 0.25 allows 0.0001.
        if (std::abs (a - e) > 1.0e-4 * std::max (1.0, std::abs (e)))
            return path + ": expected " + juce::String (e, 6) + ", got " + juce::String (a, 6);

        return {};
    }

    // Strings, booleans and void values end up here. Comparing vars converts between types, so
    // true would equal 1; the second test keeps them apart.
    if (actual != expected || actual.isBool() != expected.isBool())
        return path + ": expected " + juce::JSON::toString (expected, true) + ", got " + juce::JSON::toString (actual, true);

    return {};
}

Bytes pack (const flat::PluginStateT& state)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish (flat::PluginState::Pack (builder, &state));
    // Copied because the builder owns the buffer and frees it on return.
    return Bytes (builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

std::unique_ptr<flat::PluginStateT> unpack (const Bytes& bytes)
{
    // Unpacking follows the offsets in the buffer without checking them, so the verifier has to
    // run first. A rejected buffer gives null.
    flatbuffers::Verifier verifier (bytes.data(), bytes.size());

    if (! flat::VerifyPluginStateBuffer (verifier))
        return nullptr;

    return flat::UnPackPluginState (bytes.data());
}

// The flag is not derived from value: -50 with negative left off is stored as exactly that. Global
// parameters carry their sign in value, while a tap's offset can use the flag.
std::unique_ptr<flat::ParameterValueT> record (flat::ParameterType type, float value, bool negative)
{
    auto r = std::make_unique<flat::ParameterValueT>();
    r->type = type;
    r->value = value;
    r->negative = negative;
    return r;
}

std::unique_ptr<flat::DelayLineT> tapRecord (double position)
{
    auto tap = std::make_unique<flat::DelayLineT>();
    tap->position = position;
    return tap;
}

// Child tables start as null pointers and are left out when packed, so each is created here before
// it is filled. The ordering tests repeat these numbers as literals, among them 133, 32, 12 and
// -12; change both together.
std::unique_ptr<flat::PluginStateT> makeCompleteState()
{
    using PT = flat::ParameterType;

    auto state = std::make_unique<flat::PluginStateT>();

    state->preset = std::make_unique<flat::PresetT>();
    auto& preset = *state->preset;
    preset.delayLineList = std::make_unique<flat::DelayLineListT>();
    preset.delayLineList->delayLines.push_back (tapRecord (0.3));
    preset.delayLineList->delayLines.push_back (tapRecord (1.2));
    // Only the tap at 1.2 gets a record. The one at 0.3 has none, so both forms are covered.
    preset.delayLineList->delayLines.back()->parameterValues.push_back (record (PT::Pan, -50.0f));
    preset.parameterValues.push_back (record (PT::Volume, -12.0f));
    preset.parameterValues.push_back (record (PT::Pitch, 5.0f));
    // Dry/wet has a field of its own in the preset and needs no record.
    preset.dryWet = 70.0f;
    preset.timelineSettings = std::make_unique<flat::TimelineSettingsT>();
    preset.timelineSettings->numBars = 12;
    preset.timelineSettings->zoom = 3.0;
    preset.timelineSettings->scrollX = 2.0;
    preset.timelineSettings->scrollY = 1.0;

    state->userSettings = std::make_unique<flat::UserSettingsT>();
    state->userSettings->snapToGrid = false;
    state->userSettings->hostSyncEnabled = false;
    state->userSettings->manualBpm = 133.0;
    state->userSettings->tooltipsEnabled = true;

    state->gridSettings = std::make_unique<flat::GridSettingsT>();
    state->gridSettings->division = 32;
    state->gridSettings->noteType = flat::NoteType::Dotted;

    state->channelConfiguration = std::make_unique<flat::ChannelConfigurationT>();
    // Speaker abbreviations as JUCE writes them: C is mono, L R is stereo.
    state->channelConfiguration->input = "C";
    state->channelConfiguration->output = "L R";
    return state;
}

TypedParameter& parameter (MainPluginProcessor& processor, flat::ParameterType type)
{
    auto* found = findParameterOfType (processor.getParameters(), type);

    // The function returns a reference, so it has no null to give back. GoogleTest reports the
    // exception as a failure of the running test.
    if (found == nullptr)
        throw std::runtime_error ("no parameter of kind " + getParameterId (type).toStdString());

    return *found;
}

float realValue (MainPluginProcessor& processor, flat::ParameterType type)
{
    return parameter (processor, type).getRealValue();
}

// Lists what is live now; taps of a restore that is still queued do not appear.
std::vector<double> tapPositions (MainPluginProcessor& processor)
{
    std::vector<double> positions;
    const auto taps = processor.getDelayLineList().toFlat();

    for (const auto& tap : taps->delayLines)
        positions.push_back (tap->position);

    return positions;
}

std::vector<double> defaultTapPositions()
{
    // Written out and not read from the processor, so a change to the default taps makes the tests
    // fail.
    return { 0.25, 0.5, 0.75, 1.0 };
}

float savedOffset (const flat::DelayLineT& tap, flat::ParameterType type)
{
    for (const auto& r : tap.parameterValues)
    {
        if (r->type != type)
            continue;

        // The range is applied to the stored magnitude and the sign put on afterwards. A LowPass
        // record of 632.5 with the flag set gives minus its normalised position, a value the range
        // alone could not produce.
        const auto magnitude = getParameterRange (type).convertTo0to1 (r->value);
        return r->negative ? -magnitude : magnitude;
    }

    return 0.0f;
}

void expectResetOffsets (MainPluginProcessor& processor, const flat::DelayLineT& tap, const std::vector<flat::ParameterType>& except)
{
    // The reference is a new tap built on the same parameters, so no expected offsets are written
    // down here.
    const auto fresh = DelayLine (processor.getParameters()).toFlat();
    // savedOffset() returns 0 for a missing record, which could pass for a real offset of 0.
    // Requiring equal counts guards against records that were dropped or added.
    ASSERT_EQ (tap.parameterValues.size(), fresh->parameterValues.size());

    for (const auto& r : fresh->parameterValues)
    {
        if (std::find (except.begin(), except.end(), r->type) != except.end())
            continue;

        EXPECT_NEAR (savedOffset (tap, r->type), savedOffset (*fresh, r->type), 1.0e-5f) << getParameterId (r->type);
    }
}

// Checks limits and not particular values, so it suits a test that cannot predict what a restore
// made of its input.
void expectUsableState (MainPluginProcessor& processor)
{
    const auto taps = processor.getDelayLineList().toFlat();
    EXPECT_LE (taps->delayLines.size(), 1024u);

    for (const auto& tap : taps->delayLines)
    {
        EXPECT_TRUE (std::isfinite (tap->position));

        for (const auto& r : tap->parameterValues)
            EXPECT_TRUE (std::isfinite (r->value));
    }

    processor.forEachTypedParameter ([] (TypedParameter& p) {
        EXPECT_TRUE (std::isfinite (p.getRealValue())) << getParameterId (p.getType());
    });

    const auto bpm = processor.getManualBpm();
    EXPECT_TRUE (std::isfinite (bpm) && bpm > 0.0) << bpm;

    const auto grid = processor.getGridSettings();
    // The division has to be one of the listed steps; a number that merely lies between two of
    // them fails.
    EXPECT_NE (std::find (PluginContext::divisionSteps.begin(), PluginContext::divisionSteps.end(), grid.division), PluginContext::divisionSteps.end()) << grid.division;
    // An enum taken from a buffer can hold a number that has no enumerator, so it is checked as an
    // integer.
    EXPECT_GE (static_cast<int> (grid.noteType), 0);
    EXPECT_LE (static_cast<int> (grid.noteType), 2);

    const auto timeline = processor.getTimelineSettings();
    EXPECT_TRUE (std::isfinite (timeline.zoom) && timeline.zoom >= 0.3 && timeline.zoom <= 10.0) << timeline.zoom;
    EXPECT_TRUE (std::isfinite (timeline.scrollX) && timeline.scrollX >= 0.0) << timeline.scrollX;
    // Unlike scrollX, this may be negative and only has to be finite.
    EXPECT_TRUE (std::isfinite (timeline.scrollY)) << timeline.scrollY;
    EXPECT_GE (timeline.numBars, 1);
    EXPECT_LE (timeline.numBars, 100);
}

void expectDefaultState (MainPluginProcessor& processor)
{
    // Compares exactly, in order and in number, so a fifth tap fails as surely as a moved one.
    EXPECT_EQ (tapPositions (processor), defaultTapPositions());

    const auto taps = processor.getDelayLineList().toFlat();

    for (const auto& tap : taps->delayLines)
        expectResetOffsets (processor, *tap);

    EXPECT_TRUE (static_cast<bool> (processor.getViewSettings().snapToGrid.getValue()));

    processor.forEachTypedParameter ([] (TypedParameter& p) {
        EXPECT_FLOAT_EQ (p.getValue(), p.getDefaultValue()) << getParameterId (p.getType());
    });

    // The loop above measures parameters against their own defaults and would still pass if a
    // default changed. This pins dry/wet to 50.
    EXPECT_FLOAT_EQ (realValue (processor, flat::ParameterType::DryWet), 50.0f);
}
} // namespace state_testing
