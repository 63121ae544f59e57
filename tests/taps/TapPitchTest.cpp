// Every tap shifts its own echoes: whatever pitches the taps hold, in whatever order, clamped or
// not, each sounds at its own, and a change of its pitch or of the global pitch reaches its
// echoes already in flight from the next block on, automation from the audio thread included.

#include "TapTestSupport.h"

#include <support/TestHelpers.h>

#include <array>

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace taps_testing;

namespace
{
using CS = juce::AudioChannelSet;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int latency = 4800;
// At 120 bpm in 4/4 a bar is two seconds; taps a quarter bar apart echo half a second apart.
constexpr int samplesPerBar = 96000;
constexpr int tapSpacing = samplesPerBar / 4;

double centsBetween (double measured, double semitones, double base)
{
    return 1200.0 * std::log2 (measured / (base * std::pow (2.0, semitones / 12.0)));
}

/** Taps a quarter bar apart with pitches of their own, wet only, filters off, pitch on. */
class TapPitch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setGlobal (*host, PT::HiPassLowPassEnabled, 0.0f);
        setGlobalReal (*host, PT::DryWet, 100.0f);
        setGlobal (*host, PT::PitchEnabled, 1.0f);
    }

    /** Replaces the taps: tap k sits (k + 1) quarter bars in, at its own pitch while the global
        pitch is at 0. */
    void makeTaps (const std::vector<float>& semitones)
    {
        auto& list = host->getDelayLineList();
        list.removeAllDelayLines();
        ids.clear();
        auto& pitch = findParameter (*host, PT::Pitch);

        for (size_t k = 0; k < semitones.size(); ++k)
        {
            list.addDelayLineAtPosition (static_cast<double> ((k + 1) * tapSpacing) / samplesPerBar, PT::Pitch, pitch.convertTo0to1 (semitones[k]));
            ids.push_back (tapsOf (list).back()->getId());
        }

        host.runSilence (8 * blockSize);
    }

    /** Renders block by block on the calling thread; beforeBlock runs before each block. */
    juce::AudioBuffer<float> renderBlocks (const juce::AudioBuffer<float>& input, const std::function<void (int)>& beforeBlock)
    {
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize)
        {
            beforeBlock (start);

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, start, blockSize);

            host->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, buffer, ch, 0, blockSize);
        }

        return output;
    }

    /** Renders on a thread of its own, as a host's audio thread, with the message loop idle;
        beforeBlock runs there before each block (automation from the audio thread). */
    juce::AudioBuffer<float> renderOnAudioThread (const juce::AudioBuffer<float>& input, const std::function<void (int)>& beforeBlock)
    {
        juce::AudioBuffer<float> output;
        std::thread audio ([&] { output = renderBlocks (input, beforeBlock); });
        audio.join();
        return output;
    }

    /** Renders on a thread of its own while the message thread runs its loop, as in a host that
        plays while its window is open. Paced, each block waits for its real-time deadline.
        beforeBlock runs on the audio thread before each block; an edit given for a block runs
        on the message thread before that block while the audio thread waits for it. */
    juce::AudioBuffer<float> renderWithTheMessageLoop (const juce::AudioBuffer<float>& input,
                                                       bool paced,
                                                       const std::function<void (int)>& beforeBlock,
                                                       int editAt = -1,
                                                       const std::function<void()>& edit = {})
    {
        juce::AudioBuffer<float> output;
        std::atomic<bool> done { false };

        std::thread audio ([&] {
            const auto begin = std::chrono::steady_clock::now();

            output = renderBlocks (input, [&] (int start) {
                if (paced)
                    std::this_thread::sleep_until (begin + std::chrono::microseconds (static_cast<long long> (start * 1.0e6 / sampleRate)));

                if (start == editAt)
                {
                    juce::WaitableEvent edited;
                    juce::MessageManager::callAsync ([&] { edit(); edited.signal(); });
                    edited.wait();
                }

                beforeBlock (start);
            });

            done = true;
        });

        testing_support::pumpMessagesUntil ([&] { return done.load(); }, 120000);
        audio.join();
        return output;
    }

    /** A tone from 0.1 to 0.4 s and silence after it: each tap's echo of it plays alone. */
    static juce::AudioBuffer<float> toneBurst (int length)
    {
        juce::AudioBuffer<float> input (2, length);
        input.clear();
        const auto tone = sine (2, 14400, 500.0, sampleRate, 0.4f);

        for (int ch = 0; ch < 2; ++ch)
            input.copyFrom (ch, 4800, tone, ch, 0, 14400);

        return input;
    }

    /** The frequency of tap k's echo of the tone burst, away from its edges. */
    static double echoFrequency (const juce::AudioBuffer<float>& output, size_t k)
    {
        const auto start = 4800 + static_cast<int> (k + 1) * tapSpacing + latency + 2400;
        return measureFrequency (output.getReadPointer (0), start, start + 14400 - 4800, sampleRate);
    }

    HostedProcessor host { CS::stereo(), CS::stereo(), sampleRate, blockSize };
    std::vector<int> ids;
};

