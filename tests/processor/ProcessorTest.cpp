/*
 * Drives the plugin processor as a host does and checks layouts, identity, parameters, tempo,
 * latency, odd buffers, allocation and bad samples. Signals are chosen so that the right output
 * can be worked out by hand, often with DryWet at 0 so that only the dry path is heard. Settings
 * that ramp are given blocks of silence to settle before anything is compared. The test thread
 * doubles as the message thread, so timers, deferred resets and posted calls run only while a test
 * pumps messages, and checks that depend on them poll until the value shows up.
 */
#include "ProcessorFixture.h"

#include <support/AllocationCounter.h>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>

using TS = juce::AudioPlayHead::TimeSignature;
using PT = flat::ParameterType;
using testing_support::impulse;

namespace
{
// JUCE leaves the samples of a newly sized AudioBuffer uninitialised, so the clear is what makes
// this silent.
juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}

// Starts at 0.001 rather than 0 and scales with the channel, so no sample is zero and the channels
// differ: sample 2 is 0.003 on channel 0 and 0.006 on channel 1. A cleared or swapped channel
// therefore can't pass for the input.
juce::AudioBuffer<float> ramp (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, 0.001f * static_cast<float> (i + 1) * static_cast<float> (ch + 1));
    return buffer;
}

// Compares exactly with zero, so even a tiny leak before the expected sample counts as the first
// one. Returns -1 if the channel is silent throughout.
int firstNonZero (const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            return i;
    return -1;
}
} // namespace

TEST (ProcessorLayouts, AcceptsAndRejectsPairs)
{
    using Set = juce::AudioChannelSet;

    struct Row
    {
        Set in, out;
        bool accepted;
    };

    // The rejected rows cover a surround input widened to a larger layout, an output narrower than
    // the input, a disabled bus, and stereo to quadraphonic, although quadraphonic to itself is
    // accepted.
    const Row rows[] {
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::create7point1point4(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::create5point1(), true },
        { Set::create5point1(), Set::create5point1(), true },
        { Set::quadraphonic(), Set::quadraphonic(), true },
        { Set::create5point1(), Set::create7point1point4(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::stereo(), Set::quadraphonic(), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ((row.in.getDescription() + " -> " + row.out.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);

        EXPECT_EQ (MainPluginProcessor::isLayoutSupported (layout, {}), row.accepted);

        // Apple's validators and Logic are let through whatever the layout.
        EXPECT_TRUE (MainPluginProcessor::isLayoutSupported (layout, { true, {} }));
        EXPECT_TRUE (MainPluginProcessor::isLayoutSupported (layout, { false, "/usr/bin/auvaltool" }));
        // The match on the path is case-sensitive: in capitals the name gets no exemption, and the
        // answer is the ordinary one for the row.
        EXPECT_EQ (MainPluginProcessor::isLayoutSupported (layout, { false, "/usr/bin/AUVAL" }), row.accepted);
    }
}

TEST_F (ProcessorTest, IdentityProgramsAndParameterOrder)
{
    EXPECT_EQ (processor->getName(), "Ormelt Delay");
    EXPECT_EQ (processor->getTailLengthSeconds(), 10.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (5), "Default");
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);

    // The order matters as much as the names, because tests in this file pick parameters by index:
    // 0 for Volume, 6 for HiPass, 13 for DryWet.
    const char* ids[] { "Volume", "Center", "LFE", "Pan", "FrontRear", "TopBottom", "HiPass", "LowPass", "Pitch", "VolumeEnabled", "PanEnabled", "HiPassLowPassEnabled", "PitchEnabled", "DryWet" };
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), 14);

    for (int i = 0; i < 14; ++i)
    {
        auto* p = dynamic_cast<TypedParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), ids[i]);
        EXPECT_EQ (p->getVersionHint(), 1);
    }

    EXPECT_TRUE (dynamic_cast<TypedParameter*> (parameters[3])->isInverted());
    // Read before any message has run, so this is the raw starting value of HiPass. Once the
    // default state has arrived it reads 20 instead.
    EXPECT_EQ (dynamic_cast<TypedParameter*> (parameters[6])->getRealValue(), 0.0f);
}

