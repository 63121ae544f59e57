#include <dsp/DelayLine.h>
#include <model/TypedParameter.h>
#include <processor/MainPluginProcessor.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

// A tap's value has two inputs, its offset (edited on the message thread) and the global
// parameter (automated on the audio thread, which makes every tap follow it at once). Edits and
// follows race here round after round; whichever lands last, the tap sounds as the global value
// and the last edit's offset say once a block has passed. Meant for the thread sanitizer too.
namespace
{
using PT = flat::ParameterType;

constexpr int maxBlock = 512;
constexpr int raceBlock = 16; // many follows while the message thread edits
constexpr float input = 0.25f;

juce::AudioProcessorParameter& parameterOf (MainPluginProcessor& processor, PT kind)
{
    auto* p = findParameterOfType (processor.getParameters(), kind);

    if (p == nullptr)
        throw std::runtime_error ("no such parameter");

    return *p;
}

struct LastTap : DelayLineList::Subscriber
{
    void onDelayLineUpdated (int tapId, const DelayLine* line) override { id = line != nullptr ? tapId : id; }
    int id = -1;
};

/** What one block of constant input gives on the left output. */
float render (MainPluginProcessor& processor, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::MidiBuffer midi;

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, numSamples);

    processor.processBlock (buffer, midi);
    return buffer.getSample (0, numSamples - 1);
}
} // namespace

TEST (TapEditRace, TheLastEditWinsOverTheAudioThreadsFollows)
{
    MainPluginProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000.0, maxBlock);

    auto& list = processor.getDelayLineList();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return list.getNumDelayLines() == 4; }));

    // One tap with no delay, unfiltered and unpanned, wet only: the output is the input times
    // the tap's gain.
    list.removeAllDelayLines();
    list.addDelayLineAtPosition (0.0);
    LastTap last;
    last.subscribe (list);
    const auto id = last.id;
    const auto* tap = list.findDelayLine (id);
    ASSERT_NE (tap, nullptr);

    for (const auto& [kind, value] : { std::pair { PT::HiPassLowPassEnabled, 0.0f }, { PT::PanEnabled, 0.0f }, { PT::DryWet, 1.0f } })
        parameterOf (processor, kind).setValueNotifyingHost (value);

    // Past the dry/wet mixer's ramp.
    for (int i = 0; i < 10; ++i)
        render (processor, maxBlock);

    auto& volume = parameterOf (processor, PT::Volume);
    std::mt19937 random (5);

#if ORMELT_SANITIZED_BUILD
    constexpr int rounds = 60;
#else
    constexpr int rounds = 300;
#endif

    for (int round = 0; round < rounds; ++round)
    {
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };

        // Automation moves the global volume before every block, so every block follows it.
        std::thread audio ([&] {
            std::mt19937 automation (static_cast<unsigned> (round));

            while (! stop.load() || blocks.load() < 2)
            {
                volume.setValue (std::uniform_real_distribution<float> (0.55f, 0.75f) (automation));
                render (processor, raceBlock);
                ++blocks;
            }
        });

        // Edits all the while the audio thread follows, the last one at any moment of a block.
        while (blocks.load() < 1)
            std::this_thread::yield();

        for (const auto end = blocks.load() + 8; blocks.load() < end;)
            list.setPosition (id, 0.0, PT::Volume, std::uniform_real_distribution<float> (0.5f, 0.8f) (random));

        stop = true;
        audio.join();

        // Nothing moves any more: one block later the tap sounds as its model says.
        render (processor, maxBlock);
        const auto decibels = tap->getRealValue (PT::Volume);
        const auto expected = input * (decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f);
        const auto heard = render (processor, maxBlock);
        ASSERT_NEAR (heard, expected, 1.0e-6f * expected) << "round " << round << ": the tap sounds at " << 20.0f * std::log10 (heard / input) << " dB, its model says " << decibels << " dB";
    }

    // Let the parameters' posted deliveries run before the processor goes.
    EXPECT_TRUE (testing_support::deliverPostedMessages (2));
}
