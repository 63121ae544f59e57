// The tap's pitch shifter on its own: the latency it reports holds for every factor, its changes
// and any split of the blocks, the pitch and the level are right, exactly 1 ends in the input
// delayed to the bit, and the audio thread's calls never allocate.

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

/** Attacks of three kinds at uneven spacing, about eight a second: plucked tones (a sharp edge
    and a ringing decay), noise hits of several lengths, and single clicks. Their onsets. */
struct Attacks
{
    std::vector<float> signal;
    std::vector<int> onsets;
};

Attacks attacks (int numSamples, double sampleRate)
{
    Attacks result { std::vector<float> ((size_t) numSamples, 0.0f), {} };
    std::mt19937 random (2024);
    std::normal_distribution<float> gaussian;
    std::uniform_real_distribution<double> uniform (0.0, 1.0);
    int kind = 0;

    for (auto start = (int) (sampleRate * 0.4); start < numSamples - (int) sampleRate; start += (int) (sampleRate * (0.1 + 0.08 * uniform (random))), ++kind)
    {
        result.onsets.push_back (start);
        const auto frequency = 150.0 + 900.0 * uniform (random);
        const auto seconds = 0.01 + 0.05 * uniform (random);
        const auto length = (int) (sampleRate * 0.08);

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / sampleRate;
            float value = 0.0f;

            if (kind % 3 == 0)
                value = 0.4f * (float) (std::exp (-t / seconds) * std::sin (2.0 * std::numbers::pi * frequency * t));
            else if (kind % 3 == 1)
                value = 0.3f * gaussian (random) * (float) std::exp (-t / (0.3 * seconds));
            else if (i == 0)
                value = 0.8f;

            result.signal[(size_t) (start + i)] += value;
        }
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

/** The mean of how late each attack comes out, against the latency: an onset is where a fast
    envelope first reaches half of the attack's own peak (a transposed click rings a little,
    band-limited, around its peak, as any band-limited click does). */
double meanOnsetError (const std::vector<float>& output, const Attacks& input, int latency, double sampleRate)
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
        const auto from = onset + latency - window;
        const auto to = std::min (onset + latency + window, (int) envelope.size());
        const auto top = *std::max_element (envelope.begin() + from, envelope.begin() + to);

        for (int i = from; i < to; ++i)
        {
            if (envelope[(size_t) i] >= 0.5f * top)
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

// A transposed echo is not one sample of anything, but its attacks leave where the latency says:
// plucks, noise hits and clicks, on average within a millisecond and a half from an octave down
// (where a pluck's first cycle lasts twice as long) to an octave up, at three rates.
TEST (PitchShifter, TransposedAttacksLeaveAtTheLatency)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto input = attacks ((int) (sampleRate * 12), sampleRate);

        for (const auto factor : { 0.5f, 0.6f, 0.75f, 0.9f, 1.1f, 1.33f, 1.5f, 1.75f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, factor " << factor);
            PitchShifter shifter;
            shifter.configure (1, blockLengthFor (sampleRate), 0, sampleRate, 512);
            shifter.setTransposeFactor (factor);
            const auto output = render (shifter, { input.signal });
            EXPECT_NEAR (meanOnsetError (output[0], input, shifter.getLatencyInSamples(), sampleRate), 0.0, sampleRate * 0.0015);
        }
    }
}

// However the factor moves (ramps as automation draws them, jumps between the octaves from block
// to block) and however the host splits its blocks, noise keeps its level through the shifter,
// window after window, at every supported rate: nothing drops out and nothing runs away.
TEST (PitchShifter, NoiseKeepsItsLevelHoweverTheFactorMoves)
{
    for (const auto sampleRate : supportedRates)
    {
        for (const auto moving : { 0, 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, case " << moving);
            PitchShifter shifter;
            shifter.configure (2, blockLengthFor (sampleRate), 0, sampleRate, 2048);
            std::minstd_rand random (7 + (unsigned) moving);
            const auto length = (int) (sampleRate * 4);
            const auto input = noise (2, length);

            RenderOptions options;
            options.blockSizeAt = [&] (int) { return moving == 2 ? 1 + (int) (random() % 2048) : 512; };
            options.factorAt = [&] (int start) -> float {
                if (moving == 0)
                    return semitonesToFactor (12.0 * std::sin (2.0 * std::numbers::pi * (start / sampleRate) / 1.5));

                // Jumps between the extremes and back, a block at a time.
                return (start / 2048) % 3 == 0 ? 0.5f : ((start / 2048) % 3 == 1 ? 2.0f : 1.0f);
            };

            const auto output = render (shifter, input, options);
            const auto window = (int) (sampleRate * 0.1);
            const auto rms = [window] (const std::vector<float>& x, int from) {
                double sum = 0.0;
                for (int i = from; i < from + window; ++i)
                    sum += (double) x[(size_t) i] * x[(size_t) i];
                return std::sqrt (sum / window);
            };

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto expected = rms (input[(size_t) ch], 0);

                for (int from = 2 * blockLengthFor (sampleRate); from + window <= length; from += window)
                {
                    const auto level = 20.0 * std::log10 (rms (output[(size_t) ch], from) / expected);
                    ASSERT_GT (level, -6.0) << "channel " << ch << ", from sample " << from;
                    ASSERT_LT (level, 3.0) << "channel " << ch << ", from sample " << from;
                }
            }
        }
    }
}

// With a steady factor the frames fall on the input's own samples, so how the host splits its
// blocks changes nothing.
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
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < reference[ch].size(); ++i)
                    ASSERT_EQ (output[ch][i], reference[ch][i]) << "blocks from " << sizes.front() << ", channel " << ch << ", sample " << i;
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

