#include "TapTestSupport.h"

#include <support/AllocationCounter.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <thread>

#include <sys/resource.h>

using namespace taps_testing;

namespace
{
using CS = juce::AudioChannelSet;

constexpr float equalPower = 0.70710678f; // sin (pi / 4): dry and wet gain at dry/wet 50

bool waitForLatency (MainPluginProcessor& p, int expected)
{
    return testing_support::pumpMessagesUntil ([&] { return p.getLatencySamples() == expected; }, 2000);
}

/** One tap at position 0 with the wet signal only, so the output is the tap's chain. */
void keepOneTapAtZero (HostedProcessor& host)
{
    auto& list = host->getDelayLineList();
    list.removeAllDelayLines();
    list.addDelayLineAtPosition (0.0);
    setGlobal (*host, PT::HiPassLowPassEnabled, 0.0f);
    setGlobalReal (*host, PT::DryWet, 100.0f);
}
} // namespace

TEST (ProcessorTaps, DefaultStateSoundsDryAndAtTheFourTaps)
{
    HostedProcessor host (CS::stereo(), CS::stereo(), 48000.0, 512);
    setGlobal (*host, PT::HiPassLowPassEnabled, 0.0f);

    // Let the dry/wet ramp from its initial setting settle before the impulse.
    host.runSilence (5120);

    const auto out = host.run (impulse (2, 96512));

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        double elsewhere = 0.0;

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            if (i == 0 || i == 24000 || i == 48000 || i == 72000 || i == 96000)
                EXPECT_NEAR (out.getSample (ch, i), equalPower, 1.0e-6f) << "at " << i;
            else
                elsewhere += std::abs (out.getSample (ch, i));
        }

        EXPECT_LT (elsewhere, 1.0e-6);
    }
}

TEST (ProcessorTaps, GlobalAutomationFromAnyThreadReachesEveryTap)
{
    HostedProcessor host (CS::stereo(), CS::stereo(), 48000.0, 512);
    setGlobal (*host, PT::HiPassLowPassEnabled, 0.0f);

    struct Watcher : DelayLineList::Subscriber
    {
        bool volumeDelivered = false;
        void onDelayLineUpdated (int, const DelayLine*) override {}
        void onMainParameterUpdated (const MainParameter& p) override { volumeDelivered = p.getType() == PT::Volume; }
    } watcher;
    watcher.subscribe (host->getDelayLineList());
    watcher.volumeDelivered = false;

    // As a host's automation thread would: the change reaches the taps on the message thread.
    std::thread automation ([&] { setGlobalReal (*host, PT::Volume, -6.0f); });
    automation.join();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return watcher.volumeDelivered; }));

    host.runSilence (5120);
    const auto out = host.run (impulse (2, 96512));

    for (const auto at : { 24000, 48000, 72000, 96000 })
        EXPECT_NEAR (out.getSample (0, at), 0.501187f * equalPower, 1.0e-6f) << "at " << at;
}

TEST (ProcessorTaps, PitchSwitchReportsTheShiftersBlockAsLatency)
{
    for (const auto& [rate, expected] : { std::pair { 48000.0, 4800 }, { 44100.0, 4410 }, { 96000.0, 9600 } })
    {
        SCOPED_TRACE (rate);
        HostedProcessor host (CS::stereo(), CS::stereo(), rate, 512);
        EXPECT_EQ (host->getLatencySamples(), 0);

        setGlobal (*host, PT::PitchEnabled, 1.0f);
        EXPECT_TRUE (waitForLatency (*host, expected));

        // The dry path takes it from the taps as they render.
        host.runSilence (host.blockSize);
        EXPECT_EQ (host->getReportedLatencySamples(), expected);

        setGlobal (*host, PT::PitchEnabled, 0.0f);
        EXPECT_TRUE (waitForLatency (*host, 0));
        host.runSilence (host.blockSize);
        EXPECT_EQ (host->getReportedLatencySamples(), 0);
    }
}

