// The tap's pitch shifter on its own: the latency it reports holds for every factor, its changes
// and any split of the blocks, the pitch is right, exactly 1 is the input delayed to the bit,
// and the audio thread's calls never allocate.

#include <dsp/PitchShifter.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

/** The tap's block length: the rate rounded to single precision, times 0.1, truncated. */
int blockLengthFor (double sampleRate)
{
    return static_cast<int> (static_cast<double> (static_cast<float> (sampleRate)) * 0.1);
}

float semitonesToFactor (double semitones)
{
    return static_cast<float> (std::pow (2.0, semitones / 12.0));
}

Channels sines (int numChannels, int numSamples, double sampleRate, const std::function<double (int)>& frequencyOfChannel, float amplitude = 0.5f)
{
    Channels result ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            result[(size_t) ch][(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * frequencyOfChannel (ch) * i / sampleRate);

    return result;
}

Channels noise (int numChannels, int numSamples, unsigned seed = 12345)
{
    Channels result ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

    for (auto& channel : result)
    {
        for (auto& sample : channel)
        {
            seed = seed * 1664525u + 1013904223u;
            sample = 0.5f * ((float) (seed >> 8) / 16777216.0f - 0.5f);
        }
    }

    return result;
}

/** Sharp bursts of decaying noise, about ten a second at uneven spacing; their onsets. */
struct Bursts
{
    std::vector<float> signal;
    std::vector<int> onsets;
};

Bursts bursts (int numSamples, double sampleRate)
{
    Bursts result { std::vector<float> ((size_t) numSamples, 0.0f), {} };
    std::mt19937 random (11);
    std::normal_distribution<float> gaussian;
    std::uniform_real_distribution<double> uniform (0.0, 1.0);
    const auto length = (int) (sampleRate * 0.02);

    for (auto start = (int) (sampleRate * 0.5); start + length < numSamples - (int) sampleRate; start += (int) (sampleRate * (0.09 + 0.07 * uniform (random))))
    {
        result.onsets.push_back (start);

        for (int i = 0; i < length; ++i)
            result.signal[(size_t) (start + i)] = gaussian (random) * 0.3f * (float) std::exp (-3.0 * i / length);
    }

    return result;
}

struct RenderOptions
{
    std::function<int (int)> blockSizeAt = [] (int) { return 512; };
    std::function<float (int)> factorAt;
};

/** Feeds the input through the shifter block by block; the factor is set before each block. */
Channels render (PitchShifter& shifter, const Channels& input, const RenderOptions& options = {})
{
    const auto numChannels = input.size();
    const auto numSamples = (int) input[0].size();
    Channels output (numChannels, std::vector<float> ((size_t) numSamples, 0.0f));
    std::vector<const float*> in (numChannels);
    std::vector<float*> out (numChannels);

    for (int start = 0; start < numSamples;)
    {
        const int n = std::min (options.blockSizeAt (start), numSamples - start);

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            in[ch] = input[ch].data() + start;
            out[ch] = output[ch].data() + start;
        }

        if (options.factorAt)
            shifter.setTransposeFactor (options.factorAt (start));

        shifter.process (in.data(), out.data(), n);
        start += n;
    }

    return output;
}

/** Frequency from the upward zero crossings in [from, to), interpolated between samples. */
double measureFrequency (const std::vector<float>& signal, int from, int to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = from + 1; i < to; ++i)
    {
        const float a = signal[(size_t) i - 1], b = signal[(size_t) i];

        if (a < 0.0f && b >= 0.0f)
        {
            const double at = (i - 1) + (double) a / (double) (a - b);

            if (crossings == 0)
                first = at;

            last = at;
            ++crossings;
        }
    }

    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

/** The mean of how late each burst's onset comes out, against the latency: an onset is where a
    fast envelope first reaches a third of the burst's start. */
double meanOnsetError (const std::vector<float>& output, const Bursts& input, int latency, double sampleRate)
{
    std::vector<float> envelope (output.size());
    const auto release = (float) std::exp (-1.0 / (sampleRate * 0.0005));
    float level = 0.0f;

    for (size_t i = 0; i < output.size(); ++i)
        envelope[i] = level = std::max (std::abs (output[i]), level * release);

    double sum = 0.0;
    int count = 0;
    const auto window = (int) (sampleRate * 0.04);

    for (const auto onset : input.onsets)
    {
        for (int i = onset + latency - window; i < onset + latency + window && i < (int) envelope.size(); ++i)
        {
            if (envelope[(size_t) i] > 0.1f)
            {
                sum += i - (onset + latency);
                ++count;
                break;
            }
        }
    }

    return count > 0 ? sum / count : std::numeric_limits<double>::infinity();
}

