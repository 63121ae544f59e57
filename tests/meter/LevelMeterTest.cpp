/*
 * Follows levels from LevelMeter::push or measure through the meter's queue to the subscribed
 * displays, which a timer shared by the meters drains on the message thread. The tests themselves
 * run on that thread, so no level is delivered until they pump messages or pace the timer.
 * RecordingSubscriber notes what arrives, and the tests compare it exactly. The timer is common to
 * the whole process, so each timer test first waits until no earlier instance is left.
 */
#include "MeterTestSupport.h"

#include <dsp/meter/LevelMeterSharedTimer.h>

#include <support/AllocationCounter.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using meter_testing::asPairs;
using meter_testing::Received;
using meter_testing::RecordingSubscriber;
using testing_support::pumpMessagesUntil;
using SharedTimer = LevelMeter::SharedTimer;

namespace
{
bool noTimerLeft()
{
    // A timer whose last meter went away on another thread lives on until messages are pumped, so
    // reading the count once would not be enough.
    return pumpMessagesUntil ([] { return SharedTimer::getNumLiveInstances() == 0; });
}

bool waitForMessages (const RecordingSubscriber& display, size_t count)
{
    // Surplus messages also satisfy this condition. Tests that must rule them out follow up with
    // waitForTwoMoreDrains.
    return pumpMessagesUntil ([&] { return display.received.size() >= count; });
}

/** Two more ticks of the shared timer: whatever was queued before has been handed over. */
bool waitForTwoMoreDrains (const RecordingSubscriber& display)
{
    const auto drains = display.drains;
    return pumpMessagesUntil ([&] { return display.drains >= drains + 2; });
}
} // namespace

//==============================================================================
TEST (LevelMeterTimer, OneTimerForAllMetersAndANewOneAfterTheLastHasGone)
{
    ASSERT_TRUE (noTimerLeft());

    // This has to be a weak pointer: a shared one would keep the timer alive, and the expiry
    // checks below could not succeed.
    std::weak_ptr<SharedTimer> first;

    {
        auto a = std::make_unique<LevelMeter>();
        first = SharedTimer::getInstance();
        EXPECT_EQ (SharedTimer::getNumLiveInstances(), 1);
        EXPECT_TRUE (first.lock()->isRunning());

        auto b = std::make_unique<LevelMeter>();
        EXPECT_EQ (SharedTimer::getNumLiveInstances(), 1);
        EXPECT_EQ (first.lock(), SharedTimer::getInstance());
        EXPECT_EQ (first.lock()->getNumMeters(), 2u);

        a.reset();
        EXPECT_EQ (first.lock()->getNumMeters(), 1u);
    }

    // No messages are pumped before these checks, so a last meter destroyed on the message thread
    // must take the timer with it at once.
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (SharedTimer::getNumLiveInstances(), 0);

    LevelMeter next;
    EXPECT_EQ (SharedTimer::getNumLiveInstances(), 1);
    EXPECT_TRUE (first.expired());
    EXPECT_TRUE (SharedTimer::getInstance()->isRunning());
}

TEST (LevelMeterTimer, LastMeterLeavingOffTheMessageThreadDestroysTheTimerOnTheMessageThread)
{
    ASSERT_TRUE (noTimerLeft());

    auto meter = std::make_unique<LevelMeter>();
    // The join completes the destruction before the count is read, while the message loop has not
    // had a turn yet.
    std::thread ([&] { meter.reset(); }).join();

    // A JUCE timer must not die on another thread while its tick may be running.
    EXPECT_EQ (SharedTimer::getNumLiveInstances(), 1);
    EXPECT_TRUE (noTimerLeft());
}