// A host prepares again at every start of its transport and the taps keep their shifters, only
// reset: what one renders afterwards is what a new one renders, to the bit, whatever it did before.
TEST (PitchShifter, AResetShifterRendersAsANewOne)
{
    const double sampleRate = 48000.0;
    const auto blockLength = blockLengthFor (sampleRate);
    const auto before = noise (2, 30000, 7);
    const auto after = noise (2, 40000, 8);

    for (const auto semitones : { 7.0f, -5.0f, 0.0f })
    {
        SCOPED_TRACE (testing::Message() << semitones << " semitones");
        PitchShifter used, fresh;
        used.configure (2, blockLength, 0, sampleRate, 512);
        fresh.configure (2, blockLength, 0, sampleRate, 512);
        render (used, before, { [] (int start) { return 97 + start % 300; }, [] (int start) { return start < 15000 ? 0.7f : 1.3f; } });
        used.reset();

        const RenderOptions options { [] (int) { return 512; }, [&] (int) { return semitonesToFactor (semitones); } };
        const auto expected = render (fresh, after, options);
        const auto output = render (used, after, options);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < output[ch].size(); ++i)
                ASSERT_EQ (output[ch][i], expected[ch][i]) << "channel " << ch << ", sample " << i;
    }
}

// Moving from exactly 1 to another factor and back: the change is heard within the latency, the
// level never dips on the way, and back at 1, once the partials' phases have been drawn back
// to the input's (under a second for a 500 Hz tone), the output is the input delayed, to the bit.
TEST (PitchShifter, LeavingAndReturningToUnityEndsInTheInputItself)
{
    const double sampleRate = 48000.0;
    const auto blockLength = blockLengthFor (sampleRate);
    PitchShifter shifter;
    shifter.configure (1, blockLength, 0, sampleRate, 512);
    const auto input = sines (1, 6 * 48000, sampleRate, [] (int) { return 500.0; });
    const auto away = 96 * 512;
    const auto back = 192 * 512;
    const auto output = render (shifter, input, { [] (int) { return 512; }, [&] (int start) { return start >= away && start < back ? 1.5f : 1.0f; } });

    EXPECT_NEAR (measureFrequency (output[0], away + blockLength + 960, back, sampleRate), 750.0, 1.0);

    for (int i = 0; i < away; ++i)
        ASSERT_EQ (output[0][(size_t) i], i >= blockLength ? input[0][(size_t) (i - blockLength)] : 0.0f) << "sample " << i;

    const auto settled = back + blockLength + (int) sampleRate;

    for (int i = settled; i < (int) output[0].size(); ++i)
        ASSERT_EQ (output[0][(size_t) i], input[0][(size_t) (i - blockLength)]) << "sample " << i;

    // Every 10 ms between, the tone's level within a decibel of its own.
    for (int from = blockLength; from + 480 < settled; from += 480)
    {
        const auto level = 20.0 * std::log10 (peak (output[0], from, from + 480) / 0.5f);
        ASSERT_NEAR (level, 0.0, 1.0) << "from sample " << from;
    }
}

