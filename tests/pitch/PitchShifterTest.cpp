#include <dsp/PitchShifter.h>

#include <support/AllocationCounter.h>
#include <support/CapturedLog.h>

#include <rubberband/RubberBandStretcher.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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
        for (auto& sample : channel)
        {
            seed = seed * 1664525u + 1013904223u;
            sample = 0.5f * ((float) (seed >> 8) / 16777216.0f - 0.5f);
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

/** The lag of b against a (b[i + lag] ~ a[i]) that correlates best, searched in [low, high]. */
int bestLag (const std::vector<float>& a, const std::vector<float>& b, int from, int to, int low, int high)
{
    double best = -std::numeric_limits<double>::infinity();
    int bestLag = low;
    for (int lag = low; lag <= high; ++lag)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) a[(size_t) i] * b[(size_t) (i + lag)];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

/** Rubber Band on its own, freshly built, its start delay trimmed as its documentation says:
    the reference for where transposed audio belongs in time. */
std::vector<float> referenceTransposition (const std::vector<float>& input, double sampleRate, float factor)
{
    using RubberBand::RubberBandStretcher;
    RubberBandStretcher stretcher ((size_t) sampleRate, 1, RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionWindowShort | RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionPitchHighConsistency, 1.0, factor);
    std::vector<float> padded (stretcher.getPreferredStartPad(), 0.0f);
    const auto startDelay = (size_t) stretcher.getStartDelay();
    padded.insert (padded.end(), input.begin(), input.end());
    padded.resize (padded.size() + startDelay + 4096, 0.0f);

    std::vector<float> result, buffer (4096);
    for (size_t start = 0; start < padded.size(); start += 512)
    {
        const float* in = padded.data() + start;
        stretcher.process (&in, std::min<size_t> (512, padded.size() - start), false);
        for (int available = stretcher.available(); available > 0; available = stretcher.available())
        {
            float* out = buffer.data();
            const auto got = stretcher.retrieve (&out, (size_t) std::min (available, 4096));
            result.insert (result.end(), buffer.begin(), buffer.begin() + (long) got);
        }
    }
    result.erase (result.begin(), result.begin() + (long) startDelay);
    return result;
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
} // namespace

TEST (PitchShifter, UntransposedOutputIsTheInputDelayedByExactlyTheBlockLength)
{
    struct Row
    {
        double sampleRate;
        int expectedBlockLength;
    };

    for (const auto& row : { Row { 44100.0, 4410 }, Row { 48000.0, 4800 }, Row { 96000.0, 9600 } })
    {
        for (int numChannels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << row.sampleRate << " Hz, " << numChannels << " channels");
            const int blockLength = blockLengthFor (row.sampleRate);
            ASSERT_EQ (blockLength, row.expectedBlockLength);

            PitchShifter shifter;
            shifter.configure (numChannels, blockLength, (int) (row.sampleRate * 0.04), row.sampleRate, 512);
            shifter.setTransposeFactor (1.0f);
            EXPECT_EQ (shifter.getLatencyInSamples(), row.expectedBlockLength);
            EXPECT_EQ (shifter.getNumChannels(), numChannels);

            Channels input ((size_t) numChannels, std::vector<float> ((size_t) blockLength + 3000, 0.0f));
            for (auto& channel : input)
            {
                channel[0] = 1.0f;
                channel[1234] = -0.5f;
            }

            const auto output = render (shifter, input);
            for (const auto& channel : output)
                for (int i = 0; i < (int) channel.size(); ++i)
                {
                    const float expected = i == blockLength ? 1.0f : i == blockLength + 1234 ? -0.5f
                                                                                             : 0.0f;
                    ASSERT_EQ (channel[(size_t) i], expected) << "sample " << i;
                }
        }
    }
}

