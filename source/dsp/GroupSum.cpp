#include "GroupSum.h"

#include <algorithm>

namespace
{
bool sameTerms (const GroupSum::ChannelTerms& x, const GroupSum::ChannelTerms& y, int numTerms) noexcept
{
    for (size_t t = 0; t < static_cast<size_t> (numTerms); ++t)
    {
        const auto& p = x[t];
        const auto& q = y[t];

        if (p.a != q.a || p.gainA != q.gainA || p.b != q.b || p.gainB != q.gainB || p.peakA != q.peakA || p.peakB != q.peakB)
            return false;
    }

    return true;
}

bool addsSomething (const GroupSum::ChannelTerms& terms, int numTerms) noexcept
{
    for (size_t t = 0; t < static_cast<size_t> (numTerms); ++t)
        if ((terms[t].a != nullptr && terms[t].gainA != 0.0f) || (terms[t].b != nullptr && terms[t].gainB != 0.0f))
            return true;

    return false;
}

void copyChannel (const juce::dsp::AudioBlock<float>& block, int from, int to) noexcept
{
    const auto* source = block.getChannelPointer (static_cast<size_t> (from));
    std::copy (source, source + block.getNumSamples(), block.getChannelPointer (static_cast<size_t> (to)));
}
} // namespace

void GroupSum::begin (int numChannelsToSum) noexcept
{
    numChannels = std::clamp (numChannelsToSum, 0, maximumChannels);

    // Cleared, every channel holds the same sum, in samples of its own.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        sumClass[static_cast<size_t> (ch)] = 0;
        holder[static_cast<size_t> (ch)] = ch;
    }
}

void GroupSum::add (const juce::dsp::AudioBlock<float>& block, const ChannelTerms* terms, int numTerms, ChannelPeaks* peaks) noexcept
{
    numTerms = std::clamp (numTerms, 0, maximumMixTerms);
    const auto numSamples = static_cast<int> (block.getNumSamples());

    // The classes after this group: channels of one class before it that receive the same terms.
    // Each is summed in the samples of one of its channels (its target), preferably one that
    // holds the sum already.
    std::array<int, maximumChannels> leader {}, target {}, newClass {};
    std::array<bool, maximumChannels> writes {};
    int numClasses = 0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        int k = 0;

        while (k < numClasses)
        {
            const auto l = static_cast<size_t> (leader[static_cast<size_t> (k)]);

            if (sumClass[l] == sumClass[c] && sameTerms (terms[l], terms[c], numTerms))
                break;

            ++k;
        }

        const auto kk = static_cast<size_t> (k);

        if (k == numClasses)
        {
            leader[kk] = ch;
            target[kk] = -1;
            writes[kk] = addsSomething (terms[c], numTerms);
            ++numClasses;
        }

        newClass[c] = k;

        if (target[kk] < 0 && holder[c] == ch)
            target[kk] = ch;
    }

    // A class none of whose channels holds its sum takes a copy into its first channel, before
    // any sum is added to.
    for (size_t k = 0; k < static_cast<size_t> (numClasses); ++k)
    {
        if (target[k] < 0)
        {
            target[k] = leader[k];
            copyChannel (block, holder[static_cast<size_t> (leader[k])], leader[k]);
        }
    }

    for (size_t k = 0; k < static_cast<size_t> (numClasses); ++k)
    {
        const auto l = static_cast<size_t> (leader[k]);
        addMixesAndFindPeaks (block.getChannelPointer (static_cast<size_t> (target[k])), terms[l].data(), numTerms, peaks[l].data(), numSamples);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        const auto k = static_cast<size_t> (newClass[c]);

        if (leader[k] != ch)
            peaks[c] = peaks[static_cast<size_t> (leader[k])];

        // A channel that held its sum keeps it while its class adds nothing.
        if (writes[k] || holder[c] != ch)
            holder[c] = target[k];

        sumClass[c] = newClass[c];
    }
}

void GroupSum::finish (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = static_cast<size_t> (ch);

        if (holder[c] != ch)
            copyChannel (block, holder[c], ch);

        holder[c] = ch;
        sumClass[c] = ch;
    }
}