TEST (LevelMeterTimer, MetersComeAndGoOnOtherThreadsWhileTheTimerDrains)
{
    ASSERT_TRUE (noTimerLeft());

    // The keeper holds the timer for the whole test, so the short-lived meters join and leave one
    // instance instead of starting new ones.
    auto keeper = std::make_unique<LevelMeter>();
    RecordingSubscriber display;
    display.subscribe (*keeper);

    std::atomic<bool> stop { false };
    std::atomic<int> created { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 3; ++t)
        threads.emplace_back ([&] {
            while (! stop)
            {
                LevelMeter meter;
                meter.push ({ 0, 0.5 });
                ++created;
            }
        });

    // An ASSERT would return early here and destroy joinable threads, which calls std::terminate.
    // Waiting for both six drains and over 100 meters makes the two activities overlap.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return display.drains >= 6 && created > 100; }));
    stop = true;

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (SharedTimer::getInstance()->getNumMeters(), 1u);
    EXPECT_EQ (display.callsOffMessageThread, 0);

    display.unsubscribe();
    keeper.reset();
    EXPECT_TRUE (noTimerLeft());
}

TEST (LevelMeterTimer, APacerDrainsOnThirtyOfAHundredRefreshesASecondAndTheTimerTakesOverWhenTheyStop)
{
    ASSERT_TRUE (noTimerLeft());

    auto meter = std::make_unique<LevelMeter>();
    RecordingSubscriber display;
    display.subscribe (*meter);

    auto pacer = std::make_unique<SharedTimer::Pacer>();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // One second of refreshes at 100 Hz, the message loop never running: every drain is paced.
    const auto before = display.drains;

    // The stamps run from 0 to 990 ms. If each drain waited for the first refresh at least 33 ms
    // after the previous drain, it would come every 40 ms, which makes only 25 drains (0, 40, ...
    // 960). Reaching 30 takes a schedule that carries the remainder over.
    for (int i = 0; i < 100; ++i)
        pacer->pace (start + 10.0 * i);

    EXPECT_EQ (display.drains - before, 30);
    EXPECT_TRUE (SharedTimer::getInstance()->isPaced());

    // A refresh right after a tick drains nothing.
    pacer->pace (start + 991.0);
    EXPECT_EQ (display.drains - before, 30);

    // No refresh comes any more (a window the system stopped refreshing): the timer drains again.
    const auto paced = display.drains;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return display.drains >= paced + 3; }));
    EXPECT_FALSE (SharedTimer::getInstance()->isPaced());

    // The next refresh takes over again, and the timer ticks on its own once the pacer has gone.
    pacer->pace (juce::Time::getMillisecondCounterHiRes());
    EXPECT_TRUE (SharedTimer::getInstance()->isPaced());
    // Destroying the pacer ends the pacing without any pumping, while the remaining meter keeps
    // the timer running.
    pacer.reset();
    EXPECT_FALSE (SharedTimer::getInstance()->isPaced());
    EXPECT_TRUE (SharedTimer::getInstance()->isRunning());
    EXPECT_TRUE (waitForTwoMoreDrains (display));

    display.unsubscribe();
    meter.reset();
    EXPECT_TRUE (noTimerLeft());
}

TEST (LevelMeterTimer, APacerWithoutMetersStartsNoTimerAndTheFirstMeterWaitsForItsPace)
{
    ASSERT_TRUE (noTimerLeft());

    SharedTimer::Pacer pacer;
    pacer.pace (juce::Time::getMillisecondCounterHiRes());
    EXPECT_FALSE (SharedTimer::getInstance()->isRunning());

    LevelMeter meter;
    RecordingSubscriber display;
    display.subscribe (meter);
    EXPECT_TRUE (SharedTimer::getInstance()->isPaced());

    const auto before = display.drains;
    // A stamp one second ahead is past the next due drain. It yields a single drain, not the
    // thirty that would fit into the gap, so missed drains are not made up for.
    pacer.pace (juce::Time::getMillisecondCounterHiRes() + 1000.0);
    EXPECT_EQ (display.drains, before + 1);

    display.unsubscribe();
}

