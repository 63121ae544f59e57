#include <dsp/DelayLine.h>
#include <model/TypedParameter.h>
#include <processor/MainPluginProcessor.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

// Drives the processor the way hosts do, all at once: an audio thread rendering blocks of
// varying size (and bypassed now and then) with automation, a host thread re-preparing with new
// layouts and rates and saving the state, and the message thread editing taps, parameters,
// the channel preference and restoring states. Meant for the thread sanitizer; in other builds
// it checks that nothing crashes and the output stays finite.
namespace
{
using Set = juce::AudioChannelSet;
using PT = flat::ParameterType;

constexpr int maxChannels = 12;
constexpr int maxBlock = 512;

/** A block of noise on every channel, numSamples long. */
void fillWithNoise (juce::AudioBuffer<float>& buffer, int numSamples, std::mt19937& random)
{
    buffer.setSize (maxChannels, numSamples, false, false, true);

    for (int ch = 0; ch < maxChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, std::uniform_real_distribution<float> (-1.0f, 1.0f) (random));
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

juce::AudioProcessor::BusesLayout makeLayout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

/** Keeps the ids of the live taps, as the editor's rows do. */
struct TapIds : DelayLineList::Subscriber
{
    void onDelayLineUpdated (int id, const DelayLine* line) override
    {
        if (line != nullptr)
            live.insert (id);
        else
            live.erase (id);
    }

    int pick (std::mt19937& random) const
    {
        if (live.empty())
            return -1;

        auto it = live.begin();
        std::advance (it, static_cast<long> (random() % live.size()));
        return *it;
    }

    std::set<int> live;
};

constexpr int messageIterations = 200;
constexpr int maxHostPrepares = 6;
constexpr size_t maxTaps = 6;
} // namespace

TEST (ProcessorStress, AudioHostAndMessageThreadsTogether)
{
    auto processor = std::make_unique<MainPluginProcessor>();
    testing_support::FakePlayHead playHead;
    playHead.bpm = 140.0;
    playHead.timeSignature = juce::AudioPlayHead::TimeSignature { 3, 4 };
    processor->setPlayHead (&playHead);

    ASSERT_TRUE (processor->setBusesLayout (makeLayout (Set::stereo(), Set::create7point1point4())));
    processor->prepareToPlay (48000.0, maxBlock);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor->getDelayLineList().getNumDelayLines() == 4; }));

    juce::MemoryBlock savedState;
    processor->getStateInformation (savedState);

    std::atomic<bool> stop { false };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        std::mt19937 random (1);
        juce::AudioBuffer<float> buffer (maxChannels, maxBlock);
        juce::MidiBuffer midi;
        const int sizes[] { 1, 64, 333, maxBlock, 17, 256 };
        auto& parameters = processor->getParameters();

        for (int n = 0; ! stop.load(); ++n)
        {
            fillWithNoise (buffer, sizes[static_cast<size_t> (n) % std::size (sizes)], random);

            if (n % 23 == 0)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);

            // Host automation arrives on the audio thread.
            if (n % 7 == 0)
                parameters[n % parameters.size()]->setValue (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));

            if (! allFinite (buffer))
                nonFinite = true;

            ++blocks;
        }
    });

    std::thread host ([&] {
        const double rates[] { 44100.0, 48000.0, 96000.0 };
        const Set outputs[] { Set::create7point1point4(), Set::create5point1(), Set::stereo() };

        // A handful of re-prepares: each one prepares every tap, pitch shifter included.
        int prepares = 0;

        for (int n = 0; ! stop.load(); ++n)
        {
            if (n % 3 == 0 && prepares++ < maxHostPrepares)
            {
                processor->setBusesLayout (makeLayout (Set::stereo(), outputs[static_cast<size_t> (n / 3) % std::size (outputs)]));
                processor->prepareToPlay (rates[static_cast<size_t> (n) % std::size (rates)], maxBlock);
            }

            juce::MemoryBlock state;
            processor->getStateInformation (state);

            // Yield so the other threads run; ordering never depends on it.
            std::this_thread::yield();
        }
    });

    std::mt19937 random (2);
    auto& taps = processor->getDelayLineList();
    TapIds ids;
    ids.subscribe (taps);
    auto& channels = processor->getPluginChannelConfiguration();
    const kdsp::ChannelConfiguration preferences[] {
        { Set::stereo(), Set::stereo() },
        { Set::disabled(), Set::create7point1point4() },
        { Set::mono(), Set::mono() },
        { Set::disabled(), Set::create5point1() },
        { Set::disabled(), Set::disabled() },
    };

    for (int n = 0; n < messageIterations; ++n)
    {
        const auto bars = std::uniform_real_distribution<double> (0.0, 4.0) (random);

        switch (n % 10)
        {
            case 0:
                if (ids.live.size() < maxTaps)
                    taps.addDelayLineAtPosition (bars);
                break;
            case 1:
                if (ids.live.size() < maxTaps)
                    taps.addDelayLineAtPosition (bars, n % 20 == 1 ? PT::Pitch : PT::Pan, 0.8f);
                break;
            case 2:
                if (const auto id = ids.pick (random); id >= 0)
                {
                    taps.duplicateDelayLine (id);
                    taps.setPosition (id, bars, PT::Volume, 0.3f);
                    taps.setPosition (ids.pick (random), bars, PT::HiPass, 0.2f, PT::LowPass, 0.9f);
                    taps.removeDelayLine (ids.pick (random));
                }
                break;
            case 3: channels.setPreferredChannelConfiguration (preferences[static_cast<size_t> (n / 10) % std::size (preferences)]); break;
            case 4:
                for (auto* p : processor->getParameters())
                    p->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
                break;
            case 5: processor->setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize())); break;
            case 6:
                processor->getStateInformation (savedState);
                savedState.reset();
                processor->getStateInformation (savedState);
                break;
            case 7:
                taps.removeAllDelayLines();
                taps.addDelayLineAtPosition (0.5);
                break;
            case 8:
                processor->setHostSyncEnabled (n % 20 == 8);
                processor->setBpm (60.0 + n, false);
                break;
            case 9: processor->getParameters()[12]->setValueNotifyingHost (n % 20 == 9 ? 1.0f : 0.0f); break;
        }

        // Lets the message thread take in what the other threads posted meanwhile.
        testing_support::deliverPostedMessages();
    }

    stop = true;
    audio.join();
    host.join();
    EXPECT_TRUE (testing_support::deliverPostedMessages (2));

    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (nonFinite.load());
    processor.reset();
}