TEST (PitchShifter, RatesTooLowForTheStretchersWindowReportTheLongerDelayTheyNeed)
{
    // 16 kHz gives a block of 1600 samples, less than the stretcher needs at an octave down.
    const double sampleRate = 16000.0;
    PitchShifter shifter;
    shifter.configure (1, blockLengthFor (sampleRate), 640, sampleRate, 256);
    const int latency = shifter.getLatencyInSamples();
    EXPECT_GT (latency, blockLengthFor (sampleRate));
    EXPECT_LT (latency, 2 * blockLengthFor (sampleRate));

    Channels impulse (1, std::vector<float> ((size_t) latency + 10, 0.0f));
    impulse[0][3] = 1.0f;
    shifter.setTransposeFactor (1.0f);
    EXPECT_EQ (render (shifter, impulse)[0][(size_t) latency + 3], 1.0f);

    shifter.setTransposeFactor (0.5f);
    shifter.reset();
    const auto output = render (shifter, sines (1, 32000, sampleRate, [] (int) { return 440.0; }));
    EXPECT_NEAR (measureFrequency (output[0], 16000, 32000, sampleRate), 220.0, 1.0);
    EXPECT_NEAR (peak (output[0], 16000, 32000), 0.5f, 0.05f);
}

TEST (PitchShifter, TransposedAudioKeepsTheBlockLengthWithinRubberBandsOwnAccuracy)
{
    // Rubber Band's own delay wanders by a few milliseconds with its history of ratio changes
    // (its reset keeps some resampler state), so transposed audio is held to 5 ms of the block
    // length; a missing or inverted compensation is off by 20 to 40 ms.
    const double sampleRate = 48000.0;
    const int blockLength = blockLengthFor (sampleRate);
    const int tolerance = 240;
    const auto input = noise (1, 3 * (int) sampleRate);

    for (double semitones : { -12.0, -5.0, 0.01, 7.0, 12.0 })
    {
        SCOPED_TRACE (testing::Message() << semitones << " semitones");
        const float factor = semitonesToFactor (semitones);

        PitchShifter shifter;
        shifter.setTransposeFactor (factor);
        shifter.configure (1, blockLength, 1920, sampleRate, 512);
        const auto output = render (shifter, input);
        const auto reference = referenceTransposition (input[0], sampleRate, factor);

        const int lag = bestLag (reference, output[0], 48000, 96000, blockLength - 1000, blockLength + 1000);
        EXPECT_NEAR (lag, blockLength, tolerance);
    }
}

TEST (PitchShifter, TransposesTheFrequency)
{
    struct Row
    {
        double sampleRate;
        int numChannels;
        float factor;
        double expectedHz;
    };

    const Row rows[] = {
        { 48000.0, 2, semitonesToFactor (12.0), 880.0 },
        { 48000.0, 2, semitonesToFactor (-12.0), 220.0 },
        { 48000.0, 1, semitonesToFactor (7.0), 440.0 * std::pow (2.0, 7.0 / 12.0) },
        { 44100.0, 1, semitonesToFactor (12.0), 880.0 },
        { 96000.0, 2, semitonesToFactor (-12.0), 220.0 },
        { 48000.0, 1, 4.0f, 880.0 }, // beyond the range: held at an octave
        { 48000.0, 1, 0.1f, 220.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.sampleRate << " Hz, " << row.numChannels << " channels, factor " << row.factor);
        PitchShifter shifter;
        shifter.configure (row.numChannels, blockLengthFor (row.sampleRate), (int) (row.sampleRate * 0.04), row.sampleRate, 512);
        shifter.setTransposeFactor (row.factor);

        const auto numSamples = (int) (2.0 * row.sampleRate);
        const auto output = render (shifter, sines (row.numChannels, numSamples, row.sampleRate, [] (int) { return 440.0; }));

        for (const auto& channel : output)
        {
            EXPECT_NEAR (measureFrequency (channel, numSamples / 2, numSamples, row.sampleRate), row.expectedHz, 1.0);
            EXPECT_NEAR (peak (channel, numSamples / 2, numSamples), 0.5f, 0.05f);
        }
    }
}