// Automation that draws the pitch through 0, in parameter-sized steps block by block, keeps the
// level of a tone and of a chord: the shifter neither crossfades to something out of phase at 0
// nor dips on either side of it.
TEST (PitchShifter, ALaneThroughUnityKeepsTheLevel)
{
    const double sampleRate = 48000.0;
    const auto blockLength = blockLengthFor (sampleRate);
    const auto length = 5 * 48000;
    const Channels tone = sines (1, length, sampleRate, [] (int) { return 330.0; });
    Channels chord (1, std::vector<float> ((size_t) length, 0.0f));

    for (const auto note : { 48, 52, 55, 60 })
        for (int i = 0; i < length; ++i)
            chord[0][(size_t) i] += 0.15f * (float) std::sin (2.0 * std::numbers::pi * 440.0 * std::pow (2.0, (note - 69) / 12.0) * i / sampleRate);

    for (const Channels* input : std::initializer_list<const Channels*> { &tone, &chord })
    {
        for (const auto& [from, to] : { std::pair { -0.5, 0.5 }, { 0.3, -0.3 }, { -0.01, 0.02 } })
        {
            SCOPED_TRACE (testing::Message() << (input == &tone ? "tone" : "chord") << ", " << from << " to " << to << " semitones");
            PitchShifter shifter;
            shifter.configure (1, blockLength, 0, sampleRate, 512);
            // A semitone's parameter step is a hundredth: the lane holds exactly 0 for a block or so.
            const auto output = render (shifter, *input, { [] (int) { return 512; }, [&] (int start) {
                                            const auto t = std::clamp ((start / sampleRate - 1.0) / 3.0, 0.0, 1.0);
                                            return semitonesToFactor (std::round ((from + (to - from) * t) * 100.0) / 100.0); } });

            // Long enough that the chord's own beating averages out of every window.
            const auto window = 9600;
            const auto rms = [window] (const std::vector<float>& x, int at) {
                double sum = 0.0;
                for (int i = at; i < at + window; ++i)
                    sum += (double) x[(size_t) i] * x[(size_t) i];
                return std::sqrt (sum / window);
            };

            for (int at = (int) (0.8 * sampleRate); at + window + blockLength < length; at += window / 2)
            {
                const auto level = 20.0 * std::log10 (rms (output[0], at + blockLength) / rms ((*input)[0], at));
                ASSERT_NEAR (level, 0.0, 0.5) << "at " << at / sampleRate << " s";
            }
        }
    }
}

// A jump of the factor, up or down, across 1 or not, is heard at the new pitch from at most the
// latency and a crossfade after it, and stays there.
TEST (PitchShifter, EveryJumpOfTheFactorIsHeardWithinTheLatency)
{
    const double sampleRate = 48000.0;
    const auto blockLength = blockLengthFor (sampleRate);

    for (const auto& [from, to] : { std::pair { -5.0, 9.0 }, { 9.0, -12.0 }, { -12.0, 12.0 }, { 12.0, -1.0 }, { 3.0, -3.0 }, { 0.5, 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << from << " to " << to << " semitones");
        PitchShifter shifter;
        shifter.configure (2, blockLength, 0, sampleRate, 512);
        const auto input = sines (2, 3 * 48000, sampleRate, [] (int) { return 400.0; });
        const auto change = 40 * 512;
        const auto output = render (shifter, input, { [] (int) { return 512; }, [&] (int start) { return semitonesToFactor (start < change ? from : to); } });

        for (int start = change + blockLength + 960; start + 4800 < (int) output[0].size(); start += 4800)
            EXPECT_NEAR (cents (measureFrequency (output[0], start, start + 4800, sampleRate), 400.0 * semitonesToFactor (to)), 0.0, 5.0) << "from sample " << start;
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
        // The window's middle, one latency back, give or take a frame.
        const auto expected = 400.0 * semitonesToFactor (semitonesAt (t + 0.025));
        EXPECT_NEAR (cents (measured, expected), 0.0, 15.0) << "at " << t << " s: " << measured << " Hz";
    }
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

        // Denormal input plays as silence: nothing denormal comes out to slow down what follows.
        const auto denormal = render (shifter, Channels (2, std::vector<float> (numSamples, 1.0e-40f)));
        for (const auto& channel : denormal)
            for (const auto sample : channel)
                ASSERT_NE (std::fpclassify (sample), FP_SUBNORMAL);

        auto broken = sines (2, 3 * numSamples, sampleRate, [] (int) { return 300.0; });
        broken[0][100] = std::numeric_limits<float>::quiet_NaN();
        broken[1][200] = std::numeric_limits<float>::infinity();
        broken[1][201] = -std::numeric_limits<float>::infinity();
        const auto recovered = render (shifter, broken);
        EXPECT_TRUE (allFinite (recovered));
        for (const auto& channel : recovered)
            EXPECT_NEAR (peak (channel, 2 * numSamples, 3 * numSamples), 0.5f, 0.05f);

        // Kept unchecked while skipping, the same samples are checked once the frames start.
        PitchShifter skipping;
        skipping.configure (2, blockLengthFor (sampleRate), 1920, sampleRate, 512);
        skipping.setTransposeFactor (factor);
        Channels kept (2, std::vector<float> (2048, 1.0e-40f));
        kept[0][2000] = std::numeric_limits<float>::quiet_NaN();
        kept[1][2001] = std::numeric_limits<float>::infinity();
        kept[0][2002] = 1.0e30f;

        for (int start = 0; start < 2048; start += 512)
        {
            const float* in[] { kept[0].data() + start, kept[1].data() + start };
            skipping.skip (in, 512);
        }

        for (const auto& channel : render (skipping, Channels (2, std::vector<float> (numSamples, 0.0f))))
            for (const auto sample : channel)
                ASSERT_TRUE (std::isfinite (sample) && std::fpclassify (sample) != FP_SUBNORMAL) << sample;
    }

    PitchShifter shifter;
    shifter.configure (1, blockLengthFor (sampleRate), 1920, sampleRate, 512);
    shifter.setTransposeFactor (std::numeric_limits<float>::quiet_NaN());
    Channels impulse (1, std::vector<float> (6000, 0.0f));
    impulse[0][0] = 1.0f;
    EXPECT_EQ (render (shifter, impulse)[0][(size_t) blockLengthFor (sampleRate)], 1.0f) << "a NaN factor means no transposition";
}