//==============================================================================
TEST (LevelMeterDelivery, MessagesArriveInPushOrderOnTheMessageThread)
{
    LevelMeter meter;
    RecordingSubscriber display;
    display.subscribe (meter);
    display.subscribe (meter); // subscribing twice still delivers once

    Received pushed;

    for (int i = 0; i < 50; ++i)
    {
        // Rising values on alternating channels make a lost, repeated or swapped message show up
        // in the exact comparison.
        pushed.emplace_back (i % 2, i / 100.0);
        ASSERT_TRUE (meter.push ({ i % 2, i / 100.0 }));
    }

    ASSERT_TRUE (waitForMessages (display, pushed.size()));
    ASSERT_TRUE (waitForTwoMoreDrains (display)); // and nothing more arrives

    EXPECT_EQ (asPairs (display.received), pushed);
    // All fifty messages may arrive in a single drain, so only a lower bound holds.
    EXPECT_GE (display.drains, 1);
    EXPECT_EQ (display.callsOffMessageThread, 0);
    EXPECT_TRUE (meter.subscribe (nullptr).isEmpty());
}

TEST (LevelMeterDelivery, MeasuresOnlyTheGivenSamplesOfEveryChannel)
{
    LevelMeter meter;
    RecordingSubscriber display;
    display.subscribe (meter);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, -0.75f);
    buffer.setSample (0, 20, 0.5f);
    buffer.setSample (1, 5, 0.25f);
    buffer.setSample (1, 40, 0.9f); // beyond the 32 samples written in the first block

    juce::AudioBuffer<double> doubles (1, 8);
    doubles.clear();
    doubles.setSample (0, 3, -0.125);

    // Each call sends one message per channel with the largest absolute sample. A call with zero
    // samples still sends 0.0 for both channels.
    meter.measure (buffer, 32);
    meter.measure (buffer, 0);
    meter.measure (buffer);
    meter.measure (doubles);
    // The sub-block covers samples 30 to 49. It misses both peaks of channel 0 but includes sample
    // 40 of channel 1, hence the final 0.0 and 0.9f.
    meter.measure (juce::dsp::AudioBlock<float> (buffer).getSubBlock (30, 20));

    // 0.9f widened to double differs from 0.9, and the pairs are compared without tolerance, so
    // the expected value has to pass through float too.
    const Received expected { { 0, 0.75 }, { 1, 0.25 }, { 0, 0.0 }, { 1, 0.0 }, { 0, 0.75 }, { 1, static_cast<double> (0.9f) }, { 0, 0.125 }, { 0, 0.0 }, { 1, static_cast<double> (0.9f) } };

    ASSERT_TRUE (waitForMessages (display, expected.size()));
    EXPECT_EQ (asPairs (display.received), expected);
}

TEST (LevelMeterDelivery, OneChannelDisplayFollowsTheLouderChannelOfAStereoMeter)
{
    LevelMeter meter;
    RecordingSubscriber mono (1);
    mono.subscribe (meter);
    ASSERT_EQ (mono.getNumChannels(), 1);
    // Reads the clock once, so that later read-outs measure their interval from here.
    mono.getLevel (0);

    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (0, 3, 0.25f);
    buffer.setSample (1, 7, -0.5f);
    meter.measure (buffer);

    // Both channels' messages still reach the one-channel display, because the folding happens
    // there and not in the meter.
    ASSERT_TRUE (waitForMessages (mono, 2));
    EXPECT_EQ (mono.getLevel (0), 0.5);
    EXPECT_EQ (mono.getPeak (0), 0.5);
}

TEST (LevelMeterDelivery, ClipsOnASingle1point001SampleButNotOnFullScale)
{
    LevelMeter meter;
    RecordingSubscriber display;
    display.subscribe (meter);

    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (0, 3, 1.0f);
    // The sample is negative, so the clip check has to work on the magnitude.
    buffer.setSample (1, 9, -1.001f);
    meter.measure (buffer);

    ASSERT_TRUE (waitForMessages (display, 2));
    EXPECT_FALSE (display.isClipping (0));
    EXPECT_TRUE (display.isClipping (1));
}