TEST (ProcessorTaps, OctaveUpDoublesTheFrequency)
{
    HostedProcessor host (CS::stereo(), CS::stereo(), 48000.0, 512);
    keepOneTapAtZero (host);
    setGlobalReal (*host, PT::Pitch, 12.0f);
    setGlobal (*host, PT::PitchEnabled, 1.0f);

    const auto out = host.run (sine (2, 48000, 440.0, 48000.0));

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (measureFrequency (out.getReadPointer (ch), 12000, 48000, 48000.0), 880.0, 1.0);
}

TEST (ProcessorTaps, UnshiftedPitchIsTheInputDelayedByTheLatency)
{
    HostedProcessor host (CS::stereo(), CS::stereo(), 48000.0, 512);
    keepOneTapAtZero (host);
    setGlobal (*host, PT::PitchEnabled, 1.0f);
    ASSERT_TRUE (waitForLatency (*host, 4800));

    // Three partials with a common period of 480 samples: the lag is unambiguous within it.
    auto input = sine (2, 36000, 300.0, 48000.0, 0.2f);
    const auto b = sine (2, 36000, 700.0, 48000.0, 0.2f);
    const auto c = sine (2, 36000, 1100.0, 48000.0, 0.2f);
    for (int ch = 0; ch < 2; ++ch)
    {
        input.addFrom (ch, 0, b, ch, 0, 36000);
        input.addFrom (ch, 0, c, ch, 0, 36000);
    }

    const auto out = host.run (input);

    int bestLag = 0;
    double best = -1.0;
    for (int lag = 4800 - 100; lag <= 4800 + 100; ++lag)
    {
        double sum = 0.0;
        for (int i = 24000; i < 36000; ++i)
            sum += out.getSample (0, i) * input.getSample (0, i - lag);
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }

    EXPECT_NEAR (bestLag, 4800, 2);

    double error = 0.0, energy = 0.0;
    for (int i = 24000; i < 36000; ++i)
    {
        error += std::pow (out.getSample (1, i) - input.getSample (1, i - bestLag), 2.0);
        energy += std::pow (input.getSample (1, i - bestLag), 2.0);
    }
    EXPECT_LT (error / energy, 0.05);
}

// With pitch on the plug-in reports the shifter's block as its latency, at every rate, and
// both paths keep it to the sample: the dry signal (dry/wet at 0) and a tap at 0 semitones and
// no delay (dry/wet at 100) each give the impulse exactly that much later. Outside the rates the
// shifter takes, the taps play unshifted and the same holds.
TEST (ProcessorTaps, BothPathsAreDelayedByExactlyTheReportedLatencyAtEveryRate)
{
    for (const auto rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        HostedProcessor host (CS::stereo(), CS::stereo(), rate, 512);
        keepOneTapAtZero (host);
        setGlobal (*host, PT::PitchEnabled, 1.0f);

        const auto blockLength = static_cast<int> (static_cast<double> (static_cast<float> (rate)) * 0.1);
        ASSERT_TRUE (waitForLatency (*host, blockLength));

        for (const auto dryWet : { 0.0f, 100.0f })
        {
            setGlobalReal (*host, PT::DryWet, dryWet);
            host.runSilence (2 * blockLength + 4096);
            const auto out = host.run (impulse (2, blockLength + 2048, 100));

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_NEAR (out.getSample (ch, i), i == 100 + blockLength ? 1.0f : 0.0f, 1.0e-6f) << "dry/wet " << dryWet << ", channel " << ch << ", sample " << i;
        }
    }
}

//==============================================================================
struct LayoutCase
{
    const char* name;
    CS in, out;
};

