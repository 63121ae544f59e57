#include <dsp/GroupSum.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
/** A group's way of reaching one channel, from a few patterns, so that channels often match. */
GroupSum::ChannelTerms patternTerms (int pattern, const juce::AudioBuffer<float>& sources, int numTerms)
{
    GroupSum::ChannelTerms terms {};

    for (int t = 0; t < numTerms; ++t)
    {
        auto& term = terms[static_cast<size_t> (t)];
        const auto* a = sources.getReadPointer ((t * 2) % sources.getNumChannels());
        const auto* b = sources.getReadPointer ((t * 2 + 1) % sources.getNumChannels());

        switch (pattern)
        {
            case 0: term = { a, 0.0f, nullptr, 0.0f }; break; // silent
            case 1: term = { a, 1.0f, nullptr, 0.0f }; break; // one source
            case 2: term = { b, 0.5f, nullptr, 0.0f }; break; // the other source
            case 3: term = { a, 0.0f, b, -0.75f }; break; // through the second gain
            case 4: term = { a, 0.25f * static_cast<float> (t + 1), b, 0.3f }; break; // both
            default: term = { a, t % 2 == 0 ? 0.0f : 0.6f, nullptr, 0.0f }; break; // some taps silent
        }
    }

    return terms;
}
} // namespace

// Channels that share a sum must come out exactly as one pass per channel gives them, sums and
// peaks, however the groups of a block make them match and part: alike from the start, parted
// by a later group (the sum is copied before either is added to), silent classes, classes whose
// samples are held by a channel other than their first, and groups of every size.
TEST (GroupSum, SumsAndPeaksAreThoseOfOnePassPerChannel)
{
    std::minstd_rand random (17);

    for (int round = 0; round < 400; ++round)
    {
        const int numChannels = 1 + static_cast<int> (random() % GroupSum::maximumChannels);
        const int numSamples = std::vector<int> { 0, 1, 5, 64, 512 }[random() % 5];
        const int numGroups = 1 + static_cast<int> (random() % 5);
        const int numPatterns = 1 + static_cast<int> (random() % 6);

        juce::AudioBuffer<float> shared (numChannels, std::max (1, numSamples)), alone (shared);
        shared.clear();
        alone.clear();
        auto block = juce::dsp::AudioBlock<float> (shared).getSubBlock (0, static_cast<size_t> (numSamples));

        GroupSum sum;
        sum.begin (numChannels);

        for (int group = 0; group < numGroups; ++group)
        {
            const int numTerms = 1 + static_cast<int> (random() % maximumMixTerms);
            juce::AudioBuffer<float> sources (2 * numTerms, std::max (1, numSamples));
            std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

            for (int ch = 0; ch < sources.getNumChannels(); ++ch)
                for (int i = 0; i < sources.getNumSamples(); ++i)
                    sources.setSample (ch, i, uniform (random));

            GroupSum::ChannelTerms terms[GroupSum::maximumChannels];
            GroupSum::ChannelPeaks peaks[GroupSum::maximumChannels];

            for (int ch = 0; ch < numChannels; ++ch)
                terms[ch] = patternTerms (static_cast<int> (random() % static_cast<unsigned> (numPatterns)), sources, numTerms);

            sum.add (block, terms, numTerms, peaks);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                float expectedPeaks[maximumMixTerms] {};
                addMixesAndFindPeaks (alone.getWritePointer (ch), terms[ch].data(), numTerms, expectedPeaks, numSamples);

                for (int t = 0; t < numTerms; ++t)
                    ASSERT_EQ (peaks[ch][static_cast<size_t> (t)], expectedPeaks[t])
                        << "round " << round << ", group " << group << ", channel " << ch << ", term " << t;
            }
        }

        sum.finish (block);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_EQ (shared.getSample (ch, i), alone.getSample (ch, i)) << "round " << round << ", channel " << ch << ", at " << i;
    }
}

// After finish, every channel holds its own sum: what is added then by other means (a tap that
// cannot be summed in a group) lands on the right sum, and later groups start from there.
TEST (GroupSum, FinishWritesEveryChannelOutSoOthersMayAddToIt)
{
    constexpr int numSamples = 16;
    juce::AudioBuffer<float> sources (2, numSamples), buffer (3, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        sources.setSample (0, i, 0.25f * static_cast<float> (i + 1));
        sources.setSample (1, i, -0.5f);
    }

    buffer.clear();
    auto block = juce::dsp::AudioBlock<float> (buffer);
    GroupSum sum;
    sum.begin (3);

    GroupSum::ChannelTerms terms[GroupSum::maximumChannels] {};
    GroupSum::ChannelPeaks peaks[GroupSum::maximumChannels];
    terms[0][0] = terms[1][0] = terms[2][0] = { sources.getReadPointer (0), 2.0f, nullptr, 0.0f };
    sum.add (block, terms, 1, peaks);
    sum.finish (block);

    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ (peaks[ch][0], 0.25f * numSamples * 2.0f) << ch;

    // Something else adds to channel 1 only; a group then reaches all three alike again.
    buffer.addFrom (1, 0, sources, 1, 0, numSamples);
    terms[0][0] = terms[1][0] = terms[2][0] = { sources.getReadPointer (1), 1.0f, nullptr, 0.0f };
    sum.add (block, terms, 1, peaks);
    sum.finish (block);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto expected = 0.25f * static_cast<float> (i + 1) * 2.0f - 0.5f;
        EXPECT_EQ (buffer.getSample (0, i), expected) << i;
        EXPECT_EQ (buffer.getSample (1, i), expected - 0.5f) << i;
        EXPECT_EQ (buffer.getSample (2, i), expected) << i;
    }
}