bool allFinite (const Channels& channels)
{
    for (const auto& channel : channels)
        for (float sample : channel)
            if (! std::isfinite (sample))
                return false;

    return true;
}

float peak (const std::vector<float>& signal, int from, int to)
{
    float result = 0.0f;

    for (int i = from; i < to; ++i)
        result = std::max (result, std::abs (signal[(size_t) i]));

    return result;
}

const double supportedRates[] { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
} // namespace

//==============================================================================
// At exactly 1 the output is the input delayed by the block length, to the bit, at every rate
// (the stretcher running or not) and however the blocks fall.
TEST (PitchShifter, UntransposedOutputIsTheInputDelayedByExactlyTheBlockLength)
{
    for (const auto sampleRate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        for (const auto& blockSizes : { std::vector<int> { 512 }, std::vector<int> { 1, 37, 4096, 256 } })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, blocks from " << blockSizes.front());
            const auto blockLength = blockLengthFor (sampleRate);
            PitchShifter shifter;
            shifter.configure (2, blockLength, 0, sampleRate, 4096);
            ASSERT_EQ (shifter.getLatencyInSamples(), blockLength);

            const auto input = noise (2, 3 * blockLength + 1000);
            size_t next = 0;
            const auto output = render (shifter, input, { [&] (int) { return blockSizes[next++ % blockSizes.size()]; }, {} });

            for (int ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < input[0].size(); ++i)
                    ASSERT_EQ (output[(size_t) ch][i], i >= (size_t) blockLength ? input[(size_t) ch][i - (size_t) blockLength] : 0.0f) << "channel " << ch << ", sample " << i;
        }
    }

    EXPECT_EQ (PitchShifter::getLatencyFor (2, blockLengthFor (48000.0), 48000.0), 4800);
    EXPECT_EQ (PitchShifter::getLatencyFor (1, blockLengthFor (8000.0), 8000.0), 800);
}

// A steady tone comes out at the transposed pitch, within a few cents, in every channel, one
// or two of them (the tone reaching the second later, as a source off the centre does), and at
// every supported rate.
TEST (PitchShifter, TransposesTheFrequency)
{
    for (const auto sampleRate : supportedRates)
    {
        for (const auto semitones : { -12.0, -7.0, -1.0, 0.5, 3.0, 7.0, 12.0 })
        {
            for (const auto numChannels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << semitones << " semitones, " << numChannels << " channels");
                PitchShifter shifter;
                shifter.configure (numChannels, blockLengthFor (sampleRate), 0, sampleRate, 512);
                shifter.setTransposeFactor (semitonesToFactor (semitones));

                const auto length = (int) (sampleRate * 1.5);
                auto input = sines (numChannels, length, sampleRate, [] (int) { return 440.0; });

                if (numChannels == 2)
                    std::rotate (input[1].begin(), input[1].end() - (int) (sampleRate * 0.0007), input[1].end());

                const auto output = render (shifter, input);

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    const auto expected = 440.0 * semitonesToFactor (semitones);
                    const auto measured = measureFrequency (output[(size_t) ch], (int) (sampleRate * 0.5), length, sampleRate);
                    // At 8 kHz a splice lands on a grid of 125 µs: a few cents.
                    EXPECT_NEAR (cents (measured, expected), 0.0, sampleRate < 16000.0 ? 5.0 : 3.0) << "channel " << ch << ": " << measured << " Hz";
                    EXPECT_NEAR (peak (output[(size_t) ch], (int) (sampleRate * 0.5), length), 0.5f, 0.05f) << "channel " << ch;
                }
            }
        }
    }
}