struct PitchCase
{
    const char* name;
    std::vector<float> taps;
    // Global pitch changes, each from a block on, from the audio thread.
    std::vector<std::pair<int, float>> globalChanges;
    std::vector<float> expected;
};

void PrintTo (const PitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class TapPitches : public TapPitch
    , public ::testing::WithParamInterface<PitchCase>
{
};

// Changes come after the tone has gone into the taps and before the first echo leaves: every
// echo is in flight when its pitch changes.
const PitchCase pitchCases[] {
    { "TapsInEitherOrderKeepTheirOwn", { 0.0f, 7.0f, -5.0f }, {}, { 0.0f, 7.0f, -5.0f } },
    { "TheGlobalPitchMovesTapsAtZeroAndSevenTogether", { 0.0f, 7.0f }, { { 21504, 7.0f } }, { 7.0f, 12.0f } },
    { "TheSameTapsTheOtherWayRound", { 7.0f, 0.0f }, { { 21504, 7.0f } }, { 12.0f, 7.0f } },
    { "TapsClampedAtTheTopTogether", { 9.0f, 10.0f, 11.0f, 12.0f }, { { 21504, 5.0f } }, { 12.0f, 12.0f, 12.0f, 12.0f } },
    { "TapsClampedAtTheTopAndBackDown", { 9.0f, 10.0f, 11.0f, 12.0f }, { { 10240, 5.0f }, { 21504, 0.0f } }, { 9.0f, 10.0f, 11.0f, 12.0f } },
    { "TapsClampedAtTheBottomAndBackUp", { -12.0f, -11.0f, -6.0f }, { { 10240, -8.0f }, { 21504, -1.0f } }, { -12.0f, -12.0f, -7.0f } },
    { "FromZeroSemitonesAtTheGlobalPitch", { 0.0f, 0.0f, 3.0f }, { { 21504, -4.0f } }, { -4.0f, -4.0f, -1.0f } },
};
} // namespace