TEST (LevelMeterDelivery, DestroyedMeterLeavesItsDisplaysAtZeroAndSafelyUnsubscribed)
{
    auto meter = std::make_unique<LevelMeter>();
    RecordingSubscriber display;
    display.subscribe (*meter);
    display.getLevel (0);

    meter->push ({ 0, 0.8 });
    ASSERT_TRUE (waitForMessages (display, 1));
    EXPECT_EQ (display.getLevel (0), 0.8);

    const auto drains = display.drains;
    // Destroying the meter calls the display directly: one more drain is counted although nothing
    // is pumped. The clock has not moved either, so the 0.0 below comes from a reset and not from
    // decay.
    meter.reset();

    EXPECT_EQ (display.drains, drains + 1);
    EXPECT_EQ (display.getLevel (0), 0.0);
    display.unsubscribe(); // runs the subscription into the orphaned list
    EXPECT_TRUE (noTimerLeft());
}

//==============================================================================
TEST (LevelMeterQueue, FullQueueNeitherAllocatesNorLosesAChannelsMaximum)
{
    LevelMeter meter;
    RecordingSubscriber display;
    display.subscribe (meter);

    const auto capacity = meter.getQueueCapacity();
    ASSERT_GE (capacity, static_cast<size_t> (LevelMeter::queueSize));

    // No tick can run in between: this thread is the message thread and pumps nothing here.
    const auto total = static_cast<int> (capacity) * 10;
    Received firstQueued;
    std::size_t allocations = 0;

    {
        // The counter's scope holds only the pushes. The vectors filled elsewhere in the test
        // allocate and have to stay outside it.
        testing_support::ScopedAllocationCounter counter;

        for (int i = 0; i < total; ++i)
            if (! meter.push ({ i % 2, (i + 1.0) / total }))
                ADD_FAILURE() << "message " << i << " dropped";

        allocations = counter.getCount();
    }

    for (int i = 0; i < static_cast<int> (capacity); ++i)
        firstQueued.emplace_back (i % 2, (i + 1.0) / total);

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (meter.getQueueCapacity(), capacity) << "the queue must not grow";

    ASSERT_TRUE (waitForMessages (display, capacity));
    // Ticks alone deliver just the messages that fitted into the queue. The merged overflow stays
    // behind until another push.
    ASSERT_TRUE (waitForTwoMoreDrains (display)); // and nothing more arrives
    EXPECT_EQ (asPairs (display.received), firstQueued);

    // The next push has room again and first hands on each channel's maximum of the overflow.
    meter.push ({ 0, 0.0 });
    ASSERT_TRUE (waitForMessages (display, capacity + 3));

    // The values rise with i and total is even. The last push was therefore channel 1 with total /
    // total = 1.0, and the one before it channel 0 with (total - 1) / total. Both maxima come
    // ahead of the new 0.0.
    const Received tail { { 0, (total - 1.0) / total }, { 1, 1.0 }, { 0, 0.0 } };
    EXPECT_EQ (asPairs (display.received, capacity), tail);
    // Merged messages do not count as dropped, since their channel's maximum still arrives.
    EXPECT_EQ (meter.getNumDroppedMessages(), 0u);
}

TEST (LevelMeterQueue, MeasuringManyBlocksWithoutADrainNeverAllocates)
{
    LevelMeter meter;
    // Preparing comes before the counter starts, so an allocation made here is not held against
    // measuring.
    meter.prepareToPlay (12);

    juce::AudioBuffer<float> buffer (12, 64);
    for (int c = 0; c < 12; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.1f * static_cast<float> (c % 10), 64);

    testing_support::ScopedAllocationCounter counter;

    // This makes 24,000 messages without a drain, as nothing pumps messages in this test.
    for (int block = 0; block < 2000; ++block)
        meter.measure (buffer);

    // Only channels the merge cannot hold may be dropped; a 64-channel bound covers 12.
    EXPECT_TRUE (meter.push ({ 3, 0.3 }));
    // The merge accepts channels 0 to maxMergedChannels - 1. This value and -1 lie just outside at
    // either end, and these two refusals make up the drop count below.
    EXPECT_FALSE (meter.push ({ LevelMeter::maxMergedChannels, 0.3 }));
    EXPECT_FALSE (meter.push ({ -1, 0.3 }));
    EXPECT_EQ (counter.getCount(), 0u);
    EXPECT_EQ (meter.getNumDroppedMessages(), 2u);
}

