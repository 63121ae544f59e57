/*
 * Drives a DelayLineList as its users do and checks what it tells subscribers, which latency it
 * reports, what a state restore does to tap ids and what it renders. ListFixture gives each test
 * its own context and list, and a Recorder turns notifications into a log that can be compared as
 * a whole. Subscribing replays the present taps into that log, so tests clear it after subscribing
 * and before the edit under test. Tests that change a global value while taps exist follow it with
 * notifyUpdatedMainParameter.
 */
#include "TapTestSupport.h"

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace taps_testing;

namespace
{
// One tap notification as plain values, so that a whole log can be compared in one EXPECT_EQ. A
// removal arrives as a null line and is stored with present false.
struct Event
{
    int subscriber;
    int id;
    bool present;

    bool operator== (const Event& o) const { return subscriber == o.subscriber && id == o.id && present == o.present; }
};

/** Writes every notification, tagged with its own number, into a shared log. */
struct Recorder : DelayLineList::Subscriber
{
    // The log is held by reference and must outlive the recorder. Several recorders may share one
    // log, and the tag then tells their entries apart.
    Recorder (std::vector<Event>& logIn, int tagIn = 0) : log (logIn), tag (tagIn) {}

    // Keeps only whether there was a line, not the pointer, so entries stay usable after the tap
    // is deleted.
    void onDelayLineUpdated (int id, const DelayLine* line) override { log.push_back ({ tag, id, line != nullptr }); }
    void onMainParameterUpdated (const MainParameter& p) override { mains.push_back (p.getType()); }