TEST_P (TapPitches, EveryEchoSoundsAtItsTapsPitch)
{
    const auto& c = GetParam();
    makeTaps (c.taps);
    const auto length = (static_cast<int> (c.taps.size()) * tapSpacing + 4800 + 14400 + latency) / blockSize * blockSize + 8 * blockSize;

    const auto output = renderOnAudioThread (toneBurst (length), [&] (int start) {
        for (const auto& [at, semitones] : c.globalChanges)
            if (start == at)
                setGlobalReal (*host, PT::Pitch, semitones);
    });

    for (size_t k = 0; k < c.expected.size(); ++k)
    {
        const auto measured = echoFrequency (output, k);
        EXPECT_NEAR (centsBetween (measured, c.expected[k], 500.0), 0.0, 5.0) << "tap " << k << ": " << measured << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, TapPitches, ::testing::ValuesIn (pitchCases), [] (const auto& info) { return std::string (info.param.name); });

// Taps that shift alike still make their frames at different times, so that their work falls
// on different blocks: two such taps at one place sound unlike one tap twice as loud.
TEST_F (TapPitch, TapsAlikeMakeTheirFramesAtDifferentTimes)
{
    juce::Random random (7);
    juce::AudioBuffer<float> input (2, tapSpacing + latency + 12 * blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    const auto renderTaps = [&] (int numTaps) {
        auto& list = host->getDelayLineList();
        list.removeAllDelayLines();

        for (int k = 0; k < numTaps; ++k)
            list.addDelayLineAtPosition (static_cast<double> (tapSpacing) / samplesPerBar, PT::Pitch, findParameter (*host, PT::Pitch).convertTo0to1 (7.0f));

        host.runSilence (8 * blockSize);
        return renderBlocks (input, [] (int) {});
    };

    const auto one = renderTaps (1);
    const auto two = renderTaps (2);
    const auto echo = tapSpacing + latency;
    const auto length = input.getNumSamples() - echo;
    ASSERT_GT (one.getMagnitude (0, echo, length), 0.1f);

    float largestDifference = 0.0f;
    for (int i = echo; i < input.getNumSamples(); ++i)
        largestDifference = std::max (largestDifference, std::abs (two.getSample (0, i) - 2.0f * one.getSample (0, i)));

    EXPECT_GT (largestDifference, 0.1f * one.getMagnitude (0, echo, length));
}

// A tap's own pitch edited from the message thread while its echo is in flight: the echo
// sounds at the new pitch, the other taps' at theirs.
TEST_F (TapPitch, AnEditOfOneTapReachesItsEchoInFlight)
{
    makeTaps ({ 3.0f, 3.0f, 3.0f });
    const auto length = (3 * tapSpacing + 4800 + 14400 + latency) / blockSize * blockSize + 8 * blockSize;
    const auto input = toneBurst (length);
    auto& list = host->getDelayLineList();
    auto& pitch = findParameter (*host, PT::Pitch);

    // Rendered on the message thread itself, so that the edit lands between two given blocks.
    const auto output = renderBlocks (input, [&] (int start) {
        if (start == 21504)
            list.setPosition (ids[1], list.findDelayLine (ids[1])->getPosition(), PT::Pitch, pitch.convertTo0to1 (-7.0f));
    });

    const float expected[] { 3.0f, -7.0f, 3.0f };

    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR (centsBetween (echoFrequency (output, k), expected[k], 500.0), 0.0, 5.0) << "tap " << k;
}

// Global pitch automated as a lane draws it, a new value every block, from 0 semitones (where a
// tap plays its delay unshifted) or from +7: the echo of a held tone follows it as it moves.
TEST_F (TapPitch, AGlobalRampIsHeardAsItMoves)
{
    for (const auto& [from, to] : { std::pair { 0.0f, 7.0f }, { 7.0f, 0.0f }, { 0.0f, -9.0f } })
    {
        SCOPED_TRACE (testing::Message() << "from " << from << " to " << to);
        setGlobalReal (*host, PT::Pitch, 0.0f);
        makeTaps ({ 0.0f });
        setGlobalReal (*host, PT::Pitch, from);
        host.runSilence (4 * blockSize);

        const auto length = 6 * static_cast<int> (sampleRate);
        const auto rampStart = static_cast<int> (sampleRate);
        const auto rampLength = 4 * static_cast<int> (sampleRate);
        const auto semitonesAt = [&] (int sample) { return from + (to - from) * juce::jlimit (0.0f, 1.0f, static_cast<float> (sample - rampStart) / static_cast<float> (rampLength)); };
        const auto output = renderOnAudioThread (sine (2, length, 400.0, sampleRate, 0.4f), [&] (int start) { setGlobalReal (*host, PT::Pitch, semitonesAt (start)); });

        // The echo leaving at output time t is shifted by the pitch of one latency before it (give
        // or take the tens of milliseconds the stretcher holds back): every 50 ms window along
        // the ramp hears its own pitch, whenever the echo went in.
        for (int t = rampStart + latency; t + 2400 < rampStart + rampLength; t += 4800)
        {
            const auto heard = semitonesAt (t + 1200 - latency + 1500);
            const auto measured = measureFrequency (output.getReadPointer (0), t, t + 2400, sampleRate);
            EXPECT_NEAR (centsBetween (measured, heard, 400.0), 0.0, 25.0) << "at " << t << ": " << measured << " Hz";
        }
    }
}

//==============================================================================
namespace
{
struct PaceCase
{
    const char* name;
    float startPitch;
    bool pitchOnAtStart;
    // Automation from the audio thread, block by block: the global pitch, and the switch.
    std::function<float (int)> pitchAt;
    int switchOnAt;
    // A tap's own pitch edited from the message thread before this block, or none.
    int editAt;
};

void PrintTo (const PaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class TapPitchPace : public TapPitch
    , public ::testing::WithParamInterface<PaceCase>
{
};

constexpr int paceLength = 3 * 48000 / blockSize * blockSize;

float rampFromZero (int start)
{
    return 7.0f * juce::jlimit (0.0f, 1.0f, static_cast<float> (start) / paceLength);
}

const PaceCase paceCases[] {
    { "AGlobalRampFromZero", 0.0f, true, rampFromZero, -1, -1 },
    { "AGlobalRampFromSeven", 7.0f, true, [] (int start) { return 7.0f - rampFromZero (start); }, -1, -1 },
    { "PitchSwitchedOn", 7.0f, false, [] (int) { return 7.0f; }, 20480, -1 },
    { "ATapsEdit", 3.0f, true, [] (int) { return 3.0f; }, -1, 20480 },
};
} // namespace

// What a listener hears does not depend on when the message thread runs or on how fast the host
// renders: a render at real-time pace, with the message loop running beside it, and an offline
// render of the same session are the same to the bit, and every echo is at its tap's pitch.
TEST_P (TapPitchPace, RealTimeAtItsPaceSoundsAsOffline)
{
    const auto& c = GetParam();
    std::array<juce::AudioBuffer<float>, 2> renders;

    for (const auto offline : { false, true })
    {
        setGlobalReal (*host, PT::Pitch, 0.0f);
        setGlobal (*host, PT::PitchEnabled, 0.0f);
        makeTaps ({ 0.0f, -5.0f, 4.0f });
        setGlobalReal (*host, PT::Pitch, c.startPitch);
        setGlobal (*host, PT::PitchEnabled, c.pitchOnAtStart ? 1.0f : 0.0f);
        testing_support::deliverPostedMessages();
        host->setNonRealtime (offline);
        host->reset();

        // A tone burst every 0.75 s: each tap echoes each burst alone.
        juce::AudioBuffer<float> input (2, paceLength);
        input.clear();
        const auto tone = sine (2, 9600, 500.0, sampleRate, 0.4f);

        for (int at = 4800; at + 9600 < paceLength; at += 36000)
            for (int ch = 0; ch < 2; ++ch)
                input.copyFrom (ch, at, tone, ch, 0, 9600);

        auto& list = host->getDelayLineList();
        auto& pitch = findParameter (*host, PT::Pitch);
        const auto editedId = ids[1];

        renders[offline ? 1 : 0] = renderWithTheMessageLoop (
            input,
            ! offline,
            [&] (int start) {
                setGlobalReal (*host, PT::Pitch, c.pitchAt (start));

                if (start == c.switchOnAt)
                    setGlobal (*host, PT::PitchEnabled, 1.0f);
            },
            c.editAt,
            [&] { list.setPosition (editedId, list.findDelayLine (editedId)->getPosition(), PT::Pitch, pitch.convertTo0to1 (9.0f)); });
    }

    const auto& realTime = renders[0];
    const auto& offline = renders[1];
    ASSERT_GT (offline.getMagnitude (0, paceLength), 0.05f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < paceLength; ++i)
            ASSERT_EQ (realTime.getSample (ch, i), offline.getSample (ch, i)) << "channel " << ch << ", sample " << i;

    // Each echo of the last burst, whole and past every transition, at its tap's pitch.
    const auto lastBurst = 4800 + 36000 * ((paceLength - 4800 - 9600) / 36000);
    const float offsets[] { 0.0f, c.editAt >= 0 ? 9.0f - c.startPitch : -5.0f, 4.0f };

    for (size_t k = 0; k < 3; ++k)
    {
        const auto start = lastBurst - 36000 + static_cast<int> (k + 1) * tapSpacing + latency + 1200;

        if (start + 7200 > paceLength)
            continue;

        const auto global = c.pitchAt (start - latency);
        const auto expected = juce::jlimit (-12.0f, 12.0f, global + offsets[k]);
        const auto measured = measureFrequency (offline.getReadPointer (0), start, start + 7200, sampleRate);
        EXPECT_NEAR (centsBetween (measured, expected, 500.0), 0.0, 30.0) << "tap " << k << ": " << measured << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, TapPitchPace, ::testing::ValuesIn (paceCases), [] (const auto& info) { return std::string (info.param.name); });

// Hosts prepare at every transport or export start, from threads of their own. Each prepare
// must reuse what the taps hold (their delay memory and pitch shifters) instead of building it
// again.
TEST (TapPitchMemory, RepeatedPreparesFromHostThreadsHoldNoMoreMemory)
{
    struct HeapFootprint
    {
        double inUse = 0.0;
        double fromSystem = 0.0;

        static HeapFootprint now()
        {
            const auto info = mallinfo2();
            return { static_cast<double> (info.uordblks + info.hblkhd), static_cast<double> (info.arena + info.hblkhd) };
        }
    };

    HostedProcessor host (CS::stereo(), CS::stereo(), 48000.0, 512);
    auto& list = host->getDelayLineList();

    for (int i = 0; i < 12; ++i)
        list.addDelayLineAtPosition (0.1 * (i + 1), PT::Pitch, 0.5f + 0.02f * static_cast<float> (i + 1));

    for (const bool pitch : { false, true })
    {
        SCOPED_TRACE (pitch ? "pitch on" : "pitch off");
        setGlobal (*host, PT::PitchEnabled, pitch ? 1.0f : 0.0f);

        const auto prepareOnAThread = [&] { std::thread ([&] { host->prepareToPlay (48000.0, 512); }).join(); };

        prepareOnAThread();
        host.runSilence (4096);
        [[maybe_unused]] const auto settled = HeapFootprint::now();

        for (int i = 0; i < 6; ++i)
        {
            prepareOnAThread();
            host.runSilence (4096);
        }

#if ! ORMELT_SANITIZED_BUILD
        // The sanitizers bring their own allocator (and the leak checker for this loop).
        const auto after = HeapFootprint::now();
        EXPECT_LT (after.inUse - settled.inUse, 1024.0 * 1024.0) << "bytes in use";
        EXPECT_LT (after.fromSystem - settled.fromSystem, 1024.0 * 1024.0) << "bytes taken from the system";
#endif
    }
}

// Offline, the same session renders the same to the bit at every rate the stretcher takes, its
// pitches moved by automation from the audio thread while it renders.
TEST (TapPitchRates, TwoOfflineRendersAreIdenticalAtEveryRate)
{
    for (const auto rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        std::array<juce::AudioBuffer<float>, 2> renders;

        for (auto& render : renders)
        {
            HostedProcessor host (CS::stereo(), CS::stereo(), rate, blockSize);
            auto& list = host->getDelayLineList();
            auto& pitch = findParameter (*host, PT::Pitch);
            list.removeAllDelayLines();

            for (int k = 0; k < 4; ++k)
                list.addDelayLineAtPosition (0.1 * (k + 1), PT::Pitch, pitch.convertTo0to1 (-9.0f + 6.0f * static_cast<float> (k)));

            setGlobal (*host, PT::PitchEnabled, 1.0f);
            setGlobalReal (*host, PT::DryWet, 100.0f);
            host->setNonRealtime (true);
            testing_support::deliverPostedMessages();

            const auto length = static_cast<int> (rate * 1.5) / blockSize * blockSize;
            const auto input = sine (2, length, 300.0, rate, 0.3f);

            std::thread audio ([&] {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                render.setSize (2, length);

                for (int start = 0; start < length; start += blockSize)
                {
                    setGlobalReal (*host, PT::Pitch, 3.0f * std::sin (static_cast<float> (start) / static_cast<float> (rate)));

                    for (int ch = 0; ch < 2; ++ch)
                        buffer.copyFrom (ch, 0, input, ch, start, blockSize);

                    host->processBlock (buffer, midi);

                    for (int ch = 0; ch < 2; ++ch)
                        render.copyFrom (ch, start, buffer, ch, 0, blockSize);
                }
            });

            audio.join();
        }

        ASSERT_GT (renders[0].getMagnitude (0, renders[0].getNumSamples()), 0.05f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < renders[0].getNumSamples(); ++i)
                ASSERT_EQ (renders[0].getSample (ch, i), renders[1].getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }
}
