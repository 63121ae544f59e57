// The dry path has the latency of the taps as they render, from the block in which it changes,
// whichever thread changed it and whatever the message thread has done meanwhile; the host hears
// the same latency once the message thread has run, never an older one.

#include "TapTestSupport.h"

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <thread>

using namespace taps_testing;

namespace
{
using CS = juce::AudioChannelSet;

constexpr int blockSize = 512;
constexpr int impulseAt = 1100; // past the 1024 samples over which a pitch switch crossfades the dry path
// Each render is longer than the longest latency and the impulse together, so no render hears
// an earlier one's impulse at its new delay.
constexpr int renderLength = impulseAt + 9600 + 2048;

struct Step
{
    enum Kind
    {
        pitchFromTheMessageThread, // the editor's switch: its callback runs at once
        pitchFromAHostThread, // automation: its callback is posted to the message thread
        prepareFromAHostThread, // the host prepares at a new rate, the message loop not run
        oneHop, // the message thread delivers what was posted so far
        // As oneHop, with a block rendered in the middle of it: after what was posted so far and
        // before what that posts in turn, as an audio thread may run at any moment of a hop.
        hopWithABlockInside
    };

    Kind kind;
    double value; // Pitch Enabled (0 or 1), or the rate
    bool renderAfter = true;
};

struct LatencyCase
{
    const char* name;
    std::vector<Step> steps;
};

void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.name;
}

const LatencyCase latencyCases[] {
    { "OnOffOnFromTheEditorWithinOneHop",
      { { Step::pitchFromTheMessageThread, 1.0 }, { Step::pitchFromTheMessageThread, 0.0 }, { Step::pitchFromTheMessageThread, 1.0 }, { Step::hopWithABlockInside, 0.0 } } },
    { "OnOffOnFromAutomationWithinOneHop",
      { { Step::pitchFromAHostThread, 1.0 }, { Step::pitchFromAHostThread, 0.0 }, { Step::pitchFromAHostThread, 1.0 }, { Step::hopWithABlockInside, 0.0 } } },
    { "OnFromTheEditorOffFromAutomationWithinOneHop",
      { { Step::pitchFromTheMessageThread, 1.0, false }, { Step::pitchFromAHostThread, 0.0 }, { Step::hopWithABlockInside, 0.0 } } },
    { "OnOffOnFromTheEditorAndAutomationInTurnWithinOneHop",
      { { Step::pitchFromTheMessageThread, 1.0 }, { Step::pitchFromAHostThread, 0.0 }, { Step::pitchFromTheMessageThread, 1.0 }, { Step::hopWithABlockInside, 0.0 }, { Step::oneHop, 0.0 } } },
    { "PrepareAtANewRateWithPitchOn",
      { { Step::pitchFromTheMessageThread, 1.0 }, { Step::oneHop, 0.0 }, { Step::prepareFromAHostThread, 96000.0 }, { Step::prepareFromAHostThread, 44100.0 }, { Step::hopWithABlockInside, 0.0 } } },
    { "PrepareAtANewRateRightAfterASwitchFromAutomation",
      { { Step::pitchFromAHostThread, 1.0, false }, { Step::prepareFromAHostThread, 96000.0 }, { Step::pitchFromAHostThread, 0.0 }, { Step::hopWithABlockInside, 0.0 } } },
};

int latencyOf (bool pitchOn, double rate)
{
    return pitchOn ? static_cast<int> (static_cast<double> (static_cast<float> (rate)) * 0.1) : 0;
}

class ProcessorLatency : public ::testing::TestWithParam<LatencyCase>
{
protected:
    /** An impulse through the dry path alone (dry/wet at 0): it must come out exactly one
        latency later, and nowhere else. */
    void expectTheDryImpulseAt (int latency, const std::string& when)
    {
        SCOPED_TRACE (when);
        const auto out = host.run (impulse (2, renderLength, impulseAt));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_NEAR (out.getSample (ch, i), i == impulseAt + latency ? 1.0f : 0.0f, 1.0e-6f) << "channel " << ch << ", sample " << i;

        EXPECT_EQ (host->getReportedLatencySamples(), latency);
    }

    HostedProcessor host { CS::stereo(), CS::stereo(), 48000.0, blockSize };
};
} // namespace

TEST_P (ProcessorLatency, TheDryImpulseIsAtTheLatencyOfTheTapsFromTheFirstBlockAndTheHostHearsIt)
{
    setGlobalReal (*host, PT::DryWet, 0.0f);
    host.runSilence (8 * blockSize);

    auto& pitchEnabled = findParameter (*host, PT::PitchEnabled);
    auto rate = 48000.0;
    auto pitchOn = false;
    int n = 0;

    for (const auto& step : GetParam().steps)
    {
        switch (step.kind)
        {
            case Step::pitchFromTheMessageThread:
                setGlobal (*host, PT::PitchEnabled, static_cast<float> (step.value));
                pitchOn = step.value > 0.5;
                break;

            case Step::pitchFromAHostThread:
                std::thread ([&] { pitchEnabled.setValueNotifyingHost (static_cast<float> (step.value)); }).join();
                pitchOn = step.value > 0.5;
                break;

            case Step::prepareFromAHostThread:
                std::thread ([&] {
                    host->setRateAndBufferSizeDetails (step.value, blockSize);
                    host->prepareToPlay (step.value, blockSize);
                }).join();
                rate = step.value;
                break;

            case Step::oneHop:
                testing_support::deliverPostedMessages (1);
                break;

            case Step::hopWithABlockInside:
                juce::MessageManager::callAsync ([&, latency = latencyOf (pitchOn, rate), n] {
                    expectTheDryImpulseAt (latency, "inside the hop of step " + std::to_string (n + 1));
                });
                testing_support::deliverPostedMessages (1);
                break;
        }

        ++n;

        if (step.renderAfter && step.kind != Step::hopWithABlockInside)
            expectTheDryImpulseAt (latencyOf (pitchOn, rate), "after step " + std::to_string (n));
    }

    // Once the message thread has run, the host has heard the latency the dry path has.
    ASSERT_TRUE (testing_support::deliverPostedMessages (3));
    EXPECT_EQ (host->getLatencySamples(), latencyOf (pitchOn, rate));
    expectTheDryImpulseAt (latencyOf (pitchOn, rate), "at the end");
}

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorLatency, ::testing::ValuesIn (latencyCases), [] (const auto& info) { return std::string (info.param.name); });