    std::vector<Event>& log;
    int tag;
    std::vector<PT> mains;
};

// The list is built from the context, so context has to stay declared before it.
class ListFixture : public ::testing::Test
{
protected:
    void prepareStereo (double sampleRate = 48000.0)
    {
        list.prepare ({ sampleRate, 512, 2 }, configurationOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    }

    // Finds the ids through the replay that a new subscriber gets, in list order. The temporary
    // recorder writes to its own vector, so the fixture's log stays as it was.
    std::vector<int> ids()
    {
        std::vector<Event> replay;
        Recorder r (replay);
        r.subscribe (list);
        std::vector<int> result;
        for (const auto& e : replay)
            result.push_back (e.id);
        return result;
    }

    TestContext context;
    DelayLineList list { context };
    std::vector<Event> log;
};
} // namespace

//==============================================================================
TEST_F (ListFixture, LatencyIsRecomputedOnPrepareFirstTapAndPitchSwitchOnly)
{
    std::vector<int> reported;
    list.setLatencyCallback ([&] (int samples) { reported.push_back (samples); });

    // Pitch must be on here, or the first tap would report 0 and the later checks would show
    // nothing. The latency is a tenth of a second: 4800 samples at 48 kHz, 9600 at 96 kHz.
    setGlobal (context, PT::PitchEnabled, 1.0f);
    prepareStereo();
    EXPECT_EQ (reported, (std::vector<int> { 0 })) << "no tap yet";

    list.addDelayLineAtPosition (0.25);
    list.addDelayLineAtPosition (0.5);
    EXPECT_EQ (reported, (std::vector<int> { 0, 4800 })) << "only the first tap counts";

    list.removeAllDelayLines();
    EXPECT_EQ (reported.size(), 2u) << "removal keeps the latency";

    // The switch has not changed, but the list is empty by now, so the recomputed latency drops
    // from 4800 to 0.
    list.notifyUpdatedMainParameter (findParameter (context, PT::PitchEnabled));
    EXPECT_EQ (reported.back(), 0);

    list.addDelayLineAtPosition (0.25);
    EXPECT_EQ (reported.back(), 4800);
    prepareStereo (96000.0);
    EXPECT_EQ (reported.back(), 9600);

    setGlobal (context, PT::PitchEnabled, 0.0f);
    list.notifyUpdatedMainParameter (findParameter (context, PT::PitchEnabled));
    EXPECT_EQ (reported.back(), 0);
}

TEST_F (ListFixture, DuplicateCopiesPositionAndOffsetsUnderANewId)
{
    prepareStereo();
    setGlobal (context, PT::HiPassLowPassEnabled, 0.0f);
    list.addDelayLineAtPosition (0.5, PT::Pan, 0.8f);
    const auto source = ids().at (0);
    // The last argument turns the notification off. The real value, -6 dB, must come out the same
    // in the copy.
    list.setTextValue (source, PT::Volume, "-6", false);

    Recorder recorder (log);
    recorder.subscribe (list);
    log.clear();

    const auto copy = list.duplicateDelayLine (source);
    ASSERT_NE (copy, -1);
    EXPECT_NE (copy, source);
    // Exactly one notification, and it names the copy: the source is not announced again.
    EXPECT_EQ (log, (std::vector<Event> { { 0, copy, true } }));

    const auto* a = list.findDelayLine (source);
    const auto* b = list.findDelayLine (copy);
    ASSERT_NE (b, nullptr);
    EXPECT_DOUBLE_EQ (b->getPosition(), 0.5);
    EXPECT_NEAR (b->getNormalisedValue (PT::Pan), 0.8f, 1.0e-5f);
    EXPECT_FLOAT_EQ (b->getRealValue (PT::Volume), a->getRealValue (PT::Volume));

    // The copy is prepared: it sounds.
    const auto out = render (list, impulse (2, 48100), 2, { 512 }, 120.0);
    // Half a 4/4 bar at 120 bpm is 1 s, sample 48000. Each tap gives 10^(-6/20) = 0.501187 there,
    // so a copy that stayed silent would halve the sum.
    EXPECT_NEAR (out.getSample (0, 48000), 2.0f * 0.501187f, 0.01f) << "source and copy";
}

TEST_F (ListFixture, UnknownIdsChangeAndNotifyNothing)
{
    list.addDelayLineAtPosition (0.25);
    const auto id = ids().at (0);
    Recorder recorder (log);
    recorder.subscribe (list);
    log.clear();

    // The list holds just one tap, so an id 1000 higher cannot belong to it.
    const auto unknown = id + 1000;
    EXPECT_EQ (list.duplicateDelayLine (unknown), -1);
    EXPECT_FALSE (list.removeDelayLine (unknown));
    EXPECT_EQ (list.findDelayLine (unknown), nullptr);
    // The position 2.0 differs from the tap's 0.25, so an edit that landed on the wrong tap would
    // show in the last check.
    list.setPosition (unknown, 2.0, PT::Volume, 0.1f);
    list.setPosition (unknown, 2.0, PT::HiPass, 0.1f, PT::LowPass, 0.9f);
    list.setPosition (unknown, 2.0, true);
    list.setTextValue (unknown, PT::Volume, "-6", true);
    list.resetDelayLineParameter (unknown, PT::Volume);
    EXPECT_TRUE (list.subscribeToLevelMeter (unknown, nullptr).isEmpty());

    EXPECT_TRUE (log.empty());
    EXPECT_EQ (list.getNumDelayLines(), 1);
    EXPECT_DOUBLE_EQ (list.findDelayLine (id)->getPosition(), 0.25);
}

TEST_F (ListFixture, EditsNotifyOncePerEditOrOnlyWhenAsked)
{
    list.addDelayLineAtPosition (0.25);
    const auto id = ids().at (0);
    Recorder recorder (log);
    recorder.subscribe (list);
    log.clear();

    list.setPosition (id, 0.75, false);
    list.setTextValue (id, PT::Volume, "-12", false);
    EXPECT_TRUE (log.empty());
    EXPECT_DOUBLE_EQ (list.findDelayLine (id)->getPosition(), 0.75);
    EXPECT_FLOAT_EQ (list.findDelayLine (id)->getRealValue (PT::Volume), -12.0f);

    // Position and two parameters change in one call, which must still give a single notification.
    // This overload takes no flag to silence it.
    list.setPosition (id, 1.0, PT::HiPass, 0.2f, PT::LowPass, 0.9f);
    EXPECT_EQ (log.size(), 1u);
    EXPECT_NEAR (list.findDelayLine (id)->getNormalisedValue (PT::LowPass), 0.9f, 1.0e-6f);

    list.resetDelayLineParameter (id, PT::LowPass);
    EXPECT_EQ (log.size(), 2u);
    EXPECT_EQ (list.findDelayLine (id)->getOffset (PT::LowPass), 0.0f);

    list.setTextValue (id, PT::Volume, "-6", true);
    // The three entries come from the combined setPosition, the reset and the last setTextValue.
    // The two edits made with false left none.
    EXPECT_EQ (log, (std::vector<Event> { { 0, id, true }, { 0, id, true }, { 0, id, true } }));
}

TEST_F (ListFixture, SubscribeReplaysTapsThenEveryGlobalParameter)
{
    for (const auto bars : { 0.25, 0.5, 0.75, 1.0 })
        list.addDelayLineAtPosition (bars);

    Recorder recorder (log);
    recorder.subscribe (list);

    ASSERT_EQ (log.size(), 4u);
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_GT (log[i].id, log[i - 1].id) << "list order";

    // The order counts as well as the content. DryWet comes last; it is a global parameter that a
    // single tap does not have.
    const std::vector<PT> expected { PT::Volume, PT::Center, PT::LFE, PT::Pan, PT::FrontRear, PT::TopBottom, PT::HiPass, PT::LowPass, PT::Pitch, PT::VolumeEnabled, PT::PanEnabled, PT::HiPassLowPassEnabled, PT::PitchEnabled, PT::DryWet };
    EXPECT_EQ (recorder.mains, expected);

    // Re-subscribing to another list leaves the first one.
    DelayLineList other { context };
    // Subscribing to the second list replays its global parameters but no taps, as it is empty.
    // The log is cleared all the same, so that only the first list could fill it.
    recorder.subscribe (other);
    log.clear();
    list.addDelayLineAtPosition (2.0);
    EXPECT_TRUE (log.empty());
}

TEST_F (ListFixture, RemoveAllTellsEverySubscriberAboutOneTapBeforeTheNext)
{
    for (const auto bars : { 0.25, 0.5, 0.75 })
        list.addDelayLineAtPosition (bars);

    // The ids have to be read before the removal, since afterwards no tap is left to replay them.
    const auto before = ids();
    // Both recorders write to the same log, which makes the order between subscribers visible. For
    // ids a and b it must read 1a, 2a, 1b, 2b, not 1a, 1b, 2a, 2b.
    Recorder first (log, 1), second (log, 2);
    first.subscribe (list);
    second.subscribe (list);
    log.clear();

    list.removeAllDelayLines();

    std::vector<Event> expected;
    for (const auto id : before)
    {
        expected.push_back ({ 1, id, false });
        expected.push_back ({ 2, id, false });
    }

    EXPECT_EQ (log, expected);
    EXPECT_EQ (list.getNumDelayLines(), 0);

    log.clear();
    EXPECT_TRUE (list.removeDelayLine (-1) == false);
    list.addDelayLineAtPosition (0.1);
    const auto id = ids().at (0);
    log.clear();
    EXPECT_TRUE (list.removeDelayLine (id));
    EXPECT_EQ (log, (std::vector<Event> { { 1, id, false }, { 2, id, false } }));
}

TEST_F (ListFixture, GlobalChangeReachesEveryTapThenTheSubscribers)
{
    prepareStereo();
    setGlobal (context, PT::HiPassLowPassEnabled, 0.0f);
    list.addDelayLineAtPosition (0.25);
    list.addDelayLineAtPosition (0.5);

    Recorder recorder (log);
    recorder.subscribe (list);
    log.clear();
    // Subscribing has already replayed the global parameters into mains, so it needs clearing
    // along with the log.
    recorder.mains.clear();

    setGlobalReal (context, PT::Volume, -6.0f);
    list.notifyUpdatedMainParameter (findParameter (context, PT::Volume));

    EXPECT_EQ (log.size(), 2u);
    EXPECT_EQ (recorder.mains, (std::vector<PT> { PT::Volume }));

    const auto out = render (list, impulse (2, 48100), 2, { 512 }, 120.0);
    // The taps have no volume offset of their own, so both follow the global -6 dB: a quarter bar
    // lands at 24000, half a bar at 48000.
    EXPECT_NEAR (out.getSample (0, 24000), 0.501187f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 48000), 0.501187f, 1.0e-6f);
}

