/*
 * Checks the audio stages a tap is built from: a block-wise delay, a fused high-pass and low-pass
 * filter, and mixing loops that add samples and measure peaks in one pass. Most tests send the
 * same noise or computed ramp through the stage and through a reference, which is JUCE's own
 * class, a plain loop or the same stage run one item at a time. Results that must match to the bit
 * are compared with exact equality, while the JUCE filter comparison and the simplest mixing tests
 * allow for rounding. The tests share only the noise helper, and each builds its own stages, so
 * they can run in any order.
 */
#include <dsp/AddAndPeak.h>
#include <dsp/BlockDelayLine.h>
#include <dsp/HighLowPassFilter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <random>

namespace
{
// The seed alone decides the sequence, so a failure repeats on the next run and two calls with
// equal arguments give equal buffers. Values lie between -0.5 and 0.5.
juce::AudioBuffer<float> noise (int numChannels, int numSamples, unsigned seed)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> b (numChannels, numSamples);

    // One generator fills the channels in turn, so they differ from each other and a mix-up of
    // channels shows. Channel 1 starts where channel 0 stopped, so its content depends on
    // numSamples as well as on the seed.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, uniform (random));

    return b;
}
} // namespace

// The block delay must give exactly what JUCE's linear-interpolating delay gives sample by
// sample, across ring wraps, changing delays and blocks of every length.
TEST (TapStages, BlockDelayMatchesJuceDelayLineExactly)
{
    constexpr int maximumDelay = 700;
    constexpr int maximumBlock = 256;
    const juce::dsp::ProcessSpec spec { 48000.0, maximumBlock, 2 };

    BlockDelayLine block;
    block.prepare (spec, maximumDelay);

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference (maximumDelay);
    reference.prepare (spec);

    const auto input = noise (2, 20000, 1);
    juce::AudioBuffer<float> output (2, maximumBlock);
    std::minstd_rand random (2);
    std::uniform_int_distribution<int> lengths (1, maximumBlock);
    // The range runs 50 samples past the maximum on purpose. A drawn delay of 730 goes to the
    // block delay as it is while the reference gets 700, so the two agree only if the block delay
    // limits the value itself.
    std::uniform_real_distribution<float> delays (0.0f, maximumDelay + 50.0f);

    // The condition keeps a full 256 samples in reserve because n is drawn only inside the loop.
    // The header has no step, as pos moves on by that n at the end of the body.
    for (int pos = 0; pos + maximumBlock <= input.getNumSamples();)
    {
        const auto n = lengths (random);
        const auto delay = delays (random);
        block.setDelay (delay);
        reference.setDelay (juce::jlimit (0.0f, static_cast<float> (maximumDelay), delay));

        juce::dsp::AudioBlock<const float> in (input.getArrayOfReadPointers(), 2, static_cast<size_t> (pos), static_cast<size_t> (n));
        juce::dsp::AudioBlock<float> out (output.getArrayOfWritePointers(), 2, static_cast<size_t> (n));
        block.process (in, out, 1.0f);

        // JUCE's delay keeps its read and write positions per channel, so one channel can run
        // through all n samples before the other starts.
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < n; ++i)
            {
                // The push has to come before the pop: at a delay of 0 the reference must return
                // the very sample that went in.
                reference.pushSample (ch, input.getSample (ch, pos + i));
                const auto expected = reference.popSample (ch);
                ASSERT_EQ (output.getSample (ch, i), expected) << "channel " << ch << " sample " << pos + i << " delay " << delay;
            }
        }

        pos += n;
    }
}

