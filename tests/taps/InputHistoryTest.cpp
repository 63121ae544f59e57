#include "TapTestSupport.h"

#include <dsp/InputHistory.h>

#include <gtest/gtest.h>

#include <random>

using namespace taps_testing;

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed)
{
    juce::AudioBuffer<float> b (channels, samples);
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, uniform (random));

    return b;
}

/** Writes a block of the input into the processor's first channels, as the processor does, and
    runs the list over it. */
void renderBlock (DelayLineList& list, const juce::AudioBuffer<float>& input, int pos, int n, juce::AudioBuffer<float>& output)
{
    juce::AudioBuffer<float> scratch (output.getNumChannels(), n);
    scratch.clear();

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        scratch.copyFrom (ch, 0, input, ch, pos, n);

    juce::dsp::AudioBlock<float> block (scratch);
    list.process (block, 120.0, {});

    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        output.copyFrom (ch, pos, scratch, ch, 0, n);
}

/** A tap list on a test context with the filters off, so impulses keep their exact shape. */
class SharedHistoryFixture : public ::testing::Test
{
protected:
    void SetUp() override { setGlobal (context, PT::HiPassLowPassEnabled, 0.0f); }

    void prepare (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        list.prepare ({ rate, 512, static_cast<juce::uint32> (std::max (in.size(), out.size())) }, configurationOf (in, out));
    }

    TestContext context;
    DelayLineList list { context };
};
} // namespace

// Every reader of one history must hear exactly what a delay line of its own would give, fed
// from the reader's first block on: its own delay (whole, fractional, zero, the longest), its
// own gain, across ring wraps and blocks of every length.
TEST (InputHistory, ReadersAtTheirOwnDelaysMatchDelayLinesOfTheirOwn)
{
    constexpr int maximumDelay = 700;
    constexpr int maximumBlock = 256;
    const juce::dsp::ProcessSpec spec { rate, maximumBlock, 2 };
    using Reference = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    struct Reader
    {
        int firstBlock;
        float gain;
        bool randomDelay;
        float fixedDelay;
        std::int64_t heardSince = 0;
        std::unique_ptr<Reference> reference {};
    };

    Reader readers[] = {
        { 0, 1.0f, true, 0.0f },
        { 0, 1.0f, false, 0.0f },
        { 3, 0.5f, false, 123.25f },
        { 17, 1.0f, false, static_cast<float> (maximumDelay) },
        { 40, 0.25f, true, 0.0f },
    };

    InputHistory history;
    history.prepare (2, maximumBlock, maximumDelay);

    const auto input = noise (2, 30000, 3);
    std::vector<float> output (maximumBlock);
    std::minstd_rand random (4);
    std::uniform_int_distribution<int> lengths (1, maximumBlock);
    std::uniform_real_distribution<float> delays (0.0f, static_cast<float> (maximumDelay));

    int blockIndex = 0;

    for (int pos = 0; pos + maximumBlock <= input.getNumSamples(); ++blockIndex)
    {
        const auto n = lengths (random);
        history.write (juce::dsp::AudioBlock<const float> (input.getArrayOfReadPointers(), 2, static_cast<size_t> (pos), static_cast<size_t> (n)));
        ASSERT_EQ (history.getBlockStart(), pos);
        ASSERT_EQ (history.getBlockLength(), n);

        for (auto& reader : readers)
        {
            if (blockIndex < reader.firstBlock)
                continue;

            if (reader.reference == nullptr)
            {
                reader.reference = std::make_unique<Reference> (maximumDelay);
                reader.reference->prepare (spec);
                reader.heardSince = history.getBlockStart();
            }

            const auto delay = reader.randomDelay ? delays (random) : reader.fixedDelay;
            const auto whole = static_cast<int> (std::floor (delay));
            reader.reference->setDelay (delay);

            for (int ch = 0; ch < 2; ++ch)
            {
                history.read (ch, whole, delay - static_cast<float> (whole), reader.gain, reader.heardSince, output.data(), n);

                for (int i = 0; i < n; ++i)
                {
                    reader.reference->pushSample (ch, input.getSample (ch, pos + i));
                    const auto expected = reader.reference->popSample (ch) * reader.gain;
                    ASSERT_EQ (output[static_cast<size_t> (i)], expected)
                        << "reader from block " << reader.firstBlock << ", channel " << ch << ", sample " << pos + i << ", delay " << delay;
                }
            }
        }

        pos += n;
    }
}

// A tap that joins while the others play hears the input from its first block on, as a tap
// with delay memory of its own would; a tap that leaves takes nothing from the others.
TEST_F (SharedHistoryFixture, TapsJoiningOrLeavingMidPlayHearOnlyTheirOwnTime)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    list.addDelayLineAtPosition (0.25); // 500 ms at 120 bpm: 24000 samples

    juce::AudioBuffer<float> input (2, 60 * 1024);
    input.clear();

    for (const auto at : { 100, 30000 })
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, at, 1.0f);

    juce::AudioBuffer<float> output (2, input.getNumSamples());
    output.clear();

    for (int block = 0; block * 512 < input.getNumSamples(); ++block)
    {
        if (block == 40) // sample 20480: after the first impulse, before the second
            list.addDelayLineAtPosition (0.125); // 12000 samples

        if (block == 80) // sample 40960: the first tap leaves before the second impulse reaches it
        {
            const auto ids = [&] {
                std::vector<int> result;
                for (const auto* tap : tapsOf (list))
                    result.push_back (tap->getId());
                return result;
            }();
            ASSERT_EQ (ids.size(), 2u);
            ASSERT_TRUE (list.removeDelayLine (ids.front()));
        }

        renderBlock (list, input, block * 512, 512, output);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto expected = (i == 24100 || i == 42000) ? 1.0f : 0.0f;
            ASSERT_EQ (output.getSample (ch, i), expected) << "channel " << ch << " sample " << i;
        }
    }
}

// One history serves the shortest and the longest delay at once, for every input channel of
// the layout: each channel's impulse arrives on its own channel at each tap's exact sample.
TEST_F (SharedHistoryFixture, TapsFromNoDelayToTheLongestShareTheHistoryOfEveryChannel)
{
    struct Case
    {
        juce::AudioChannelSet in, out;
    };

    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() },
        { juce::AudioChannelSet::create7point1point4(), juce::AudioChannelSet::create7point1point4() },
    };

    constexpr int longest = 480000; // ten seconds: six bars at 120 bpm reach the limit

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription().toStdString());
        list.removeAllDelayLines();
        prepare (c.in, c.out);

        for (const auto bars : { 0.0, 0.25, 6.0 })
            list.addDelayLineAtPosition (bars);

        const auto numChannels = c.in.size();
        const auto length = (longest / 512 + 30) * 512; // whole blocks, past the longest echo
        juce::AudioBuffer<float> input (numChannels, length);
        input.clear();

        for (int ch = 0; ch < numChannels; ++ch)
            input.setSample (ch, 7 * ch, 1.0f);

        juce::AudioBuffer<float> output (c.out.size(), length);
        output.clear();

        for (int pos = 0; pos < length; pos += 512)
            renderBlock (list, input, pos, 512, output);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            std::vector<int> found;

            for (int i = 0; i < length; ++i)
                if (output.getSample (ch, i) != 0.0f)
                {
                    EXPECT_EQ (output.getSample (ch, i), 1.0f) << "channel " << ch << " sample " << i;
                    found.push_back (i);
                }

            EXPECT_EQ (found, (std::vector<int> { 7 * ch, 7 * ch + 24000, 7 * ch + longest })) << "channel " << ch;
        }
    }
}