// Onto 7.1.4 a surround input passes through: its twelve channels carry a source at twelve
// levels and arrival times, and every one of them comes out transposed.
TEST (PitchShifter, EveryChannelOfASurroundInputIsTransposed)
{
    const double sampleRate = 48000.0;
    PitchShifter shifter;
    shifter.configure (12, blockLengthFor (sampleRate), 0, sampleRate, 512);
    shifter.setTransposeFactor (semitonesToFactor (5.0));
    auto input = sines (12, 72000, sampleRate, [] (int) { return 300.0; });

    for (int ch = 1; ch < 12; ++ch)
    {
        std::rotate (input[(size_t) ch].begin(), input[(size_t) ch].end() - 17 * ch, input[(size_t) ch].end());

        for (auto& sample : input[(size_t) ch])
            sample *= 1.0f - 0.05f * (float) ch;
    }

    const auto output = render (shifter, input);

    for (int ch = 0; ch < 12; ++ch)
    {
        EXPECT_NEAR (cents (measureFrequency (output[(size_t) ch], 24000, 72000, sampleRate), 300.0 * semitonesToFactor (5.0)), 0.0, 3.0) << "channel " << ch;
        EXPECT_NEAR (peak (output[(size_t) ch], 24000, 72000), 0.5f * (1.0f - 0.05f * (float) ch), 0.05f) << "channel " << ch;
    }
}

// A transposed echo is not one sample of anything, but on average its onsets leave where the
// latency says: within a millisecond and a half from an octave down to an octave up.
TEST (PitchShifter, TransposedOnsetsKeepTheLatencyOnAverage)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto input = bursts ((int) (sampleRate * 20), sampleRate);

        for (const auto factor : { 0.5f, 0.6f, 0.75f, 0.9f, 1.1f, 1.33f, 1.5f, 1.75f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, factor " << factor);
            PitchShifter shifter;
            shifter.configure (1, blockLengthFor (sampleRate), 0, sampleRate, 512);
            shifter.setTransposeFactor (factor);
            const auto output = render (shifter, { input.signal });
            EXPECT_NEAR (meanOnsetError (output[0], input, shifter.getLatencyInSamples(), sampleRate), 0.0, sampleRate * 0.0015);
            EXPECT_EQ (shifter.getUnderruns(), 0);
        }
    }
}