TEST (PitchShifter, EachOfTwelveChannelsIsTransposedOnItsOwn)
{
    const double sampleRate = 48000.0;
    const int numSamples = 36000;
    PitchShifter shifter;
    shifter.configure (12, blockLengthFor (sampleRate), 1920, sampleRate, 512);
    ASSERT_EQ (shifter.getNumChannels(), 12);

    shifter.setTransposeFactor (2.0f);
    const auto frequencyOf = [] (int ch) { return 200.0 + 50.0 * ch; };
    const auto output = render (shifter, sines (12, numSamples, sampleRate, frequencyOf));
    for (int ch = 0; ch < 12; ++ch)
        EXPECT_NEAR (measureFrequency (output[(size_t) ch], 18000, numSamples, sampleRate), 2.0 * frequencyOf (ch), 1.0) << "channel " << ch;

    shifter.setTransposeFactor (1.0f);
    shifter.reset();
    Channels impulse (12, std::vector<float> (6000, 0.0f));
    impulse[5][10] = 1.0f;
    const auto plain = render (shifter, impulse);
    for (int ch = 0; ch < 12; ++ch)
        EXPECT_EQ (peak (plain[(size_t) ch], 0, 6000), ch == 5 ? 1.0f : 0.0f) << "channel " << ch;
}

TEST (PitchShifter, BlockSizeDoesNotChangeTheOutput)
{
    const double sampleRate = 48000.0;
    const int maximumBlockSize = 1024;
    const auto input = noise (2, 30000);

    for (float factor : { semitonesToFactor (7.0), 1.0f, semitonesToFactor (-3.3) })
    {
        SCOPED_TRACE (testing::Message() << "factor " << factor);
        const auto renderWith = [&] (std::function<int (int)> blockSizeAt) {
            PitchShifter shifter;
            shifter.configure (2, blockLengthFor (sampleRate), 1920, sampleRate, maximumBlockSize);
            shifter.setTransposeFactor (factor);
            RenderOptions options;
            options.blockSizeAt = std::move (blockSizeAt);
            return render (shifter, input, options);
        };

        const auto reference = renderWith ([] (int) { return 64; });
        for (int blockSize : { 1, 17, 512, maximumBlockSize, 3000 })
            EXPECT_TRUE (renderWith ([blockSize] (int) { return blockSize; }) == reference) << "block size " << blockSize;

        EXPECT_TRUE (renderWith ([] (int start) { return 1 + (start * 7919) % maximumBlockSize; }) == reference) << "varying blocks";
    }
}

TEST (PitchShifter, ResetRestoresSilenceAndTheLatency)
{
    const double sampleRate = 48000.0;
    const int blockLength = blockLengthFor (sampleRate);
    PitchShifter shifter;
    shifter.configure (2, blockLength, 1920, sampleRate, 512);

    const auto busy = noise (2, 20000);
    RenderOptions sweeping;
    sweeping.factorAt = [] (int start) { return semitonesToFactor (-12.0 + 24.0 * start / 20000.0); };

    for (float factorAfterReset : { semitonesToFactor (7.0), 1.0f, 0.5f })
    {
        SCOPED_TRACE (testing::Message() << "factor after reset " << factorAfterReset);
        render (shifter, busy, sweeping);
        shifter.setTransposeFactor (factorAfterReset);
        shifter.reset();

        const auto afterReset = render (shifter, Channels (2, std::vector<float> (3 * blockLength, 0.0f)));
        for (const auto& channel : afterReset)
            EXPECT_EQ (peak (channel, 0, (int) channel.size()), 0.0f);
    }

    render (shifter, busy, sweeping);
    shifter.setTransposeFactor (1.0f);
    shifter.reset();
    Channels impulse (2, std::vector<float> ((size_t) blockLength + 100, 0.0f));
    impulse[0][7] = impulse[1][7] = 1.0f;
    const auto delayed = render (shifter, impulse);
    for (const auto& channel : delayed)
    {
        EXPECT_EQ (channel[(size_t) blockLength + 7], 1.0f);
        EXPECT_EQ (peak (channel, 0, blockLength + 7), 0.0f);
    }
}