//==============================================================================
TEST (LevelMeterChannels, ChangedCountIsAppliedByTheNextTickWhichDiscardsOlderMessages)
{
    LevelMeter meter;
    RecordingSubscriber display (64);
    display.subscribe (meter);
    ASSERT_EQ (display.channelChanges, (std::vector<int> { 2 }));

    meter.push ({ 0, 0.5 });
    meter.prepareToPlay (2); // same count: nothing happens, the message stays
    ASSERT_TRUE (waitForMessages (display, 1));
    EXPECT_EQ (display.channelChanges, (std::vector<int> { 2 }));

    meter.push ({ 1, 0.6 });
    // The change divides the queued messages: { 1, 0.6 } came before it and is discarded by the
    // tick, { 5, 0.9 } came after it and is kept.
    meter.prepareToPlay (6);
    meter.push ({ 5, 0.9 });

    // The meter reports the new count immediately, whereas the display learns of it in the next
    // tick.
    EXPECT_EQ (meter.getNumChannels(), 6);
    EXPECT_EQ (display.channelChanges, (std::vector<int> { 2 })) << "prepare must not call displays";

    ASSERT_TRUE (waitForMessages (display, 2));
    EXPECT_EQ (display.channelChanges, (std::vector<int> { 2, 6 }));
    EXPECT_EQ (display.getNumChannels(), 6);
    EXPECT_EQ (asPairs (display.received), (Received { { 0, 0.5 }, { 5, 0.9 } }));

    // A display that joins sees the new count at once.
    RecordingSubscriber late (64);
    late.subscribe (meter);
    EXPECT_EQ (late.getNumChannels(), 6);
}

TEST (LevelMeterChannels, PrepareOnTheHostThreadWhileTheTimerDrains)
{
    LevelMeter meter;
    RecordingSubscriber display (64);
    display.subscribe (meter);

    // Each layout has its own level, so a message measured for the other layout shows up.
    constexpr float narrowLevel = 0.25f, wideLevel = 0.75f;
    int mismatches = 0;
    display.check = [&] (const LevelMessage& m, int numChannels) {
        // Both levels are exact in binary, so float and double compare equal without a tolerance.
        // The check runs inside onLevelMessage on the message thread, so a plain int is enough for
        // the count.
        if (m.peak != (numChannels == 6 ? wideLevel : narrowLevel))
            ++mismatches;
    };

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };

    // The host switches layouts once per tick it has seen, so that the ticks keep finding new
    // counts, and keeps measuring (with the usual audio-thread pace) in between.
    std::thread host ([&] {
        juce::AudioBuffer<float> narrow (2, 64), wide (6, 64);
        for (int c = 0; c < 6; ++c)
        {
            if (c < 2)
                juce::FloatVectorOperations::fill (narrow.getWritePointer (c), narrowLevel, 64);
            juce::FloatVectorOperations::fill (wide.getWritePointer (c), -wideLevel, 64);
        }

        auto isWide = false;
        // No drain count is negative, so the first pass always switches the layout.
        auto lastDrain = -1;

        while (! stop)
        {
            if (const auto drain = display.drainsSeen.load(); drain != lastDrain)
            {
                lastDrain = drain;
                isWide = ! isWide;
                meter.prepareToPlay (isWide ? 6 : 2);
                ++rounds;
            }

            meter.measure (isWide ? wide : narrow);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        // Ends on six channels whichever layout the loop stopped at, so the wait after the join
        // has a definite state to look for.
        meter.prepareToPlay (6);
        meter.measure (wide);
    });

    EXPECT_TRUE (pumpMessagesUntil ([&] { return display.drains >= 12 && rounds >= 10; }));
    stop = true;
    host.join();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return display.getNumChannels() == 6 && ! display.received.empty() && display.received.back().peak == wideLevel; }));

    EXPECT_EQ (display.callsOffMessageThread, 0);
    EXPECT_EQ (display.messagesBeyondCount, 0);
    EXPECT_EQ (mismatches, 0);
    EXPECT_GE (display.channelChanges.size(), 6u);
}
