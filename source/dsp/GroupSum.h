#pragma once

#include <dsp/AddAndPeak.h>

#include <juce_dsp/juce_dsp.h>

#include <array>

/**
    Sums groups of taps into the output channels of one block, computing once what several
    channels would compute alike.

    A panner often feeds several outputs the same way: onto 7.1.4, a tap panned only left and
    right reaches the side, top front and top rear channels of each side with the same gain.
    Channels that hold the same sum so far and receive the same terms from a group hold the same
    sum after it, to the bit: such a channel is summed once, its taps' peaks are those of the
    channel it shares, and it is copied out when the block is finished. Each pass is
    addMixesAndFindPeaks, so the sums and peaks are those of one pass per channel.

    Audio thread; allocates nothing.
*/
class GroupSum
{
public:
    static constexpr int maximumChannels = 16;

    using ChannelTerms = std::array<MixTerm, maximumMixTerms>;
    using ChannelPeaks = std::array<float, maximumMixTerms>;

    /** The block's channels have just been cleared; the first group follows. */
    void begin (int numChannels) noexcept;

    /** Adds one group of numTerms taps: terms[ch][t] is how tap t reaches channel ch, and
        peaks[ch][t] receives the largest absolute value of that term's mix. The block must have
        the channel count of begin and at most maximumChannels channels. */
    void add (const juce::dsp::AudioBlock<float>& block, const ChannelTerms* terms, int numTerms, ChannelPeaks* peaks) noexcept;

    /** Writes every channel that shared another's sum; afterwards no channel shares one, so the
        block may be read, or added to by other means (groups may follow). */
    void finish (const juce::dsp::AudioBlock<float>& block) noexcept;

private:
    int numChannels = 0;
    // The class of each channel's sum: channels of one class hold the same sum.
    std::array<int, maximumChannels> sumClass {};
    // The channel whose samples hold each channel's sum (the channel itself once written out).
    std::array<int, maximumChannels> holder {};
};
