#include "ProcessorFixture.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <pthread.h>
#include <sched.h>

// The editor changes the channel configuration while the host plays: the processor re-prepares
// its 64 taps for the new layout on the message thread while the audio thread goes on, block
// after block at its real-time pace. No block may wait for the re-prepare, and once it is in the
// processor sounds as prepared for the new layout.
namespace
{
using Set = juce::AudioChannelSet;
using PT = flat::ParameterType;
using Clock = std::chrono::steady_clock;

constexpr double rate = 192000.0;
constexpr int block = 4096; // 21.3 ms at 192 kHz
constexpr int numTaps = 64;
// Tap k sits (k + 1) / 256 bars in: 7.8125 ms, exactly 1500 samples at 192 kHz and 120 bpm.
constexpr int tapSpacing = 1500;

/**
    How long the calling thread has been running or waiting for something other than the CPU:
    the wall time less what the thread spent ready to run while others had the CPU. On a loaded
    machine a block may be preempted for longer than it lasts; waiting for a lock is what counts
    here, and that is not time ready to run. Where the system does not tell, all of the wall time.
*/
class OwnTime
{
public:
    double now() const
    {
        const auto wall = std::chrono::duration<double> (Clock::now().time_since_epoch()).count();
        std::ifstream stat ("/proc/thread-self/schedstat");
        double running = 0.0, ready = 0.0;

        if (stat >> running >> ready)
            return wall - ready * 1.0e-9;

        return wall;
    }
};

class RePrepareWhilePlaying : public ProcessorTest
{
protected:
    /** The host's audio thread: one block of constant input on every channel per block
        duration, each processBlock timed, until told to stop. */
    void play()
    {
        sched_param parameters {};
        parameters.sched_priority = sched_get_priority_min (SCHED_FIFO) + 9;
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters); // where the system lets it

        juce::AudioBuffer<float> buffer (12, block);
        juce::MidiBuffer midi;
        OwnTime clock;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (block / rate));
        auto deadline = Clock::now();

        while (! stop.load())
        {
            std::this_thread::sleep_until (deadline);
            deadline = std::max (deadline + period, Clock::now());

            for (int ch = 0; ch < 12; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.01f, block);

            const auto start = clock.now();
            processor->processBlock (buffer, midi);
            const auto took = clock.now() - start;

            longestBlock = std::max (longestBlock.load(), took);
            ++blocks;

            // Before the re-prepare the last input channel is not heard: the input is stereo.
            if (buffer.getMagnitude (11, 0, block) > 0.0f && heardAt.load() < 0)
                heardAt = blocks.load();
        }
    }

    std::atomic<bool> stop { false };
    std::atomic<double> longestBlock { 0.0 };
    std::atomic<int> blocks { 0 }, heardAt { -1 };
};
} // namespace

TEST_F (RePrepareWhilePlaying, NoBlockWaitsForItAndTheNewLayoutSoundsRightAfterIt)
{
    const auto layout = Set::create7point1point4();
    auto& channels = processor->getPluginChannelConfiguration();
    ASSERT_TRUE (channels.setPreferredChannelConfiguration ({ Set::stereo(), layout }));
    prepare (layout, layout, rate, block);
    waitForDefaultState();

    // Unfiltered taps on a pass-through: each echoes its input on every channel, unchanged.
    auto& list = processor->getDelayLineList();
    list.removeAllDelayLines();

    for (int k = 0; k < numTaps; ++k)
        list.addDelayLineAtPosition ((k + 1) / 256.0);

    // Dry only while playing: the last output channel carries the last input channel once the
    // new layout is in, and nothing before (the taps onto 7.1.4 reach it too).
    setParameter (PT::HiPassLowPassEnabled, 0.0f);
    setParameter (PT::DryWet, 0.0f);

    std::thread audio ([this] { play(); });
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return blocks.load() >= 4; }, 60000));
    longestBlock = 0.0;

    // Auto: the host's 7.1.4 input runs; the processor re-prepares every tap for it.
    ASSERT_TRUE (channels.setPreferredChannelConfiguration ({}));
    const auto heard = testing_support::pumpMessagesUntil ([this] { return heardAt.load() >= 0 && blocks.load() >= heardAt.load() + 8; }, 300000);
    stop = true;
    audio.join();
    ASSERT_TRUE (heard) << "the new layout was never heard";

    const auto budget = block / rate;
#if ORMELT_SANITIZED_BUILD
    // The sanitizers slow the taps down past real time; a wait for the re-prepare still shows.
    const auto allowed = 10.0 * budget;
#else
    const auto allowed = budget;
#endif
    EXPECT_LT (longestBlock.load(), allowed) << "one block lasts " << budget * 1000.0 << " ms";
    std::printf ("The longest processBlock from the change until %d blocks after it was heard: %.2f ms of its own time; a block lasts %.2f ms\n",
                 blocks.load() - heardAt.load(),
                 longestBlock.load() * 1000.0,
                 budget * 1000.0);

    // Past every echo of what was played and the mix's ramp, an impulse of its own size on each
    // channel: the dry path at once, each tap at its delay, both at the sin3dB gain of a 50 % mix.
    setParameter (PT::DryWet, 50.0f);
    juce::AudioBuffer<float> buffer (12, block);
    juce::MidiBuffer midi;

    for (int b = 0; b < 30; ++b)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }

    const auto length = 25 * block;
    juce::AudioBuffer<float> out (12, length);
    constexpr int impulseAt = 100;

    for (int b = 0; b * block < length; ++b)
    {
        buffer.clear();

        if (b == 0)
            for (int ch = 0; ch < 12; ++ch)
                buffer.setSample (ch, impulseAt, static_cast<float> (ch + 1) / 16.0f);

        processor->processBlock (buffer, midi);

        for (int ch = 0; ch < 12; ++ch)
            out.copyFrom (ch, b * block, buffer, ch, 0, block);
    }

    const auto gain = std::sin (juce::MathConstants<float>::halfPi * 0.5f);

    for (int ch = 0; ch < 12; ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto offset = i - impulseAt;
            const auto echo = offset >= 0 && offset % tapSpacing == 0 && offset / tapSpacing <= numTaps;
            ASSERT_NEAR (out.getSample (ch, i), echo ? gain * static_cast<float> (ch + 1) / 16.0f : 0.0f, 1.0e-5f) << "channel " << ch << ", sample " << i;
        }
    }
}