TEST_F (ProcessorTest, DefaultStateArrivesOnTheMessageThread)
{
    // Nothing has pumped messages since the constructor ran, so the deferred reset is still
    // waiting and the setting has its initial value.
    EXPECT_FALSE (static_cast<bool> (processor->getViewSettings().snapToGrid.getValue()));

    waitForDefaultState();

    EXPECT_TRUE (static_cast<bool> (processor->getViewSettings().snapToGrid.getValue()));

    for (auto* p : processor->getParameters())
    {
        auto* typed = dynamic_cast<TypedParameter*> (p);
        EXPECT_FLOAT_EQ (typed->getValue(), typed->getDefaultValue()) << typed->getParameterID();
    }

    // High-pass default 0 lies below its range: after the reset it reads the range start.
    EXPECT_EQ (dynamic_cast<TypedParameter*> (processor->getParameters()[6])->getRealValue(), 20.0f);
    EXPECT_EQ (dynamic_cast<TypedParameter*> (processor->getParameters()[13])->getRealValue(), 50.0f);
}

TEST_F (ProcessorTest, ProgramZeroResetsAndOthersDoNothing)
{
    waitForDefaultState();
    // Serves as a marker: the default state turns the setting on, so finding it still off shows
    // that no reset took place.
    processor->getViewSettings().snapToGrid = false;

    processor->setCurrentProgram (1);
    processor->changeProgramName (0, "Other");
    EXPECT_FALSE (static_cast<bool> (processor->getViewSettings().snapToGrid.getValue()));
    EXPECT_EQ (processor->getProgramName (0), "Default");

    // From a host thread the call waits until the message thread has run the reset.
    std::atomic<bool> done { false };
    std::thread host ([&] { processor->setCurrentProgram (0); done = true; });
    // Pumping has to come before the join. The host thread is blocked until this thread runs the
    // reset, so joining first would leave the two waiting for each other.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return done.load(); }));
    host.join();
    EXPECT_TRUE (static_cast<bool> (processor->getViewSettings().snapToGrid.getValue()));
}

TEST_F (ProcessorTest, TempoAndTimeSignatureFollowHostSync)
{
    prepare (Set::stereo(), Set::stereo());
    waitForDefaultState();

    playHead.bpm = 120.0;
    playHead.timeSignature = TS { 3, 4 };
    process (silence (2, blockSize));
    // The block's own tempo can be read as soon as process returns, whereas the values shown to
    // the rest of the program need a timer tick and are polled below.
    EXPECT_EQ (processor->getLastBlockBpm(), 120.0);
    EXPECT_EQ (processor->getLastBlockTimeSignature().numerator, 3);

    // After the next timer tick the context shows the host's tempo and signature.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor->getHostBpm() == 120.0 && processor->getTimeSignature().numerator == 3; }));

    // Without host sync the taps run on the manual tempo and 4/4 whatever the host says.
    processor->setHostSyncEnabled (false);
    processor->setBpm (90.0, false);
    // Runs whatever the two setters have posted before the next block, so that the block already
    // works with the manual tempo.
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    process (silence (2, blockSize));
    EXPECT_EQ (processor->getLastBlockBpm(), 90.0);
    EXPECT_EQ (processor->getLastBlockTimeSignature().numerator, 4);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor->getTimeSignature().numerator == 4; }));
}