TEST_F (ListFixture, NoTapsGiveSilence)
{
    prepareStereo();
    // The input is not silent, so a process call that left the block untouched would fail the
    // check.
    auto input = sine (2, 512, 440.0, 48000.0);
    juce::dsp::AudioBlock<float> block (input);
    list.process (block, 120.0, {});
    EXPECT_EQ (input.getMagnitude (0, 512), 0.0f);
}

TEST_F (ListFixture, StateRestoreReplacesTheTapsWithFreshIds)
{
    list.addDelayLineAtPosition (0.25);
    list.addDelayLineAtPosition (0.5, PT::Pan, 0.9f);
    const auto state = list.toFlat();
    ASSERT_EQ (state->delayLines.size(), 2u);

    // This tap is not in the saved state, so the restore has to remove three taps and add two:
    // five notifications, removals first.
    list.addDelayLineAtPosition (3.0);
    const auto before = ids();
    Recorder recorder (log);
    recorder.subscribe (list);
    log.clear();

    EXPECT_FALSE (list.fromFlat (nullptr));
    EXPECT_TRUE (log.empty());

    ASSERT_TRUE (list.fromFlat (state.get()));
    ASSERT_EQ (log.size(), 5u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (log[i], (Event { 0, before[i], false }));

    const auto after = ids();
    ASSERT_EQ (after.size(), 2u);
    // Restored taps must not reuse an id, or a subscriber could take them for the taps just
    // removed.
    EXPECT_GT (after[0], before.back());
    EXPECT_EQ (log[3], (Event { 0, after[0], true }));
    EXPECT_EQ (log[4], (Event { 0, after[1], true }));
    EXPECT_DOUBLE_EQ (list.findDelayLine (after[0])->getPosition(), 0.25);
    EXPECT_NEAR (list.findDelayLine (after[1])->getNormalisedValue (PT::Pan), 0.9f, 1.0e-5f);
}

TEST_F (ListFixture, TapsAddedDuringAPrepareEndUpPreparedForTheLastLayout)
{
    // The message thread adds taps while another thread re-prepares the list back and forth
    // between mono and stereo input; whatever the interleaving, every tap must end up
    // prepared for the layout the last prepare set.
    const auto mono = configurationOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    const auto stereo = configurationOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    const juce::dsp::ProcessSpec spec { 8000.0, 256, 2 };
    setGlobal (context, PT::HiPassLowPassEnabled, 0.0f);
    list.prepare (spec, mono);

    // Six prepares alternate, starting with stereo and ending with mono, then the last one sets
    // stereo. That final layout is the one the taps are checked against.
    std::thread preparer ([&] {
        // Bounded, with pauses: a mutex is not fair, and a tight loop would starve the adder.
        for (int i = 0; i < 6; ++i)
        {
            list.prepare (spec, (i % 2) == 0 ? stereo : mono);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        list.prepare (spec, stereo);
    });

    constexpr int numTaps = 8;
    for (int i = 0; i < numTaps; ++i)
        list.addDelayLineAtPosition (0.0);

    // Rendering has to wait for the join, or a prepare could still be running and the last layout
    // might not be set.
    preparer.join();

    // Only the right input carries the impulse: a tap left on the mono layout renders silence there.
    auto input = impulse (2, 256);
    input.clear (0, 0, 256);
    const auto out = render (list, input, 2, { 256 }, 120.0);
    // At position 0 all eight impulses fall on sample 0 and add up to 8. Each tap left on mono
    // would lower the sum by 1.
    EXPECT_NEAR (out.getSample (1, 0), static_cast<float> (numTaps), 1.0e-4f);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
}