// The pitch path under the same pressure for a few seconds: pitch on with every tap shifting,
// Global Pitch automated at every block and the switch now and then from the audio thread,
// while the message thread adds, removes and re-pitches taps (each new one preparing a shifter
// of its own beside the running ones) and re-prepares through the channel preference, and a
// host thread prepares at new rates and saves the state.
TEST (ProcessorStress, PitchAutomationEditsAndPreparesTogether)
{
    auto processor = std::make_unique<MainPluginProcessor>();
    testing_support::FakePlayHead playHead;
    processor->setPlayHead (&playHead);

    ASSERT_TRUE (processor->setBusesLayout (makeLayout (Set::stereo(), Set::stereo())));
    processor->prepareToPlay (48000.0, maxBlock);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor->getDelayLineList().getNumDelayLines() == 4; }));

    auto& parameters = processor->getParameters();
    const auto find = [&] (PT kind) -> juce::AudioProcessorParameter* {
        for (auto* p : parameters)
            if (auto* typed = dynamic_cast<TypedParameter*> (p); typed != nullptr && typed->getType() == kind)
                return p;

        return nullptr;
    };

    auto* pitch = find (PT::Pitch);
    auto* pitchEnabled = find (PT::PitchEnabled);
    ASSERT_NE (pitch, nullptr);
    ASSERT_NE (pitchEnabled, nullptr);
    pitchEnabled->setValueNotifyingHost (1.0f);

    std::atomic<bool> stop { false };
    std::atomic<bool> nonFinite { false };
    std::atomic<float> peak { 0.0f };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        std::mt19937 random (3);
        juce::AudioBuffer<float> buffer (maxChannels, maxBlock);
        juce::MidiBuffer midi;
        const int sizes[] { maxBlock, 64, 333, 1, 256 };

        for (int n = 0; ! stop.load(); ++n)
        {
            fillWithNoise (buffer, sizes[static_cast<size_t> (n) % std::size (sizes)], random);

            // A lane drawn over the pitch, and the switch now and then, as automation arrives.
            pitch->setValue (0.5f + 0.5f * std::sin (0.01f * static_cast<float> (n)));

            if (n % 97 == 0)
                pitchEnabled->setValue (n % 194 == 0 ? 0.0f : 1.0f);

            processor->processBlock (buffer, midi);

            if (! allFinite (buffer))
                nonFinite = true;

            peak = std::max (peak.load(), buffer.getMagnitude (0, buffer.getNumSamples()));
            ++blocks;
        }
    });

    std::thread host ([&] {
        const double rates[] { 44100.0, 48000.0, 96000.0 };

        for (int n = 0; ! stop.load(); ++n)
        {
            if (n % 50 == 0 && n / 50 < maxHostPrepares)
                processor->prepareToPlay (rates[static_cast<size_t> (n / 50) % std::size (rates)], maxBlock);

            juce::MemoryBlock state;
            processor->getStateInformation (state);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    std::mt19937 random (4);
    auto& taps = processor->getDelayLineList();
    TapIds ids;
    ids.subscribe (taps);
    auto& channels = processor->getPluginChannelConfiguration();
    const kdsp::ChannelConfiguration preferences[] {
        { Set::disabled(), Set::disabled() },
        { Set::mono(), Set::stereo() },
        { Set::stereo(), Set::stereo() },
    };

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (4);

    for (int n = 0; std::chrono::steady_clock::now() < end; ++n)
    {
        const auto bars = std::uniform_real_distribution<double> (0.0, 2.0) (random);
        const auto semitones = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);

        switch (n % 6)
        {
            case 0:
            case 1:
                if (ids.live.size() < 12)
                    taps.addDelayLineAtPosition (bars, PT::Pitch, semitones);
                else
                    taps.removeDelayLine (ids.pick (random));
                break;
            case 2:
            case 3:
                if (const auto id = ids.pick (random); id >= 0)
                    taps.setPosition (id, bars, PT::Pitch, semitones);
                break;
            case 4:
                if (const auto id = ids.pick (random); id >= 0)
                    taps.setTextValue (id, PT::Pitch, juce::String (semitones * 24.0f - 12.0f), true);
                break;
            case 5:
                if (n % 60 == 5)
                    channels.setPreferredChannelConfiguration (preferences[static_cast<size_t> (n / 60) % std::size (preferences)]);
                break;
        }

        testing_support::deliverPostedMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    stop = true;
    audio.join();
    host.join();
    EXPECT_TRUE (testing_support::deliverPostedMessages (2));

    EXPECT_GT (blocks.load(), 100);
    EXPECT_FALSE (nonFinite.load());
    // Full-scale noise through at most a dozen taps and the dry path, none louder than unity: a
    // shifter that rings up under the jumps goes past this.
    EXPECT_LT (peak.load(), 13.0f);

    // Afterwards, given one state, it sounds exactly like a fresh instance given the same: nothing
    // the storm left behind (half-built taps, a stale layout, a shifter mid-frame) is heard.
    channels.setPreferredChannelConfiguration ({ Set::disabled(), Set::disabled() });
    pitchEnabled->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (processor->setBusesLayout (makeLayout (Set::stereo(), Set::stereo())));
    processor->prepareToPlay (48000.0, maxBlock);
    ASSERT_TRUE (testing_support::deliverPostedMessages (2));

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto numTaps = processor->getDelayLineList().getNumDelayLines();
    auto fresh = std::make_unique<MainPluginProcessor>();
    fresh->setPlayHead (&playHead);
    ASSERT_TRUE (fresh->setBusesLayout (makeLayout (Set::stereo(), Set::stereo())));
    fresh->prepareToPlay (48000.0, maxBlock);

    // Both restore it, since a state keeps each tap's values to within a rounding, not to the bit.
    const auto stormTaps = ids.live;
    processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    fresh->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] {
        const auto restored = std::none_of (stormTaps.begin(), stormTaps.end(), [&] (int id) { return ids.live.count (id) > 0; });
        return restored && static_cast<int> (ids.live.size()) == numTaps && fresh->getDelayLineList().getNumDelayLines() == numTaps;
    }));
    ASSERT_TRUE (testing_support::deliverPostedMessages (2));

    std::mt19937 random1 (5), random2 (5);
    juce::AudioBuffer<float> a (maxChannels, maxBlock), b (maxChannels, maxBlock);
    juce::MidiBuffer midi;

    for (int block = 0; block < 400; ++block)
    {
        fillWithNoise (a, maxBlock, random1);
        fillWithNoise (b, maxBlock, random2);
        processor->processBlock (a, midi);
        fresh->processBlock (b, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < maxBlock; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << ", channel " << ch << ", sample " << i;
    }

    fresh.reset();
    processor.reset();
}