TEST_F (ProcessorTest, UnusableHostTempoOrSignatureFallsBack)
{
    prepare (Set::stereo(), Set::stereo());
    waitForDefaultState();

    struct Row
    {
        bool hasPosition;
        juce::Optional<double> bpm;
        juce::Optional<TS> signature;
        double expectedBpm;
        int expectedNumerator;
        int expectedDenominator;
    };

    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Tempo and signature fall back separately. The first row loses its tempo of 0 to 120 but
    // keeps 7/8, while the fifth keeps 100 and has -3/4 replaced by 4/4. A zero in either half of
    // the signature discards both halves, and without a position both values are the fallbacks.
    const Row rows[] {
        { true, 0.0, TS { 7, 8 }, 120.0, 7, 8 },
        { true, -5.0, {}, 120.0, 4, 4 },
        { true, inf, TS { 0, 4 }, 120.0, 4, 4 },
        { true, nan, TS { 3, 0 }, 120.0, 4, 4 },
        { true, 100.0, TS { -3, 4 }, 100.0, 4, 4 },
        { false, {}, {}, 120.0, 4, 4 },
    };

    for (const auto& row : rows)
    {
        playHead.hasPosition = row.hasPosition;
        playHead.bpm = row.bpm;
        playHead.timeSignature = row.signature;
        process (silence (2, blockSize));
        EXPECT_EQ (processor->getLastBlockBpm(), row.expectedBpm);
        EXPECT_EQ (processor->getLastBlockTimeSignature().numerator, row.expectedNumerator);
        EXPECT_EQ (processor->getLastBlockTimeSignature().denominator, row.expectedDenominator);
    }
}

TEST_F (ProcessorTest, DryPathIsDelayedByTheReportedLatency)
{
    prepare (Set::stereo(), Set::stereo());
    waitForDefaultState();
    setParameter (PT::DryWet, 0.0f);

    // Let the mixer's own ramp settle, then move the latency: pitch on gives the shifter's.
    for (int i = 0; i < 20; ++i)
        process (silence (2, blockSize));

    setParameter (PT::PitchEnabled, 1.0f);
    // 4800 samples are 0.1 s at 48 kHz. The change of latency reaches the host side through the
    // message thread, hence the wait.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor->getLatencySamples() == 4800; }));

    for (int i = 0; i < 2; ++i)
        process (silence (2, blockSize));

    // The taps' echoes come two seconds and more later: the first ten blocks are the dry path.
    juce::AudioBuffer<float> out (2, 10 * blockSize);

    // The impulse sits at sample 10 of the first block and is due at 10 + 4800 = 4810, which is
    // sample 202 of the tenth block, so ten blocks are just enough. Only channel 0 is copied,
    // which leaves channel 1 of out unwritten and not to be read.
    for (int b = 0; b < 10; ++b)
        out.copyFrom (0, b * blockSize, process (b == 0 ? impulse (2, blockSize, 10) : silence (2, blockSize)), 0, 0, blockSize);

    EXPECT_EQ (firstNonZero (out, 0), 4810);
    EXPECT_NEAR (out.getSample (0, 4810), 1.0f, 1e-6f);
}

TEST_F (ProcessorTest, FirstBlockAfterPrepareIsNotFadedIn)
{
    waitForDefaultState();
    // Set before prepare on purpose: preparing must start the mix at its target. A ramp still
    // running from another value would scale the impulse, which lies on the very first sample.
    setParameter (PT::DryWet, 0.0f);
    prepare (Set::stereo(), Set::stereo());

    const auto out = process (impulse (2, blockSize));
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 0), 1.0f);
}

TEST_F (ProcessorTest, MonoInputFillsBothOutputChannels)
{
    prepare (Set::mono(), Set::stereo());
    waitForDefaultState();
    setParameter (PT::DryWet, 0.0f);

    for (int i = 0; i < 20; ++i)
        process (silence (2, blockSize));

    auto in = ramp (2, blockSize);
    // With the second channel emptied, anything found there afterwards must have been copied from
    // channel 0.
    in.clear (1, 0, blockSize);

    for (const auto bypassed : { false, true })
    {
        const auto out = process (in, bypassed);

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_NEAR (out.getSample (0, i), in.getSample (0, i), 1e-6f) << bypassed;
            ASSERT_NEAR (out.getSample (1, i), in.getSample (0, i), 1e-6f) << bypassed;
        }
    }
}

TEST_F (ProcessorTest, OversizedBlockPassesInputAndClearsTheRest)
{
    prepare (Set::mono(), Set::stereo());
    // One sample more than the prepared block size is the smallest block that counts as oversized.
    // The ramp also fills channel 1, which is no input in this layout, so the zeros expected there
    // prove that it was cleared.
    const auto in = ramp (2, blockSize + 1);
    const auto out = process (in);

    for (int i = 0; i < blockSize + 1; ++i)
    {
        // Exact equality holds because the input is passed through with no gain, mix or ramp
        // applied, so the default state need not be awaited either.
        ASSERT_EQ (out.getSample (0, i), in.getSample (0, i));
        ASSERT_EQ (out.getSample (1, i), 0.0f);
    }
}