// However the factor moves (ramps as automation draws them, jumps from block to block) and
// however the host splits its blocks, the reader never reaches what the stretcher has not made:
// the latency holds at every supported rate.
TEST (PitchShifter, NothingEverComesOutBeforeTheStretcherHasMadeIt)
{
    for (const auto sampleRate : supportedRates)
    {
        for (const auto moving : { 0, 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, case " << moving);
            PitchShifter shifter;
            shifter.configure (2, blockLengthFor (sampleRate), 0, sampleRate, 2048);
            std::minstd_rand random (7 + (unsigned) moving);
            const auto length = (int) (sampleRate * 6);
            const auto input = noise (2, length);

            RenderOptions options;
            options.blockSizeAt = [&] (int) { return moving == 2 ? 1 + (int) (random() % 2048) : 512; };
            options.factorAt = [&] (int start) -> float {
                const auto t = start / sampleRate;

                if (moving == 0)
                    return semitonesToFactor (12.0 * std::sin (2.0 * std::numbers::pi * t / 1.5));

                // Jumps between the extremes and back, a block at a time.
                return (start / 2048) % 3 == 0 ? 0.5f : ((start / 2048) % 3 == 1 ? 2.0f : 1.0f);
            };

            const auto output = render (shifter, input, options);
            EXPECT_EQ (shifter.getUnderruns(), 0);
            EXPECT_TRUE (allFinite (output));
        }
    }
}

// With a steady factor the stretcher meets the input in chunks of its own, so how the host
// splits its blocks changes nothing.
TEST (PitchShifter, BlockSizeDoesNotChangeTheOutput)
{
    const double sampleRate = 48000.0;
    const auto input = noise (2, 40000);
    Channels reference;

    for (const auto& sizes : { std::vector<int> { 512 }, std::vector<int> { 1, 2, 3 }, std::vector<int> { 100, 37, 511, 256 } })
    {
        PitchShifter shifter;
        shifter.configure (2, blockLengthFor (sampleRate), 0, sampleRate, 512);
        shifter.setTransposeFactor (semitonesToFactor (-5.0));
        size_t next = 0;
        const auto output = render (shifter, input, { [&] (int) { return sizes[next++ % sizes.size()]; }, {} });

        if (reference.empty())
            reference = output;
        else
            EXPECT_EQ (output, reference) << "blocks from " << sizes.front();
    }
}

TEST (PitchShifter, ResetRestoresSilenceAndTheLatency)
{
    const double sampleRate = 48000.0;
    const auto blockLength = blockLengthFor (sampleRate);

    for (const auto factor : { semitonesToFactor (7.0), 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "factor " << factor);
        PitchShifter shifter;
        shifter.configure (1, blockLength, 0, sampleRate, 512);
        shifter.setTransposeFactor (factor);
        render (shifter, noise (1, 20000));
        shifter.reset();

        // Nothing of what came before, then the new input one latency later.
        Channels click (1, std::vector<float> (3 * blockLength, 0.0f));
        click[0][100] = 1.0f;
        shifter.setTransposeFactor (1.0f);
        const auto output = render (shifter, click);

        for (size_t i = 0; i < output[0].size(); ++i)
            ASSERT_EQ (output[0][i], i == (size_t) blockLength + 100 ? 1.0f : 0.0f) << "sample " << i;
    }
}

// Moving from exactly 1 to another factor and back: the change is heard within the latency,
// through a crossfade, and back at 1 the output is again the input delayed, to the bit.
TEST (PitchShifter, LeavingAndReturningToUnityCrossfadesWithinTheLatency)
{
    const double sampleRate = 48000.0;
    const auto blockLength = blockLengthFor (sampleRate);
    PitchShifter shifter;
    shifter.configure (1, blockLength, 0, sampleRate, 512);
    const auto input = sines (1, 6 * 48000, sampleRate, [] (int) { return 500.0; });
    const auto away = 96 * 512;
    const auto back = 192 * 512;
    const auto output = render (shifter, input, { [] (int) { return 512; }, [&] (int start) { return start >= away && start < back ? 1.5f : 1.0f; } });

    // Shifted from at most the latency and a crossfade after the change until the change back.
    EXPECT_NEAR (measureFrequency (output[0], away + blockLength + 960, back, sampleRate), 750.0, 1.0);

    for (int i = 0; i < away; ++i)
        ASSERT_EQ (output[0][(size_t) i], i >= blockLength ? input[0][(size_t) (i - blockLength)] : 0.0f) << "sample " << i;

    for (int i = back + blockLength + 960; i < (int) output[0].size(); ++i)
        ASSERT_EQ (output[0][(size_t) i], input[0][(size_t) (i - blockLength)]) << "sample " << i;

    // No step larger than the tones themselves can make, through both crossfades.
    const auto slope = 0.5f * 2.0f * std::numbers::pi_v<float> * 750.0f / (float) sampleRate;

    for (int i = away; i < back + 2 * blockLength; ++i)
        ASSERT_LT (std::abs (output[0][(size_t) i] - output[0][(size_t) i - 1]), 1.5f * slope) << "sample " << i;
}

// A jump of the factor, up or down, across 1 or not, is heard at the new pitch from at most the
// latency and a crossfade after it, and stays there.
TEST (PitchShifter, EveryJumpOfTheFactorIsHeardWithinTheLatency)
{
    const double sampleRate = 48000.0;
    const auto blockLength = blockLengthFor (sampleRate);

    for (const auto [from, to] : { std::pair { -5.0, 9.0 }, { 9.0, -12.0 }, { -12.0, 12.0 }, { 12.0, -1.0 }, { 3.0, -3.0 }, { 0.5, 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << from << " to " << to << " semitones");
        PitchShifter shifter;
        shifter.configure (2, blockLength, 0, sampleRate, 512);
        const auto input = sines (2, 3 * 48000, sampleRate, [] (int) { return 400.0; });
        const auto change = 40 * 512;
        const auto output = render (shifter, input, { [] (int) { return 512; }, [&] (int start) { return semitonesToFactor (start < change ? from : to); } });

        for (int start = change + blockLength + 960; start + 4800 < (int) output[0].size(); start += 4800)
            EXPECT_NEAR (cents (measureFrequency (output[0], start, start + 4800, sampleRate), 400.0 * semitonesToFactor (to)), 0.0, 5.0) << "from sample " << start;

        EXPECT_EQ (shifter.getUnderruns(), 0);
    }
}

// A factor that glides is heard gliding, one latency later, window by window.
TEST (PitchShifter, FollowsAGlideAsItMoves)
{
    const double sampleRate = 48000.0;
    const auto blockLength = blockLengthFor (sampleRate);
    PitchShifter shifter;
    shifter.configure (1, blockLength, 0, sampleRate, 512);
    const auto length = 5 * 48000;
    const auto input = sines (1, length, sampleRate, [] (int) { return 400.0; });
    // From 0 to +7 semitones over four seconds, a new value at every block.
    const auto semitonesAt = [] (double seconds) { return std::clamp (7.0 * (seconds - 0.5) / 4.0, 0.0, 7.0); };
    const auto output = render (shifter, input, { [] (int) { return 512; }, [&] (int start) { return semitonesToFactor (semitonesAt (start / sampleRate)); } });

    for (double t = 1.0; t < 4.4; t += 0.25)
    {
        const auto from = (int) (t * sampleRate) + blockLength;
        const auto measured = measureFrequency (output[0], from, from + 2400, sampleRate);
        // The window's middle, one latency back, give or take the stretcher's segment.
        const auto expected = 400.0 * semitonesToFactor (semitonesAt (t + 0.025));
        EXPECT_NEAR (cents (measured, expected), 0.0, 15.0) << "at " << t << " s: " << measured << " Hz";
    }

    EXPECT_EQ (shifter.getUnderruns(), 0);
}

TEST (PitchShifter, SilentDenormalAndNonFiniteInputGiveFiniteOutput)
{
    const double sampleRate = 48000.0;
    const int numSamples = 20000;

    for (float factor : { 1.0f, 0.5f, semitonesToFactor (7.0), 2.0f })
    {
        SCOPED_TRACE (testing::Message() << "factor " << factor);
        PitchShifter shifter;
        shifter.configure (2, blockLengthFor (sampleRate), 1920, sampleRate, 512);
        shifter.setTransposeFactor (factor);

        const auto silent = render (shifter, Channels (2, std::vector<float> (numSamples, 0.0f)));
        for (const auto& channel : silent)
            EXPECT_EQ (peak (channel, 0, numSamples), 0.0f);

        const auto denormal = render (shifter, Channels (2, std::vector<float> (numSamples, 1.0e-40f)));
        EXPECT_TRUE (allFinite (denormal));

        auto broken = sines (2, 3 * numSamples, sampleRate, [] (int) { return 300.0; });
        broken[0][100] = std::numeric_limits<float>::quiet_NaN();
        broken[1][200] = std::numeric_limits<float>::infinity();
        broken[1][201] = -std::numeric_limits<float>::infinity();
        const auto recovered = render (shifter, broken);
        EXPECT_TRUE (allFinite (recovered));
        for (const auto& channel : recovered)
            EXPECT_NEAR (peak (channel, 2 * numSamples, 3 * numSamples), 0.5f, 0.05f);
    }

    PitchShifter shifter;
    shifter.configure (1, blockLengthFor (sampleRate), 1920, sampleRate, 512);
    shifter.setTransposeFactor (std::numeric_limits<float>::quiet_NaN());
    Channels impulse (1, std::vector<float> (6000, 0.0f));
    impulse[0][0] = 1.0f;
    EXPECT_EQ (render (shifter, impulse)[0][(size_t) blockLengthFor (sampleRate)], 1.0f) << "a NaN factor means no transposition";
}

TEST (PitchShifter, ProcessingSkippingAndPitchChangesNeverAllocateAfterConfigure)
{
    const double sampleRate = 48000.0;

    for (int numChannels : { 1, 2, 6, 12 })
    {
        SCOPED_TRACE (testing::Message() << numChannels << " channels");
        PitchShifter shifter;
        shifter.configure (numChannels, blockLengthFor (sampleRate), 1920, sampleRate, 512);
        const auto input = noise (numChannels, 512);
        Channels output ((size_t) numChannels, std::vector<float> (512));
        std::vector<const float*> in;
        std::vector<float*> out;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            in.push_back (input[(size_t) ch].data());
            out.push_back (output[(size_t) ch].data());
        }

        const double semitones[] = { 0, 12, -12, 7, 0, 0.01, -12, 12, -0.01, 3.5, -7.25, 0 };
        testing_support::ScopedAllocationCounter counter;

        for (int pass = 0; pass < 2; ++pass)
        {
            for (double step : semitones)
            {
                shifter.setTransposeFactor (semitonesToFactor (step));

                for (int block = 0; block < 12; ++block)
                    shifter.process (in.data(), out.data(), block % 3 == 0 ? 512 : 100 + block);
            }

            for (int block = 0; block < 48; ++block)
            {
                shifter.setTransposeFactor (semitonesToFactor (-12.0 + block / 2.0));

                if (block % 16 == 15)
                    shifter.skip (in.data(), 512);
                else
                    shifter.process (in.data(), out.data(), 512);
            }

            shifter.reset();
        }

        EXPECT_EQ (counter.getCount(), 0u);

        if (testing_support::ScopedAllocationCounter::canCountHeapCalls())
        {
            EXPECT_EQ (counter.getHeapCallCount(), 0u);
        }
    }
}

TEST (PitchShifter, ConfiguringAgainWithTheSameSettingsStartsOverWithoutAllocating)
{
    // Hosts prepare again and again with unchanged settings: that must neither rebuild the
    // stretcher nor let audio from before the prepare come out after it.
    const double sampleRate = 48000.0;
    const int blockLength = blockLengthFor (sampleRate);
    PitchShifter shifter;
    shifter.configure (2, blockLength, 1920, sampleRate, 512);

    for (float factor : { semitonesToFactor (7.0), 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "factor " << factor);
        shifter.setTransposeFactor (factor);
        render (shifter, noise (2, 20000));

        {
            testing_support::ScopedAllocationCounter counter;
            shifter.configure (2, blockLength, 1920, sampleRate, 512);
            EXPECT_EQ (counter.getCount(), 0u);

            if (testing_support::ScopedAllocationCounter::canCountHeapCalls())
            {
                EXPECT_EQ (counter.getHeapCallCount(), 0u);
            }
        }

        EXPECT_EQ (shifter.getLatencyInSamples(), blockLength);

        for (const auto& channel : render (shifter, Channels (2, std::vector<float> (3 * blockLength, 0.0f))))
            EXPECT_EQ (peak (channel, 0, (int) channel.size()), 0.0f);
    }

    // Other settings do rebuild it, for the new rate.
    shifter.configure (2, blockLengthFor (96000.0), 3840, 96000.0, 512);
    EXPECT_EQ (shifter.getLatencyInSamples(), blockLengthFor (96000.0));

    // And a rate it cannot stretch at leaves only the delayed input, whatever the factor.
    shifter.configure (2, blockLengthFor (384000.0), 0, 384000.0, 512);
    shifter.setTransposeFactor (1.5f);
    const auto input = noise (2, 3 * blockLengthFor (384000.0));
    const auto output = render (shifter, input);
    const auto latency = (size_t) blockLengthFor (384000.0);

    for (size_t i = latency; i < input[0].size(); ++i)
        ASSERT_EQ (output[0][i], input[0][i - latency]) << "sample " << i;
}

// While skipped, the shifter only keeps its input: the first process after it plays that input
// one latency later at once, and the transposed signal once the stretcher, started afresh
// there, has made it.
TEST (PitchShifter, AfterSkippingTheDelayedInputPlaysUntilTheStretcherHasCaughtUp)
{
    const double sampleRate = 48000.0;
    const auto blockLength = blockLengthFor (sampleRate);
    PitchShifter shifter;
    shifter.configure (1, blockLength, 0, sampleRate, 512);
    shifter.setTransposeFactor (1.5f);
    const auto input = sines (1, 4 * 48000, sampleRate, [] (int) { return 500.0; });
    const auto resume = 40 * 512;
    std::vector<float> output (input[0].size(), 0.0f);

    for (int start = 0; start < (int) input[0].size(); start += 512)
    {
        const float* in[] { input[0].data() + start };
        float* out[] { output.data() + start };

        if (start < resume)
            shifter.skip (in, 512);
        else
            shifter.process (in, out, 512);
    }

    for (int i = resume; i < resume + blockLength; ++i)
        ASSERT_EQ (output[(size_t) i], input[0][(size_t) (i - blockLength)]) << "sample " << i;

    EXPECT_NEAR (measureFrequency (output, resume + 2 * blockLength, (int) output.size(), sampleRate), 750.0, 1.0);
}