void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessorAllocations : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (ProcessorAllocations, ProcessBlockAllocatesNothingWithPitchOffOrOn)
{
    const auto& layout = GetParam();
    HostedProcessor host (layout.in, layout.out, 48000.0, 512);
    setGlobalReal (*host, PT::Pitch, 7.0f);

    juce::AudioBuffer<float> buffer (std::max (host.numInputs, host.numOutputs), 512);
    juce::MidiBuffer midi;

    const auto countBlocks = [&] (int numBlocks) {
        std::size_t count = 0;
        for (int i = 0; i < numBlocks; ++i)
        {
            for (int ch = 0; ch < host.numInputs; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.1f * (ch + 1), 512);

            testing_support::ScopedAllocationCounter counter;
            host->processBlock (buffer, midi);
            count += counter.getCount();
        }
        return count;
    };

    countBlocks (4); // warm-up
    EXPECT_EQ (countBlocks (8), 0u) << "pitch off";

    setGlobal (*host, PT::PitchEnabled, 1.0f);
    EXPECT_EQ (countBlocks (8), 0u) << "pitch switched on, shifters not ready yet";
    EXPECT_EQ (countBlocks (8), 0u) << "pitch switched on";

    setGlobalReal (*host, PT::Pitch, -12.0f);
    EXPECT_EQ (countBlocks (4), 0u) << "pitch moved";

    setGlobal (*host, PT::PitchEnabled, 0.0f);
    EXPECT_EQ (countBlocks (2), 0u) << "pitch switched off";
}

// Everything the audio thread touches was touched when it was prepared: no block waits for the
// system to map a page, not even the first pass through ten seconds of delay memory, with pitch
// on and taps shifting.
TEST_P (ProcessorAllocations, ProcessBlockMapsNoNewMemory)
{
#if ORMELT_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers map their shadow of the memory as it is first touched";
#endif

    const auto& layout = GetParam();
    HostedProcessor host (layout.in, layout.out, 48000.0, 512);
    auto& list = host->getDelayLineList();

    for (int i = 0; i < 12; ++i)
        list.addDelayLineAtPosition (0.4 * (i + 1), PT::Pitch, 0.05f + 0.075f * static_cast<float> (i));

    setGlobal (*host, PT::PitchEnabled, 1.0f);
    testing_support::deliverPostedMessages();

    long faults = -1;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (std::max (host.numInputs, host.numOutputs), 512);
        juce::MidiBuffer midi;

        const auto render = [&] (int numBlocks) {
            for (int b = 0; b < numBlocks; ++b)
            {
                for (int ch = 0; ch < host.numInputs; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, 0.1f * std::sin (0.01f * static_cast<float> (b * 512 + i + ch)));

                host->processBlock (buffer, midi);
            }
        };

        // The stack as a host's long-running audio thread has it, a few blocks, then eleven
        // seconds: every delay reached.
        {
            volatile char stack[256 * 1024];

            for (size_t i = 0; i < sizeof (stack); i += 1024)
                stack[i] = 0;
        }

        render (8);
        rusage before {}, after {};
        getrusage (RUSAGE_THREAD, &before);
        render (11 * 48000 / 512);
        getrusage (RUSAGE_THREAD, &after);
        faults = after.ru_minflt - before.ru_minflt + after.ru_majflt - before.ru_majflt;
    });

    audio.join();

    // Left to be mapped as the input first reaches it, the delay memory alone costs hundreds of
    // faults here (about 500 for a mono input, 5600 passing 7.1.4 through); a stray one or two
    // come from the machine, which may move a page under load.
    EXPECT_LT (faults, 16);
}

INSTANTIATE_TEST_SUITE_P (Layouts,
                          ProcessorAllocations,
                          ::testing::Values (LayoutCase { "StereoToStereo", CS::stereo(), CS::stereo() },
                                             LayoutCase { "MonoTo5_1", CS::mono(), CS::create5point1() },
                                             LayoutCase { "StereoTo7_1_4", CS::stereo(), CS::create7point1point4() },
                                             LayoutCase { "Passthrough7_1_4", CS::create7point1point4(), CS::create7point1point4() }),
                          [] (const auto& info) { return std::string (info.param.name); });