TEST (PitchShifter, SwitchingToAndFromUnityCrossfadesAtTheLatency)
{
    // A switch applies from the input sample it arrives with, so it reaches the output one
    // block length later; before that the plain delay is exact.
    const double sampleRate = 48000.0;
    const int blockLength = blockLengthFor (sampleRate);
    const int switchOn = 24064; // block-aligned
    const int switchOff = 72192;
    const int numSamples = 120000;
    const auto input = sines (1, numSamples, sampleRate, [] (int) { return 440.0; });

    PitchShifter shifter;
    shifter.configure (1, blockLength, 1920, sampleRate, 512);
    RenderOptions options;
    options.factorAt = [&] (int start) { return start >= switchOn && start < switchOff ? 2.0f : 1.0f; };
    const auto output = render (shifter, input, options);
    const auto& y = output[0];

    for (int i = blockLength; i < switchOn + blockLength; ++i)
        ASSERT_EQ (y[(size_t) i], input[0][(size_t) (i - blockLength)]) << "sample " << i;

    EXPECT_NEAR (measureFrequency (y, switchOn + blockLength + 2000, switchOff + blockLength, sampleRate), 880.0, 1.0);

    const int fadeLength = 480;
    for (int i = switchOff + blockLength + fadeLength; i < numSamples; ++i)
        ASSERT_EQ (y[(size_t) i], input[0][(size_t) (i - blockLength)]) << "sample " << i;

    // No click anywhere: the curvature never exceeds that of the octave-up sine by much.
    const double octaveCurvature = 0.5 * std::pow (2.0 * std::numbers::pi * 880.0 / sampleRate, 2.0);
    for (int i = blockLength + 2; i < numSamples; ++i)
        ASSERT_LT (std::abs (y[(size_t) i] - 2.0f * y[(size_t) i - 1] + y[(size_t) i - 2]), 2.0 * octaveCurvature) << "sample " << i;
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

TEST (PitchShifter, ProcessingAndPitchChangesNeverAllocateAfterConfigure)
{
    const double sampleRate = 48000.0;

    for (int numChannels : { 1, 2, 6 })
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
}

TEST (PitchShifter, LatencyIsKnownWithoutConfiguring)
{
    // A tap reports its latency at prepare, before (or without) preparing its shifter.
    for (const double sampleRate : { 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
        for (const int numChannels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << numChannels << " channels");
            PitchShifter shifter;
            shifter.configure (numChannels, blockLengthFor (sampleRate), 0, sampleRate, 512);
            EXPECT_EQ (PitchShifter::getLatencyFor (numChannels, blockLengthFor (sampleRate), sampleRate), shifter.getLatencyInSamples());
        }
}

// Rubber Band reports to standard error unless given a logger: a host's console is no place for
// it, and the plug-in's log is where a support request finds it.
TEST (PitchShifter, RubberBandsMessagesGoToThePluginsLogNotToStandardError)
{
    testing_support::CapturedLog log;
    char path[] = "/tmp/ormelt-stderr-XXXXXX";
    const auto captured = mkstemp (path);
    ASSERT_GE (captured, 0);
    fflush (stderr);
    const auto savedStandardError = dup (2);
    dup2 (captured, 2);

    // Rubber Band warns about a rate above what it supports when it is built.
    {
        PitchShifter shifter;
        shifter.configure (2, blockLengthFor (384000.0), 0, 384000.0, 512);
    }

    fflush (stderr);
    dup2 (savedStandardError, 2);
    close (savedStandardError);
    const auto written = lseek (captured, 0, SEEK_END);
    close (captured);
    unlink (path);

    EXPECT_EQ (written, 0) << "bytes on standard error";

    const auto lines = log.lines();
    const auto warned = std::find_if (lines.begin(), lines.end(), [] (const auto& line) {
        return line.text.find ("Rubber Band: ") == 0 && line.text.find ("384000") != std::string::npos;
    });
    ASSERT_NE (warned, lines.end());
    EXPECT_EQ (warned->level, spdlog::level::warn);
}