// Once configured, nothing the audio thread calls allocates: at every supported rate, for one to
// sixteen channels, with the factor jumping between the octaves, through exactly 1 and between
// skips, at every point of the frames' cycle (the first block's length moves the jumps along it).
TEST (PitchShifter, NothingAllocatesAtAnyRateChannelCountOrJump)
{
    const double rates[] { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const float factors[] { 0.5f, 2.0f, 1.0f, 0.5f, semitonesToFactor (0.01), 2.0f, 0.71f, 1.0f, 1.41f };

    for (const auto sampleRate : rates)
    {
        for (const auto numChannels : { 1, 2, 6, 16 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << numChannels << " channels");
            PitchShifter shifter;
            const auto blockLength = blockLengthFor (sampleRate);
            shifter.configure (numChannels, blockLength, 0, sampleRate, 1024);
            const auto input = noise (numChannels, 1024);
            Channels output ((size_t) numChannels, std::vector<float> (1024));
            std::vector<const float*> in;
            std::vector<float*> out;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                in.push_back (input[(size_t) ch].data());
                out.push_back (output[(size_t) ch].data());
            }

            // A hop is a quarter of the block length: eight starting points across it.
            const auto hop = blockLength / 4;
            testing_support::ScopedAllocationCounter counter;

            for (int phase = 0; phase < 8; ++phase)
            {
                shifter.reset();

                for (auto offset = 1 + phase * hop / 8; offset > 0; offset -= 1024)
                    shifter.process (in.data(), out.data(), std::min (offset, 1024));

                for (size_t jump = 0; jump < std::size (factors); ++jump)
                {
                    shifter.setTransposeFactor (factors[jump]);

                    for (int done = 0; done < hop + 1024; done += 1024)
                    {
                        if (jump % 4 == 3 && done == 0)
                            shifter.skip (in.data(), 1024);
                        else
                            shifter.process (in.data(), out.data(), 1024);
                    }
                }
            }

            EXPECT_EQ (counter.getCount(), 0u);

            if (testing_support::ScopedAllocationCounter::canCountHeapCalls())
            {
                EXPECT_EQ (counter.getHeapCallCount(), 0u);
            }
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
// one latency later at once, and the transposed signal once the frames, started afresh there,
// cover the output (at least three quarters of a latency on).
TEST (PitchShifter, AfterSkippingTheDelayedInputPlaysUntilTheFramesCoverTheOutput)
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

    for (int i = resume; i < resume + blockLength - blockLength / 4; ++i)
        ASSERT_EQ (output[(size_t) i], input[0][(size_t) (i - blockLength)]) << "sample " << i;

    EXPECT_NEAR (measureFrequency (output, resume + 2 * blockLength, (int) output.size(), sampleRate), 750.0, 1.0);
}