TEST_F (ProcessorTest, BuffersThatDoNotFitAreSilent)
{
    prepare (Set::stereo(), Set::create5point1());

    // Two channels can't hold the six of the 5.1 output, so the whole buffer is silenced instead
    // of being partly processed.
    const auto narrow = process (ramp (2, blockSize));
    EXPECT_EQ (narrow.getMagnitude (0, blockSize), 0.0f);

    // Unprepared: the audio callback is silent and bypass passes the input through.
    processor = std::make_unique<MainPluginProcessor>();
    const auto in = ramp (2, blockSize);
    EXPECT_EQ (process (in).getMagnitude (0, blockSize), 0.0f);

    const auto bypassed = process (in, true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (bypassed.getSample (ch, i), in.getSample (ch, i));
}

TEST_F (ProcessorTest, PreferredConfigurationRePreparesTheProcessor)
{
    prepare (Set::stereo(), Set::create7point1point4());
    auto& channels = processor->getPluginChannelConfiguration();

    ASSERT_TRUE (channels.setPreferredChannelConfiguration ({ Set::mono(), Set::create5point1() }));
    EXPECT_EQ (channels.getRunningInputChannelCount(), 1);
    EXPECT_EQ (channels.getRunningOutputChannelCount(), 6);

    // The block is prepared for mono -> 5.1 now: channels past 6 are cleared, the rest runs.
    juce::AudioBuffer<float> buffer (12, blockSize);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    // Channel 11 is the last of the twelve in the original 7.1.4 layout and lies outside the six
    // now running. The sample put there would survive if the processor left the surplus channels
    // alone.
    buffer.setSample (11, 0, 1.0f);
    const auto out = process (buffer);
    EXPECT_EQ (out.getMagnitude (11, 0, blockSize), 0.0f);
}

TEST_F (ProcessorTest, RePrepareBeforeTheHostsFirstPrepareDoesNothing)
{
    auto& channels = processor->getPluginChannelConfiguration();
    EXPECT_TRUE (channels.setPreferredChannelConfiguration ({ Set::mono(), Set::stereo() }));
    // Still silent, because choosing a configuration doesn't stand in for the host's prepare.
    EXPECT_EQ (process (ramp (2, blockSize)).getMagnitude (0, blockSize), 0.0f);

    prepare (Set::stereo(), Set::stereo());
    // The preference set earlier is remembered and wins over the host's stereo input: one channel
    // runs although two were offered.
    EXPECT_EQ (channels.getRunningInputChannelCount(), 1);
    EXPECT_EQ (channels.getRunningOutputChannelCount(), 2);
}

TEST_F (ProcessorTest, AudioCallbackDoesNotAllocate)
{
    const std::pair<Set, Set> layouts[] {
        { Set::mono(), Set::stereo() },
        { Set::stereo(), Set::stereo() },
        { Set::mono(), Set::create5point1() },
        { Set::stereo(), Set::create7point1point4() },
        { Set::create7point1point4(), Set::create7point1point4() },
    };

    for (const auto& [in, out] : layouts)
    {
        SCOPED_TRACE (out.getDescription().toStdString());
        processor = std::make_unique<MainPluginProcessor>();
        prepare (in, out);
        waitForDefaultState();

        // Sized by the output alone, which is enough because no row has more inputs than outputs.
        juce::AudioBuffer<float> buffer (out.size(), blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        // One block runs before the counter exists, so work done only on the first block isn't
        // counted. The buffers are also created beforehand, since their own allocations would be.
        processor->processBlock (buffer, midi);

        testing_support::ScopedAllocationCounter counter;
        for (int i = 0; i < 8; ++i)
        {
            buffer.setSample (0, 0, 1.0f);
            processor->processBlock (buffer, midi);
            processor->processBlockBypassed (buffer, midi);
        }
        EXPECT_EQ (counter.getCount(), 0u);
    }
}

TEST_F (ProcessorTest, LateParameterDeliveryAfterDestructionIsHarmless)
{
    waitForDefaultState();
    auto* volume = processor->getParameters()[0];
    // Setting the value away from the message thread leaves its delivery pending. The join makes
    // sure that the call has finished before the processor is destroyed.
    std::thread ([volume] { volume->setValue (0.2f); }).join();
    processor.reset();
    // Delivers what is still queued now that the processor is gone. Getting past this line without
    // a crash is the actual check.
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    SUCCEED();
}

TEST_F (ProcessorTest, BadNumbersAndExtremeAutomationNeverReachTheOutput)
{
    prepare (Set::stereo(), Set::create7point1point4());
    waitForDefaultState();

    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), 1.0e30f };
    auto& parameters = processor->getParameters();
    juce::AudioBuffer<float> buffer (12, blockSize);
    juce::MidiBuffer midi;

    for (int n = 0; n < 40; ++n)
    {
        for (int ch = 0; ch < 12; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, bad[static_cast<size_t> (i + ch) % std::size (bad)]);

        // Every parameter thrown between its ends every block.
        for (int p = 0; p < parameters.size(); ++p)
            parameters[p]->setValueNotifyingHost ((n + p) % 2 == 0 ? 0.0f : 1.0f);

        processor->processBlock (buffer, midi);
    }

    // 200 blocks are 102400 samples, about 2.1 s, so an echo two seconds after the bad input still
    // falls within the span that is checked. The sine's phase runs on across blocks, which keeps
    // the input free of jumps.
    for (int n = 0; n < 200; ++n)
    {
        for (int ch = 0; ch < 12; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, ch < 2 ? 0.5f * std::sin (0.01f * static_cast<float> (i + n * blockSize)) : 0.0f);

        processor->processBlock (buffer, midi);

        for (int ch = 0; ch < 12; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << n << " channel " << ch << " sample " << i;
    }
}

TEST_F (ProcessorTest, ABadInputSampleAnywhereBecomesSilenceAndNothingElseChanges)
{
    prepare (Set::stereo(), Set::stereo());
    waitForDefaultState();
    setParameter (flat::ParameterType::DryWet, 0.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // The dry/wet ramp settles on fully dry first.
    for (int n = 0; n < 40; ++n)
    {
        // Cleared on every pass because processBlock writes its output into the same buffer.
        buffer.clear();
        processor->processBlock (buffer, midi);
    }

    // Stays between 0.05 and 0.55, so a good sample wrongly silenced misses its expected value by
    // far more than the tolerance. The offset of 100 samples makes the two channels differ.
    const auto input = [] (int ch, int i) { return 0.25f * std::sin (0.01f * static_cast<float> (i + 100 * ch)) + 0.3f; };
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    // The first and last samples of a block are included because loops tend to go wrong at their
    // ends. The same processor is used throughout, so damage carried over from one bad value would
    // show up in the next block.
    const std::pair<int, int> places[] { { 0, 0 }, { 1, blockSize - 1 }, { 0, 37 }, { 1, 300 } };

    for (const auto value : bad)
        for (const auto& [badChannel, badIndex] : places)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, input (ch, i));

            buffer.setSample (badChannel, badIndex, value);
            processor->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto expected = ch == badChannel && i == badIndex ? 0.0f : input (ch, i);
                    ASSERT_NEAR (buffer.getSample (ch, i), expected, 1.0e-6f) << value << " at channel " << badChannel << " sample " << badIndex;
                }
        }
}

TEST_F (ProcessorTest, FullMeterQueueDoesNotMakeTheAudioThreadAllocate)
{
    prepare (Set::stereo(), Set::stereo());
    waitForDefaultState();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    processor->processBlock (buffer, midi);

    // No message-thread drain meanwhile: the meter's queue fills up and stays full.
    testing_support::ScopedAllocationCounter counter;
    // 400 blocks amount to about 4.3 s of audio with no messages pumped in between.
    for (int i = 0; i < 400; ++i)
    {
        // Written anew each time because the previous output has replaced the input, and a level
        // above zero gives the meter something to report.
        buffer.setSample (0, 0, 0.5f);
        processor->processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.getCount(), 0u);
}