// The ring is cleared only where it was written since it was last zero: a prepare or a reset
// after a partial pass, a full wrap or a change of size leaves nothing of the old audio behind.
TEST (TapStages, BlockDelayForgetsEverythingWrittenBeforeAPrepareOrReset)
{
    constexpr int maximumDelay = 700;
    constexpr int maximumBlock = 64;
    const juce::dsp::ProcessSpec spec { 48000.0, maximumBlock, 2 };

    // One way of dirtying the delay and one way of clearing it. The clear step is a function so
    // that prepare and reset go through the same check.
    struct Case
    {
        const char* name;
        int samplesWritten;
        std::function<void (BlockDelayLine&)> clear;
    };

    // 300 samples stay below the 700 of the longest delay, while 2000 are nearly three times as
    // many. The last case also halves the maximum delay to 350, so the later read-out asks for
    // delays beyond its new limit.
    const Case cases[] {
        { "prepare after part of the ring", 300, [&] (BlockDelayLine& d) { d.prepare (spec, maximumDelay); } },
        { "prepare after a wrap", 2000, [&] (BlockDelayLine& d) { d.prepare (spec, maximumDelay); } },
        { "reset after part of the ring", 300, [] (BlockDelayLine& d) { d.reset(); } },
        { "reset after a wrap", 2000, [] (BlockDelayLine& d) { d.reset(); } },
        { "prepare for another size", 2000, [&] (BlockDelayLine& d) { d.prepare ({ 48000.0, maximumBlock, 1 }, maximumDelay / 2); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BlockDelayLine delay;
        delay.prepare (spec, maximumDelay);

        const auto loud = noise (2, c.samplesWritten, 3);
        juce::AudioBuffer<float> output (2, maximumBlock);

        for (int pos = 0; pos < c.samplesWritten; pos += maximumBlock)
        {
            // The last pass is shorter: 300 samples are four blocks of 64 and one of 44, so
            // writing also stops in the middle of a block.
            const auto n = std::min (maximumBlock, c.samplesWritten - pos);
            juce::dsp::AudioBlock<const float> in (loud.getArrayOfReadPointers(), 2, static_cast<size_t> (pos), static_cast<size_t> (n));
            juce::dsp::AudioBlock<float> out (output.getArrayOfWritePointers(), 2, static_cast<size_t> (n));
            delay.process (in, out, 1.0f);
        }

        c.clear (delay);

        // Silence in, every delay out: nothing of the noise may come back.
        juce::AudioBuffer<float> silence (2, maximumBlock);
        silence.clear();

        // 1400 / 64 gives 21 blocks. The step of 97 scatters the delays over the range: block 7
        // reads at 679.5 and block 8, where 776 wraps at 701, at 75.5. The added half makes each
        // read interpolate between two neighbouring samples, so a leftover in either one shows.
        for (int block = 0; block < 2 * maximumDelay / maximumBlock; ++block)
        {
            delay.setDelay (static_cast<float> ((block * 97) % (maximumDelay + 1)) + 0.5f);
            // Output is cleared each time, so anything other than zero after the call was written
            // by this block. The check takes no tolerance, since even a faint remainder is old
            // audio.
            output.clear();
            juce::dsp::AudioBlock<const float> in (silence);
            juce::dsp::AudioBlock<float> out (output);
            delay.process (in, out, 1.0f);
            ASSERT_EQ (output.getMagnitude (0, maximumBlock), 0.0f) << "block " << block;
        }
    }
}

// The fused filters keep the response of JUCE's two state-variable filters in series.
TEST (TapStages, HighLowPassMatchesJuceStateVariableFilters)
{
    struct Case
    {
        double rate;
        float highPass, lowPass;
    };

    // The pairs cover a nearly open band, a narrow one of a single octave, and rates on both sides
    // of 48 kHz, because the coefficients depend on the ratio of cut-off to rate.
    const Case cases[] { { 48000.0, 20.0f, 20000.0f }, { 48000.0, 1000.0f, 2000.0f }, { 44100.0, 150.0f, 5000.0f }, { 96000.0, 20.0f, 20000.0f } };

    for (const auto& c : cases)
    {
        for (int numChannels = 1; numChannels <= 6; ++numChannels)
        {
            SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.highPass) + "/" + juce::String (c.lowPass) + ", "
                          + juce::String (numChannels) + " channels");

            const juce::dsp::ProcessSpec spec { c.rate, 512, static_cast<juce::uint32> (numChannels) };
            HighLowPassFilter filter;
            filter.prepare (spec);
            filter.setCutoffFrequencies (c.highPass, c.lowPass);

            juce::dsp::StateVariableTPTFilter<float> hp, lp;
            hp.setType (juce::dsp::StateVariableTPTFilterType::highpass);
            lp.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
            hp.prepare (spec);
            lp.prepare (spec);
            hp.setCutoffFrequency (c.highPass);
            lp.setCutoffFrequency (c.lowPass);

            // 512 * 94 is 48128 samples, about a second at 48 kHz, long enough for an error in the
            // carried state to build up. The assignment copies the samples, so both sides filter
            // the same noise in place without touching each other's data.
            auto ours = noise (numChannels, 512 * 94, 3);
            auto theirs = ours;

            for (int pos = 0; pos < ours.getNumSamples(); pos += 512)
            {
                juce::dsp::AudioBlock<float> a (ours.getArrayOfWritePointers(), static_cast<size_t> (numChannels), static_cast<size_t> (pos), 512);
                juce::dsp::AudioBlock<float> b (theirs.getArrayOfWritePointers(), static_cast<size_t> (numChannels), static_cast<size_t> (pos), 512);
                filter.process (a);
                // High-pass first, then low-pass, both replacing the same block, so the second
                // filter takes the output of the first.
                hp.process (juce::dsp::ProcessContextReplacing<float> (b));
                lp.process (juce::dsp::ProcessContextReplacing<float> (b));
            }

            float worst = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < ours.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (ours.getSample (ch, i) - theirs.getSample (ch, i)));

            // The fused form may round differently from two separate filters, so the bound is a
            // small absolute error against input of up to 0.5. The check below it makes sure the
            // reference let something through, as two silent outputs would also agree.
            EXPECT_LT (worst, 1.0e-5f);
            EXPECT_GT (theirs.getMagnitude (0, ours.getNumSamples()), 0.01f);
        }
    }
}

