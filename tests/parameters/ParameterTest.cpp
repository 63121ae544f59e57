/*
 * Checks the parameter kinds at two levels: free functions that map a kind to its strings, range
 * and channel support, and parameter objects that convert between normalised values from 0 to 1,
 * real values, text and saved records. The table-driven tests build a new parameter for each row,
 * so no row depends on the one before. In the callback tests the order of calls matters: a change
 * made on another thread reaches the callback when the test delivers the posted messages, while
 * one made on the message thread arrives at once.
 */
#include <model/MainParameter.h>
#include <model/ParameterTypes.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <thread>

using PT = flat::ParameterType;

namespace
{
TypedParameter makeParameter (PT type, float defaultValue = 0.0f)
{
    return TypedParameter (type, getParameterRange (type), defaultValue, false, 1);
}

// Expected values built with this go through the same range as the code under test, so they prove
// consistency, not the range itself. The range test pins the actual midpoints and limits.
float normalised (PT type, float realValue)
{
    return getParameterRange (type).convertTo0to1 (realValue);
}
} // namespace

TEST (ParameterTypes, IdsAndNamesOfEveryKind)
{
    struct Row
    {
        PT type;
        const char* id;
        const char* name;
        const char* displayName;
    };

    // The name and the display name differ for the kinds whose name starts with "Global", which
    // the display name drops. A new kind is covered here only once it has its own row.
    const Row rows[] {
        { PT::Volume, "Volume", "Global Volume", "Volume" },
        { PT::VolumeEnabled, "VolumeEnabled", "Volume Enabled", "Volume Enabled" },
        { PT::Pan, "Pan", "Global Pan", "Pan" },
        { PT::PanEnabled, "PanEnabled", "Pan Enabled", "Pan Enabled" },
        { PT::HiPass, "HiPass", "Global Hi-Pass", "Hi-Pass" },
        { PT::LowPass, "LowPass", "Global Low-Pass", "Low-Pass" },
        { PT::HiPassLowPassEnabled, "HiPassLowPassEnabled", "Hi-Pass/Low-Pass Enabled", "Hi-Pass/Low-Pass Enabled" },
        { PT::DryWet, "DryWet", "Dry-Wet", "Dry-Wet" },
        { PT::Center, "Center", "Global Center", "Center" },
        { PT::LFE, "LFE", "Global LFE", "LFE" },
        { PT::FrontRear, "FrontRear", "Global FrontRear", "FrontRear" },
        { PT::TopBottom, "TopBottom", "Global TopBottom", "TopBottom" },
        { PT::Pitch, "Pitch", "Global Pitch", "Pitch" },
        { PT::PitchEnabled, "PitchEnabled", "Pitch Enabled", "Pitch Enabled" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        EXPECT_EQ (getParameterId (row.type), row.id);
        EXPECT_EQ (getParameterName (row.type), row.name);
        EXPECT_EQ (getParameterDisplayName (row.type), row.displayName);
    }
}

TEST (ParameterTypes, UnknownKindFallsBack)
{
    // The table above holds fourteen kinds, and 14 stands for a value outside them. Each lookup
    // has to return its fallback instead of failing.
    const auto kind = static_cast<PT> (14);
    EXPECT_EQ (getParameterId (kind), "");
    EXPECT_EQ (getParameterName (kind), "n/a");
    EXPECT_EQ (getParameterDisplayName (kind), "n/a");

    const auto range = getParameterRange (kind);
    EXPECT_EQ (range.start, -1.0f);
    EXPECT_EQ (range.end, 1.0f);
    EXPECT_EQ (range.interval, 0.0f);
    // With an interval of 0 there is no step to derive the decimals from, so the count falls back
    // to 7.
    EXPECT_EQ (getParameterDecimals (range), 7);

    const auto p = makeParameter (kind);
    EXPECT_EQ (p.getText (0.3f, 0), "");
    // The text is not parsed for an unknown kind: 0.5 in the range -1 to 1 would otherwise
    // normalise to 0.75.
    EXPECT_EQ (p.getValueForText ("0.5"), 0.0f);

    const kdsp::ChannelConfiguration monoTo714 { juce::AudioChannelSet::mono(), juce::AudioChannelSet::create7point1point4() };
    EXPECT_FALSE (isParameterTypeSupported (kind, monoTo714));
}

TEST (ParameterTypes, RangesAndSkewsPutTheirMidpoints)
{
    // 0 dB and 1000 Hz sit in the middle of their normalised ranges.
    EXPECT_NEAR (getParameterRange (PT::Volume).convertFrom0to1 (0.5f), 0.0f, 0.01f);
    // The skew is log (0.5) / log (p), where p is the midpoint's share of the span. 3.2222712
    // gives p = 0.806, which is where 0 lies between -100 and 24 (100 / 124).
    EXPECT_NEAR (getParameterRange (PT::LFE).skew, 3.2222712f, 1e-6f);
    EXPECT_NEAR (getParameterRange (PT::HiPass).convertFrom0to1 (0.5f), 1000.0f, 0.1f);
    EXPECT_EQ (getParameterRange (PT::Pitch).start, -12.0f);
    EXPECT_EQ (getParameterRange (PT::Pan).end, 100.0f);

    EXPECT_EQ (getParameterDecimals (getParameterRange (PT::Volume)), 2);
    EXPECT_EQ (getParameterDecimals (getParameterRange (PT::HiPass)), 1);
    EXPECT_EQ (getParameterDecimals (getParameterRange (PT::Pan)), 0);
}

TEST (TypedParameter, TextsFromValues)
{
    struct Row
    {
        PT type;
        float normalisedValue;
        int maximumLength;
        const char* text;
    };

    // A maximum length of 0 means no limit. A limit cuts plain numbers from the right, so 1000.0
    // becomes "100" at three characters, but it leaves the volume text whole with its unit.
    // Switches read "On" from 0.5 upwards.
    const Row rows[] {
        { PT::Volume, 0.0f, 0, "-inf dB" },
        { PT::Volume, 1.0f, 0, "+24.00 dB" },
        { PT::Volume, normalised (PT::Volume, 0.0f), 0, "+0.00 dB" },
        { PT::Volume, 1.0f, 3, "+24.00 dB" },
        { PT::HiPass, 0.0f, 0, "20.0" },
        { PT::HiPass, normalised (PT::HiPass, 1000.0f), 3, "100" },
        { PT::Pitch, 1.0f, 0, "12.00" },
        { PT::Pan, 0.5f, 0, "0" },
        { PT::Center, 0.5f, 3, "50" },
        { PT::PanEnabled, 0.5f, 0, "On" },
        { PT::PanEnabled, 0.49f, 0, "Off" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (getParameterId (row.type) + " " + juce::String (row.normalisedValue));
        EXPECT_EQ (makeParameter (row.type).getText (row.normalisedValue, row.maximumLength), row.text);
    }
}

TEST (TypedParameter, ValuesFromTexts)
{
    struct Row
    {
        PT type;
        const char* text;
        float normalisedValue;
    };

    // Numbers outside the range are clamped, as "2" and "-200" show. Text without a finite number
    // ends at a real 0, which is also the default here: that is 0.5 for Pan and Pitch, whose
    // ranges are centred on 0, but 0.0 for Center. Words for switches ignore case but not a
    // leading space.
    const Row rows[] {
        { PT::PanEnabled, "YES", 1.0f },
        { PT::PanEnabled, "Off", 0.0f },
        { PT::PanEnabled, "true", 1.0f },
        { PT::PanEnabled, "2", 1.0f },
        { PT::PanEnabled, " on", 0.0f },
        { PT::Volume, "-6 dB", normalised (PT::Volume, -6.0f) },
        { PT::Volume, "-200", 0.0f },
        { PT::Center, "hello", 0.0f },
        { PT::Pan, "nan", 0.5f },
        { PT::Pan, "inf", 0.5f },
        { PT::Pitch, "-inf", 0.5f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto value = makeParameter (row.type).getValueForText (row.text);
        EXPECT_TRUE (std::isfinite (value));
        EXPECT_NEAR (value, row.normalisedValue, 1e-6f);
    }
}

TEST (TypedParameter, SetValueSnapsAndRejectsNonFinite)
{
    auto hiPass = makeParameter (PT::HiPass);
    hiPass.setValue (0.5f);
    EXPECT_NEAR (hiPass.getRealValue(), 1000.0f, 0.1f);
    // Rounding to a tenth must change nothing, which proves that the stored value lies on the 0.1
    // Hz grid. An unsnapped 1000.04 would pass the check above but fail here.
    EXPECT_FLOAT_EQ (hiPass.getRealValue(), std::round (hiPass.getRealValue() * 10.0f) / 10.0f);

    // A NaN or an infinity must leave the previous value in place, so the 1000 Hz set above is
    // still expected.
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        hiPass.setValue (bad);
        EXPECT_NEAR (hiPass.getRealValue(), 1000.0f, 0.1f);
    }

    // A finite value beyond 1 is clamped instead of rejected, and lands on the top of the range.
    hiPass.setValue (2.0f);
    EXPECT_FLOAT_EQ (hiPass.getRealValue(), 20000.0f);
}

TEST (TypedParameter, DefaultsStatesAndSteps)
{
    // The high-pass default lies below its range and normalises to the range start.
    auto hiPass = makeParameter (PT::HiPass, 0.0f);
    EXPECT_EQ (hiPass.getDefaultValue(), 0.0f);
    // The constructor keeps the default as given, even below the 20 Hz minimum. The reset takes
    // the normalised route, which lifts it to 20.
    EXPECT_EQ (hiPass.getRealValue(), 0.0f);
    hiPass.resetToDefault();
    EXPECT_EQ (hiPass.getRealValue(), 20.0f);

    auto pitchEnabled = makeParameter (PT::PitchEnabled);
    EXPECT_TRUE (pitchEnabled.isBoolean());
    EXPECT_TRUE (pitchEnabled.isDiscrete());
    EXPECT_EQ (pitchEnabled.getNumSteps(), 2);
    EXPECT_FALSE (hiPass.isBoolean());

    auto record = std::make_unique<flat::ParameterValueT>();
    record->type = PT::PitchEnabled;
    record->value = 1.0f;
    EXPECT_TRUE (pitchEnabled.applyState (record));
    EXPECT_TRUE (pitchEnabled.getBoolValue());
    // The result tells whether the record's kind matches the parameter. A record of another kind,
    // or none at all, is refused.
    EXPECT_FALSE (hiPass.applyState (record));
    EXPECT_FALSE (hiPass.applyState (nullptr));

    record->type = PT::HiPass;
    record->value = std::numeric_limits<float>::quiet_NaN();
    // Starting from a finite 1000 Hz makes the next check meaningful. The matching kind still
    // returns true for a NaN, so true does not mean that the record's value was stored as it
    // stands.
    hiPass.setValue (0.5f);
    EXPECT_TRUE (hiPass.applyState (record));
    EXPECT_TRUE (std::isfinite (hiPass.getRealValue()));

    const auto saved = pitchEnabled.toState();
    EXPECT_EQ (saved->type, PT::PitchEnabled);
    EXPECT_EQ (saved->value, 1.0f);
    EXPECT_FALSE (saved->negative);
}

TEST (ParameterTypes, SupportByChannelConfiguration)
{
    using Set = juce::AudioChannelSet;
    const kdsp::ChannelConfiguration pass51 { Set::create5point1(), Set::create5point1() };
    const kdsp::ChannelConfiguration monoTo714 { Set::mono(), Set::create7point1point4() };
    const kdsp::ChannelConfiguration stereo { Set::stereo(), Set::stereo() };
    const kdsp::ChannelConfiguration monoToStereo { Set::mono(), Set::stereo() };
    const kdsp::ChannelConfiguration monoToMono { Set::mono(), Set::mono() };

    // The positional kinds need a mono source spread over the speakers, and are refused when 5.1
    // simply passes through to 5.1.
    for (auto kind : { PT::Center, PT::LFE, PT::FrontRear, PT::TopBottom, PT::Pan })
    {
        EXPECT_FALSE (isParameterTypeSupported (kind, pass51));
        EXPECT_TRUE (isParameterTypeSupported (kind, monoTo714));
    }

    EXPECT_TRUE (isParameterTypeSupported (PT::Pan, stereo));
    EXPECT_FALSE (isParameterTypeSupported (PT::Center, stereo));
    EXPECT_TRUE (isParameterTypeSupported (PT::Pan, monoToStereo));
    EXPECT_FALSE (isParameterTypeSupported (PT::Pan, monoToMono));
    EXPECT_TRUE (isParameterTypeSupported (PT::Volume, pass51));
    // Top to bottom needs height speakers in the output: 5.1 has none, while 7.1.2 has two.
    EXPECT_FALSE (isParameterTypeSupported (PT::TopBottom, { Set::stereo(), Set::create5point1() }));
    EXPECT_TRUE (isParameterTypeSupported (PT::TopBottom, { Set::stereo(), Set::create7point1point2() }));
}

TEST (MainParameter, DeliversOnceAfterConstructionAndSynchronouslyOnTheMessageThread)
{
    // The callback holds a reference to this vector, so it is declared before the parameter and
    // outlives it.
    std::vector<float> delivered;
    MainParameter p (PT::Pan, getParameterRange (PT::Pan), 0.0f, true, 1, [&] (const MainParameter& m) { delivered.push_back (m.getRealValue()); });

    EXPECT_TRUE (delivered.empty());
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_TRUE (p.isInverted());

    // No messages are delivered between this call and the check, so the second callback must have
    // run inside setValue.
    p.setValue (1.0f);
    ASSERT_EQ (delivered.size(), 2u);
    EXPECT_EQ (delivered.back(), 100.0f);
}

TEST (MainParameter, CollapsesOffThreadChangesIntoOneCallbackWithTheLatestValue)
{
    std::vector<float> delivered;
    MainParameter p (PT::Pan, getParameterRange (PT::Pan), 0.0f, false, 1, [&] (const MainParameter& m) { delivered.push_back (m.getRealValue()); });
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    delivered.clear();

    // The three values are -100, -50 and 50 in real terms. The join ensures that all of them are
    // set before this thread delivers messages, so a single callback has to report 50.
    std::thread audio ([&p] {
        p.setValue (0.0f);
        p.setValue (0.25f);
        p.setValue (0.75f);
    });
    audio.join();

    ASSERT_TRUE (testing_support::deliverPostedMessages());
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered.front(), 50.0f);
}

TEST (MainParameter, DetachedCallbackIsNeverDelivered)
{
    int calls = 0;
    MainParameter p (PT::Volume, getParameterRange (PT::Volume), 0.0f, false, 1, [&] (const MainParameter&) { ++calls; });
    // Detaching comes before any delivery, so it must also silence the callback that construction
    // left pending, not just the later change from the other thread.
    p.detachCallback();
    std::thread ([&p] { p.setValue (0.2f); }).join();
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    EXPECT_EQ (calls, 0);
}