// Runs the adding and the measuring-only function on the same source at lengths from 0 to 37, so
// that whole groups of samples, leftovers and the empty input, whose peak must be 0, are all met.
TEST (TapStages, AddAndFindPeakAddsAndMeasuresEveryLength)
{
    for (int n = 0; n <= 37; ++n)
    {
        std::vector<float> source (static_cast<size_t> (n)), destination (static_cast<size_t> (n), 1.0f);

        // Magnitude grows with the index, so the peak is always the last sample and a skipped tail
        // gives a wrong result. Signs alternate, so the peak must be taken from absolute values:
        // at n = 3 the last sample is -0.02 and the peak 0.02.
        for (int i = 0; i < n; ++i)
            source[static_cast<size_t> (i)] = (i % 2 == 0 ? -0.01f : 0.01f) * static_cast<float> (i);

        const auto expectedPeak = n > 0 ? 0.01f * static_cast<float> (n - 1) : 0.0f;
        EXPECT_FLOAT_EQ (addAndFindPeak (destination.data(), source.data(), n), expectedPeak) << n;
        EXPECT_FLOAT_EQ (findPeak (source.data(), n), expectedPeak) << n;

        for (int i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ (destination[static_cast<size_t> (i)], 1.0f + source[static_cast<size_t> (i)]);
    }
}

// The one-pass mix of a panned tap: every length (vector body and tail), one or two sources,
// gains of 0 that leave a source unread, and metering without adding.
TEST (TapStages, AddMixAndFindPeakMixesAddsAndMeasuresEveryLength)
{
    // When second is false the call gets a null second source, and when adds is false a null
    // destination. In the latter case the peak is still expected while the destination stays at 1.
    struct Case
    {
        float gainA, gainB;
        bool second, adds;
    };

    const Case cases[] = {
        { 0.5f, 0.0f, false, true },
        { 0.5f, -2.0f, true, true },
        { 0.0f, 0.75f, true, true },
        { 0.0f, 0.0f, true, true },
        { 1.0f, 0.25f, true, false },
    };

    for (const auto& c : cases)
    {
        for (int n = 0; n <= 37; ++n)
        {
            std::vector<float> a (static_cast<size_t> (n)), b (static_cast<size_t> (n)), destination (static_cast<size_t> (n), 1.0f);

            for (int i = 0; i < n; ++i)
            {
                a[static_cast<size_t> (i)] = (i % 2 == 0 ? -0.01f : 0.01f) * static_cast<float> (i);
                b[static_cast<size_t> (i)] = 0.003f * static_cast<float> (i % 5);
            }

            float expectedPeak = 0.0f;
            std::vector<float> expected (destination);

            for (size_t i = 0; i < a.size(); ++i)
            {
                // With gains 0.5 and -2 at i = 3, a is 0.03 and b is 0.009, so y is 0.015 - 0.018
                // = -0.003. The peak sees 0.003 and the destination goes from 1 to 0.997. The peak
                // is that of the mix, not of either source.
                const auto y = a[i] * c.gainA + (c.second ? b[i] * c.gainB : 0.0f);
                expectedPeak = std::max (expectedPeak, std::abs (y));
                expected[i] += c.adds ? y : 0.0f;
            }

            const auto peak = addMixAndFindPeak (c.adds ? destination.data() : nullptr, a.data(), c.gainA, c.second ? b.data() : nullptr, c.gainB, n);
            EXPECT_FLOAT_EQ (peak, expectedPeak) << n;

            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_FLOAT_EQ (destination[i], expected[i]) << n << " at " << i;
        }
    }
}

// Filters run together, side by side in the lanes of two vectors, must give each filter exactly
// what it gives alone: any mix of channel counts (more lanes than fit in one pass, a lane
// count that leaves lanes empty), cut-offs and states carried over from block to block.
TEST (TapStages, HighLowPassFiltersTogetherGiveExactlyWhatEachGivesAlone)
{
    struct Tap
    {
        int numChannels;
        float highPass, lowPass;
    };

    // The groups add up to 2, 3, 8, 15 and 16 channels. The fourth puts a filter of 12 channels
    // between small ones, so a single filter's channels cannot all sit in one group of four.
    const std::vector<std::vector<Tap>> groups {
        { { 2, 200.0f, 8000.0f } },
        { { 1, 20.0f, 20000.0f }, { 1, 500.0f, 1000.0f }, { 1, 80.0f, 12000.0f } },
        { { 2, 200.0f, 8000.0f }, { 2, 20.0f, 20000.0f }, { 2, 1000.0f, 2000.0f }, { 2, 300.0f, 400.0f } },
        { { 2, 200.0f, 8000.0f }, { 12, 150.0f, 5000.0f }, { 1, 40.0f, 18000.0f } },
        { { 2, 200.0f, 8000.0f }, { 2, 20.0f, 20000.0f }, { 2, 1000.0f, 2000.0f }, { 2, 300.0f, 400.0f }, { 2, 60.0f, 9000.0f }, { 2, 20.0f, 19000.0f }, { 2, 700.0f, 3000.0f }, { 2, 250.0f, 15000.0f } },
    };

    // Twelve channels serve the widest filter, and 2048 samples cover the 1392 that the block
    // lengths below add up to.
    const auto input = noise (12, 2048, 9);

    for (const auto& group : groups)
    {
        SCOPED_TRACE (std::to_string (group.size()) + " filters");
        const auto numFilters = group.size();
        // Two sets of filters with equal settings are needed because a filter carries its state
        // from block to block; sharing one would let the first run disturb the second.
        std::vector<HighLowPassFilter> together (numFilters), alone (numFilters);
        std::vector<juce::AudioBuffer<float>> togetherOut, aloneOut;

        for (size_t f = 0; f < numFilters; ++f)
        {
            const juce::dsp::ProcessSpec spec { 48000.0, 512, static_cast<juce::uint32> (group[f].numChannels) };

            for (auto* filter : { &together[f], &alone[f] })
            {
                filter->prepare (spec);
                filter->setCutoffFrequencies (group[f].highPass, group[f].lowPass);
            }

            togetherOut.emplace_back (group[f].numChannels, 512);
            aloneOut.emplace_back (group[f].numChannels, 512);
        }

        // Blocks of several lengths, down to fewer samples than one pass of four takes.
        int pos = 0;

        // 3 and 1 are below four samples, and 301 and 511 leave one and three over. The buffers
        // are not reset between lengths and pos runs on, so a state stored wrongly after a short
        // block shows up in the next one.
        for (const auto length : { 512, 3, 301, 1, 64, 511 })
        {
            std::vector<HighLowPassFilter::Job> jobs;

            for (size_t f = 0; f < numFilters; ++f)
            {
                for (int ch = 0; ch < group[f].numChannels; ++ch)
                {
                    togetherOut[f].copyFrom (ch, 0, input, ch, pos, length);
                    aloneOut[f].copyFrom (ch, 0, input, ch, pos, length);
                }

                auto block = juce::dsp::AudioBlock<float> (aloneOut[f]).getSubBlock (0, static_cast<size_t> (length));
                alone[f].process (block);
                // A job holds a pointer to its filter and a view of its buffer, not copies, so
                // both vectors must keep their size until processTogether has run. It filters in
                // place, and the comparison reads the result from togetherOut.
                jobs.push_back ({ &together[f], juce::dsp::AudioBlock<float> (togetherOut[f]).getSubBlock (0, static_cast<size_t> (length)) });
            }

            HighLowPassFilter::processTogether (jobs.data(), static_cast<int> (jobs.size()));

            for (size_t f = 0; f < numFilters; ++f)
                for (int ch = 0; ch < group[f].numChannels; ++ch)
                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ (togetherOut[f].getSample (ch, i), aloneOut[f].getSample (ch, i))
                            << "filter " << f << ", channel " << ch << ", sample " << pos + i;

            pos += length;
        }
    }
}

// Several taps mixed into one output channel in one pass must give exactly the sum that adding
// them one after the other gives, and each tap's own peak.
TEST (TapStages, AddMixesAndFindPeaksSumsInTheOrderOfTheTaps)
{
    // Term t reads channel t, so these eight channels are enough only while maximumMixTerms is at
    // most 8.
    const auto sources = noise (8, 37, 5);

    for (int numTerms = 0; numTerms <= maximumMixTerms; ++numTerms)
    {
        for (const int n : { 0, 3, 4, 37 })
        {
            std::vector<MixTerm> terms;

            for (int t = 0; t < numTerms; ++t)
            {
                // Mono, stereo, a silent gain and a source read only through its second gain.
                const auto* b = t % 2 == 0 ? nullptr : sources.getReadPointer ((t + 3) % 8);
                // Term 1 mixes channel 1 at 0.5 with channel 4 at -0.5, term 2 is silent, and term
                // 5 has a second source at gain 0. Even terms carry a second gain of -0.5 with no
                // source behind it, which must have no effect.
                const auto gainA = t == 2 ? 0.0f : 0.25f * static_cast<float> (t + 1);
                terms.push_back ({ sources.getReadPointer (t), gainA, b, t == 5 ? 0.0f : -0.5f });
            }

            // Starting from 0.125 instead of 0 shows a pass that overwrites where it should add.
            // All 37 samples are compared later even when n is smaller, so a write past n is
            // noticed too.
            std::vector<float> together (37, 0.125f), oneByOne (together);
            float peaks[maximumMixTerms] {};
            addMixesAndFindPeaks (together.data(), terms.data(), numTerms, peaks, n);

            // Terms are added here in their index order because float addition depends on order;
            // another order could differ in the last bit and fail the exact comparison.
            for (int t = 0; t < numTerms; ++t)
            {
                const auto& term = terms[static_cast<size_t> (t)];
                const auto peak = addMixAndFindPeak (oneByOne.data(), term.a, term.gainA, term.b, term.gainB, n);
                EXPECT_EQ (peaks[t], peak) << numTerms << " terms, " << n << " samples, term " << t;
            }

            for (size_t i = 0; i < together.size(); ++i)
                ASSERT_EQ (together[i], oneByOne[i]) << numTerms << " terms, " << n << " samples, at " << i;
        }
    }
}

// A term fed from one source may take its peak from that source's peak times |gain|: that must be
// exactly the peak the pass measures, for any gain, sign and level, and a term that reads two
// sources, or one whose first gain is 0, must still be measured or take the right source's peak.
TEST (TapStages, AddMixesAndFindPeaksTakesAOneSourcePeakFromTheSourceExactly)
{
    std::minstd_rand random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int round = 0; round < 200; ++round)
    {
        // Every seventh round uses only 3 samples; the others use 508 to 512, for example 509 in
        // round 8, so most lengths are not a multiple of four.
        const int n = round % 7 == 0 ? 3 : 512 - round % 5;
        auto sources = noise (2, n, static_cast<unsigned> (round + 100));
        // The factor lies between 0.0001 and 100, spreading the levels over six decades. The peaks
        // are taken after this scaling, since they must describe the samples the terms really
        // read.
        sources.applyGain (std::pow (10.0f, 6.0f * unit (random) - 4.0f));
        const float sourcePeaks[] { findPeak (sources.getReadPointer (0), n), findPeak (sources.getReadPointer (1), n) };
        const auto* left = sources.getReadPointer (0);
        const auto* right = sources.getReadPointer (1);
        // Each call draws a new gain of either sign, with a magnitude of up to 5 and often far
        // smaller.
        const auto gain = [&] { return (unit (random) - 0.5f) * std::pow (10.0f, 3.0f * unit (random) - 2.0f); };

        // Left only, right only (through the second gain), both, silent, and a known peak
        // on a term that reads two sources, which must be ignored.
        const MixTerm known[] {
            { left, gain(), nullptr, 0.0f, sourcePeaks[0], -1.0f },
            { left, 0.0f, right, gain(), sourcePeaks[0], sourcePeaks[1] },
            { left, gain(), right, gain(), sourcePeaks[0], sourcePeaks[1] },
            { left, 0.0f, nullptr, 0.0f, sourcePeaks[0], -1.0f },
            { right, gain(), left, 0.0f, sourcePeaks[1], sourcePeaks[0] },
            { right, gain(), nullptr, 0.0f, sourcePeaks[1], -1.0f },
        };
        // The fifth term names a second source but gives it gain 0, so in effect it reads one
        // source. The table goes into arrays of maximumMixTerms, so it must not grow beyond that.
        constexpr int numTerms = static_cast<int> (std::size (known));

        std::vector<MixTerm> measured (std::begin (known), std::end (known));

        // A peak of -1 stands for "not known", which real peaks can never be, so this copy of the
        // terms has to be measured by the pass itself.
        for (auto& term : measured)
            term.peakA = term.peakB = -1.0f;

        std::vector<float> fromSources (static_cast<size_t> (n), 0.0f), fromPass (fromSources);
        float peaksFromSources[maximumMixTerms] {}, peaksFromPass[maximumMixTerms] {};
        addMixesAndFindPeaks (fromSources.data(), known, numTerms, peaksFromSources, n);
        addMixesAndFindPeaks (fromPass.data(), measured.data(), numTerms, peaksFromPass, n);

        // Each peak is compared with the measured pass and with the single-term function. Exact
        // equality can be asked for because rounding keeps order and ignores sign: the largest
        // sample times |gain| rounds to the same value as the largest product.
        for (int t = 0; t < numTerms; ++t)
        {
            const auto& term = known[t];
            std::vector<float> scratch (static_cast<size_t> (n), 0.0f);
            EXPECT_EQ (peaksFromSources[t], peaksFromPass[t]) << "round " << round << ", term " << t;
            EXPECT_EQ (peaksFromSources[t], addMixAndFindPeak (scratch.data(), term.a, term.gainA, term.b, term.gainB, n))
                << "round " << round << ", term " << t;
        }

        ASSERT_EQ (fromSources, fromPass) << "round " << round;
    }
}
