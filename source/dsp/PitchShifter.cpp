#include <dsp/PitchShifter.h>
#include <dsp/pitch/BandLimitedReader.h>
#include <dsp/pitch/OnsetDetector.h>
#include <dsp/pitch/RealFft.h>
#include <dsp/pitch/ResidualGrains.h>
#include <dsp/pitch/SpectralShifter.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86)
 #include <xmmintrin.h>
#endif

namespace
{
constexpr int maximumChannels = 16;

/** The largest sample the shifter keeps: 120 dB over full scale. */
constexpr float largestSample = 1.0e6f;

/** Nothing non-finite or denormal is kept (it would stay in the frames for good, or slow them
    down), and nothing past 120 dB over full scale, whose squares would not fit in a float: what
    fails the test (NaN fails every comparison) becomes silence. */
inline float sanitised (float sample) noexcept
{
    const auto size = std::abs (sample);
    const auto kept = size >= std::numeric_limits<float>::min() && size <= std::numeric_limits<float>::max();
    return kept ? std::clamp (sample, -largestSample, largestSample) : 0.0f;
}

/** How far past its position a grain's interpolation reads. */
constexpr int grainReadAhead = band_limited_reader::reachAhead + 1;

/** A semitone up: below this the untransposed steady part is kept for the grains. */
constexpr float nearlyUpwards = 1.0595f;

/** Flushes denormals while frames are made: decaying overlaps fall into them once the input
    is silent, and denormal arithmetic is slow enough to break the audio deadline. */
class ScopedFlushDenormals
{
public:
#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86)
    ScopedFlushDenormals() : previous (_mm_getcsr())
    {
        _mm_setcsr (previous | 0x8040);
    }
    ~ScopedFlushDenormals() { _mm_setcsr (previous); }

private:
    unsigned int previous;
#endif
};

float sanitiseFactor (float factor)
{
    if (! std::isfinite (factor))
        return 1.0f;

    // Exactly 1 ends in the delayed input, so it must survive untouched.
    return factor == 1.0f ? 1.0f : std::clamp (factor, 0.5f, 2.0f);
}

int roundedRate (double sampleRate)
{
    return sampleRate > 0.0 ? static_cast<int> (std::lround (sampleRate)) : 48000;
}

/** The least even number at least value whose only prime factors are 2, 3 and 5. */
int smoothSizeAtLeast (int value)
{
    for (auto n = std::max (2, value + (value & 1));; n += 2)
    {
        auto rest = n;

        for (const auto prime : { 2, 3, 5 })
            while (rest % prime == 0)
                rest /= prime;

        if (rest == 1)
            return n;
    }
}

std::int64_t powerOfTwoAtLeast (std::int64_t value)
{
    return static_cast<std::int64_t> (std::bit_ceil (static_cast<std::uint64_t> (std::max<std::int64_t> (1, value))));
}

/** Calls fn (offset in the ring, offset from time, length) for the pieces of [time, time + count)
    that lie in one stretch of a ring of mask + 1 samples. */
template <typename Fn>
void forEachPiece (std::int64_t mask, std::int64_t time, int count, Fn&& fn)
{
    for (int done = 0; done < count;)
    {
        const auto at = (time + done) & mask;
        const auto n = static_cast<int> (std::min<std::int64_t> (count - done, mask + 1 - at));
        fn (at, done, n);
        done += n;
    }
}

/** The sum of squares, in four lanes so that it vectorises. */
float sumOfSquares (const float* x, int n)
{
    float lanes[4] {};
    int i = 0;

    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            lanes[k] += x[i + k] * x[i + k];

    for (; i < n; ++i)
        lanes[0] += x[i] * x[i];

    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

/** A ring of samples per channel, by absolute time. */
struct Rings
{
    std::vector<float> storage;
    std::array<float*, maximumChannels> channels {};
    std::int64_t mask = 0;

    void allocate (int numChannels, std::int64_t atLeast)
    {
        const auto size = powerOfTwoAtLeast (atLeast);
        storage.assign (static_cast<size_t> (size * numChannels), 0.0f);
        mask = size - 1;

        for (int ch = 0; ch < numChannels; ++ch)
            channels[static_cast<size_t> (ch)] = storage.data() + ch * size;
    }

    void clear() noexcept { std::fill (storage.begin(), storage.end(), 0.0f); }
    float& at (int ch, std::int64_t time) noexcept { return channels[static_cast<size_t> (ch)][time & mask]; }
};
} // namespace

/*  Timeline. Input sample t is the t-th since the last reset. The frame that ends at input e
    covers [e - window, e) and is made as soon as sample e - 1 has arrived; its grain plays
    from output e + lookahead, where lookahead = latency - window, so output t carries input
    t - latency. Frames end a hop apart, the first the stagger's part of a hop after the frames
    start (at a reset, or at the first process after skips).

    The residual (the input less its steady partials, untransposed) is known for input t once
    the frame ending at t + window is made, lookahead samples before its output is due: the
    grains that transpose it downwards may read that far ahead. */
struct PitchShifter::Impl
{
    int numChannels = 0;
    int latency = 0;
    int window = 0;
    int lookahead = 0;
    int hop = 1;
    int fftSize = 0;
    int maximumBlockSize = 0;
    int rate = 0;
    int fadeLength = 1;
    int framesToSettle = 1;
    int attackHold = 0;
    double stagger = 0.0;
    bool configured = false;
    bool shifting = false;

    std::vector<float> analysisWindow, synthesisWindow, overlapWeight;
    std::vector<float> frameInput, frameOutput;
    std::unique_ptr<float, RealFft::Deleter> frame;
    std::array<SpectralShifter, maximumChannels> spectral;
    OnsetDetector onsets;
    ResidualGrains grains;

    // By time: the input; the transposed grains summed; the untransposed steady part, by input
    // time plus the window; the residual; how much of each output the frames from below cover.
    Rings input, shifted, tonal, residual, heard;
    // The factor asked for at each input sample: a frame takes the one its centre was played with.
    Rings factors;
    std::vector<float> residualWeight;
    std::int64_t weightMask = 0;
    std::array<float, 4096> weightSpan {};

    std::int64_t inputCount = 0;
    std::int64_t nextFrameEnd = 0;
    float requestedFactor = 1.0f;
    bool running = false;
    // Output from this time on comes from frames; before it, the input delayed.
    std::int64_t framesCoverFrom = 0;
    int alignedRun = 0;
    int framesSinceDownwards = 1 << 20;
    float mix = 1.0f;

    void configure (int channels, int length, double sampleRate, int maximumBlock);
    void reset() noexcept;
    void start() noexcept;
    void makeFrame() noexcept;
    void process (const float* const* in, float* const* out, int numSamples) noexcept;
    void skip (const float* const* in, int numSamples) noexcept;
    void writeInput (const float* const* in, int numSamples) noexcept;
    void writeSamples (const float* const* in, int numSamples) noexcept;
    void copySamples (const float* const* in, int numSamples) noexcept;
    void copyDelayed (float* const* out, int offset, int numSamples) noexcept;
    std::int64_t firstFrameEndFrom (std::int64_t time) const noexcept;
};

void PitchShifter::Impl::configure (int channels, int length, double sampleRate, int maximumBlock)
{
    const auto newChannels = std::clamp (channels, 1, maximumChannels);
    const auto newLatency = std::max (0, length);
    const auto newMaximumBlock = std::max (1, maximumBlock);
    const auto newRate = roundedRate (sampleRate);

    // A host prepares again and again with the same settings: starting over is all it takes.
    if (configured && newChannels == numChannels && newLatency == latency && newMaximumBlock == maximumBlockSize && newRate == rate)
    {
        reset();
        return;
    }

    numChannels = newChannels;
    latency = newLatency;
    maximumBlockSize = newMaximumBlock;
    rate = newRate;
    shifting = PitchShifter::isSupportedSampleRate (rate) && latency >= 256;
    fadeLength = std::max (32, static_cast<int> (std::lround (rate * 0.01)));
    attackHold = static_cast<int> (std::lround (rate * 0.15));

    input.allocate (numChannels, latency + maximumBlockSize + 1);
    factors.allocate (1, latency + maximumBlockSize + 1);

    if (shifting)
    {
        // The whole latency is the window (the longer the frame, the cleaner a low chord), but
        // for the few samples the grains' interpolation reads ahead of where they play.
        window = latency - grainReadAhead;
        lookahead = latency - window;
        hop = std::max (1, window / 4);
        // A third longer than the window, padded with silence: partials' frequencies read finer
        // between bins, and a size of only twos, threes and fives transforms as fast as FFTW can.
        fftSize = smoothSizeAtLeast ((4 * window + 2) / 3);
        framesToSettle = (latency + hop - 1) / hop + 1;

        analysisWindow.resize (static_cast<size_t> (window));
        synthesisWindow.resize (static_cast<size_t> (window));
        overlapWeight.resize (static_cast<size_t> (window));
        frameInput.assign (static_cast<size_t> (window), 0.0f);
        frameOutput.assign (static_cast<size_t> (window), 0.0f);

        for (int i = 0; i < window; ++i)
        {
            const auto s = std::sin (std::numbers::pi * (i + 0.5) / window);
            analysisWindow[static_cast<size_t> (i)] = static_cast<float> (s * s);
        }

        // Synthesis by the same window, scaled so that the overlapping frames sum to one.
        for (int i = 0; i < window; ++i)
        {
            double sum = 0.0;

            for (int j = i % hop; j < window; j += hop)
                sum += static_cast<double> (analysisWindow[static_cast<size_t> (j)]) * analysisWindow[static_cast<size_t> (j)];

            const auto a = static_cast<double> (analysisWindow[static_cast<size_t> (i)]);
            synthesisWindow[static_cast<size_t> (i)] = static_cast<float> (a / (sum * fftSize));
            overlapWeight[static_cast<size_t> (i)] = static_cast<float> (a * a / sum);
        }

        frame.reset (RealFft::allocateFloats (static_cast<size_t> (fftSize)));
        std::memset (frame.get(), 0, sizeof (float) * static_cast<size_t> (fftSize));

        for (int ch = 0; ch < numChannels; ++ch)
            spectral[static_cast<size_t> (ch)].configure (fftSize, hop, window);

        onsets.prepare (rate);
        grains.prepare (rate, lookahead, numChannels);

        shifted.allocate (numChannels, latency + maximumBlockSize + 1);
        heard.allocate (numChannels, fftSize);
        tonal.allocate (numChannels, window + maximumBlockSize + 1);
        residual.allocate (numChannels, latency + maximumBlockSize + static_cast<int> (rate * 0.1));
        weightMask = powerOfTwoAtLeast (latency + maximumBlockSize + 1) - 1;
        residualWeight.assign (static_cast<size_t> (weightMask + 1), 0.0f);
    }

    configured = true;
    reset();
}

std::int64_t PitchShifter::Impl::firstFrameEndFrom (std::int64_t time) const noexcept
{
    // Counted from where the frames start, not from the last reset: a render started after some
    // blocks of anything else falls on the same frames as one started at once.
    const auto offset = static_cast<std::int64_t> (std::floor (stagger * hop)) % hop;
    return time + (offset > 0 ? offset : hop);
}

void PitchShifter::Impl::reset() noexcept
{
    inputCount = 0;
    running = false;
    mix = 0.0f;

    if (! shifting)
        return;

    // Before sample 0 everything is silence: the frames that would have covered it are all
    // silent too, so the frames cover the output from the start.
    start();
    framesCoverFrom = 0;
}

void PitchShifter::Impl::start() noexcept
{
    running = true;

    // What skips kept went in unchecked.
    for (auto& sample : input.storage)
        sample = sanitised (sample);

    for (int ch = 0; ch < numChannels; ++ch)
        spectral[static_cast<size_t> (ch)].restart();

    // Nothing of the frames before a skip may come out after it.
    shifted.clear();
    tonal.clear();
    heard.clear();
    residual.clear();
    std::fill (residualWeight.begin(), residualWeight.end(), 0.0f);
    grains.reset();
    onsets.reset();
    // What came in while the frames were not made is taken at the factor they start with.
    std::fill (factors.storage.begin(), factors.storage.end(), requestedFactor);
    nextFrameEnd = firstFrameEndFrom (inputCount);
    framesCoverFrom = nextFrameEnd - hop + latency;
    // What plays until the frames cover the output is the delayed input itself.
    alignedRun = framesToSettle;
    mix = 0.0f;
    framesSinceDownwards = 1 << 20;
}

void PitchShifter::Impl::writeInput (const float* const* in, int numSamples) noexcept
{
    forEachPiece (factors.mask, inputCount, numSamples, [&] (std::int64_t at, int, int n) { std::fill (factors.channels[0] + at, factors.channels[0] + at + n, requestedFactor); });
    writeSamples (in, numSamples);
}

void PitchShifter::Impl::writeSamples (const float* const* in, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = input.channels[static_cast<size_t> (ch)];
        const auto* source = in[ch];
        forEachPiece (input.mask, inputCount, numSamples, [&] (std::int64_t at, int from, int n) {
            for (int i = 0; i < n; ++i)
                ring[at + i] = sanitised (source[from + i]);
        });
    }
}

void PitchShifter::Impl::copySamples (const float* const* in, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        forEachPiece (input.mask, inputCount, numSamples, [&] (std::int64_t at, int from, int n) {
            std::memcpy (input.channels[static_cast<size_t> (ch)] + at, in[ch] + from, static_cast<size_t> (n) * sizeof (float));
        });
}

void PitchShifter::Impl::copyDelayed (float* const* out, int offset, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = inputCount + i - latency;
            out[ch][offset + i] = t >= 0 ? input.at (ch, t) : 0.0f;
        }
    }
}

void PitchShifter::Impl::makeFrame() noexcept
{
    const auto end = nextFrameEnd;
    const auto half = window / 2;
    // The factor the frame's middle came in with: a change acts on what leaves the tap from then
    // on, whichever frame carries it.
    const auto factor = end - half >= 0 ? factors.at (0, end - half) : requestedFactor;
    const auto downwards = factor < 1.0f;
    framesSinceDownwards = downwards ? 0 : framesSinceDownwards + 1;

    // The steady part is taken off the input as long as the grains may still be heard, and just
    // above 1 already, so that a lane drawn down through 1 finds it there for the frames before.
    const auto tonalWanted = framesSinceDownwards <= framesToSettle || factor < nearlyUpwards;
    bool allAligned = factor == 1.0f;

    // Downwards, what a percussive attack began (a drum's body) stays with the grains for a while
    // rather than being handed over mid-decay, where the two would beat.
    const auto holdNewPartials = downwards && onsets.isLatestOnsetPercussive() && onsets.getLatestOnset() >= end - half - attackHold;

    const auto* analysis = analysisWindow.data();
    const auto* synthesis = synthesisWindow.data();
    auto* samples = frameInput.data();
    auto* products = frameOutput.data();

    // The window's second half from the start of the frame, its first half at the end, silence
    // between: centred on sample 0 and wrapped, so that a steady partial's lobe has one phase.
    const auto place = [&] (const float* in, float* f) {
        for (int i = 0; i < half; ++i)
            f[fftSize - half + i] = in[i] * analysis[i];

        for (int i = half; i < window; ++i)
            f[i - half] = in[i] * analysis[i];

        std::fill (f + window - half, f + fftSize - half, 0.0f);
    };

    // A grain, windowed, from the same arrangement, and added into a ring from time on.
    const auto overlap = [&] (const float* grain, Rings& rings, int ch, std::int64_t time) {
        for (int i = 0; i < half; ++i)
            products[i] = grain[fftSize - half + i] * synthesis[i];

        for (int i = half; i < window; ++i)
            products[i] = grain[i - half] * synthesis[i];

        auto* ring = rings.channels[static_cast<size_t> (ch)];
        forEachPiece (rings.mask, time, window, [&] (std::int64_t at, int from, int n) {
            for (int i = 0; i < n; ++i)
                ring[at + i] += products[from + i];
        });
    };

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto first = end - window;
        const auto* ring = input.channels[static_cast<size_t> (ch)];

        if (first >= 0)
        {
            forEachPiece (input.mask, first, window, [&] (std::int64_t at, int from, int n) { std::copy (ring + at, ring + at + n, samples + from); });
        }
        else
        {
            for (int i = 0; i < window; ++i)
                samples[i] = first + i >= 0 ? ring[(first + i) & input.mask] : 0.0f;
        }

        auto& shifter = spectral[static_cast<size_t> (ch)];

        // A silent frame gives a silent grain: nothing to transform, and what follows starts
        // afresh (a tap between its echoes costs nothing).
        if (sumOfSquares (samples, window) < 1.0e-24f)
        {
            shifter.restart();
            continue;
        }

        auto* f = frame.get();
        place (samples, f);

        const SpectralShifter::Heard sounded { heard.channels[static_cast<size_t> (ch)], heard.mask, end, end + lookahead + half, analysis };
        shifter.process (f, factor, tonalWanted, holdNewPartials, &sounded);
        allAligned = allAligned && shifter.isAligned();
        overlap (shifter.getShiftedGrain(), shifted, ch, end + lookahead);

        if (tonalWanted)
            overlap (shifter.getTonalGrain(), tonal, ch, end);
    }

    if (downwards)
        for (int i = 0; i < window; ++i)
            residualWeight[static_cast<size_t> ((end + lookahead + i) & weightMask)] += overlapWeight[static_cast<size_t> (i)];

    alignedRun = allAligned ? alignedRun + 1 : 0;
}

void PitchShifter::Impl::process (const float* const* in, float* const* out, int numSamples) noexcept
{
    if (! shifting)
    {
        writeInput (in, numSamples);
        copyDelayed (out, 0, numSamples);
        inputCount += numSamples;
        return;
    }

    if (! running)
        start();

    writeInput (in, numSamples);
    onsets.process (in, numChannels, numSamples, inputCount);

    const auto fadeStep = 1.0f / static_cast<float> (fadeLength);
    const auto start = inputCount;

    for (int i = 0; i < numSamples;)
    {
        const auto now = start + i;
        const auto span = static_cast<int> (std::min<std::int64_t> (numSamples - i, nextFrameEnd - now));

        // The grains of the frames made so far, and the residual they leave, up to the next frame.
        for (int n = 0; n < span; ++n)
        {
            auto& w = residualWeight[static_cast<size_t> ((now + n) & weightMask)];
            weightSpan[static_cast<size_t> (n)] = w;
            w = 0.0f;
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            std::fill (out[ch] + i, out[ch] + i + span, 0.0f);

            for (int n = 0; n < span; ++n)
            {
                auto& steady = tonal.at (ch, now + n);
                const auto t = now + n - window;
                residual.at (ch, t) = (t >= 0 ? input.at (ch, t) : 0.0f) - steady;
                steady = 0.0f;
            }
        }

        // The grains play over the runs the frames from below cover, and wherever those runs
        // begin and end the same whatever the blocks: their state depends on the samples alone.
        for (int n = 0; n < span;)
        {
            const auto covered = weightSpan[static_cast<size_t> (n)] > 0.0f;
            auto end = n + 1;

            while (end < span && (weightSpan[static_cast<size_t> (end)] > 0.0f) == covered)
                ++end;

            const auto time = now + n - latency;

            if (covered)
            {
                float* offsetOut[maximumChannels];

                for (int ch = 0; ch < numChannels; ++ch)
                    offsetOut[ch] = out[ch] + i + n;

                const ResidualGrains::Beside frames { shifted.channels.data(), shifted.mask, latency };
                grains.render (residual.channels.data(), residual.mask, numChannels, time, end - n, requestedFactor, onsets, frames, weightSpan.data() + n, offsetOut);
            }
            else
            {
                onsets.takeOnsetsUpTo (time + (end - n) - 1);
            }

            n = end;
        }

        // The frames' grains join them only now: the grains looked ahead into them.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* o = out[ch] + i;

            for (int n = 0; n < span; ++n)
            {
                auto& value = shifted.at (ch, now + n);
                o[n] += value;
                value = 0.0f;
            }
        }

        // Until the frames cover the output, and once they give the input itself back, the
        // delayed input plays: fading between the two, though once aligned they are the same.
        const auto target = now >= framesCoverFrom && alignedRun < framesToSettle ? 1.0f : 0.0f;

        if (mix != target || target == 0.0f)
        {
            for (int n = 0; n < span; ++n)
            {
                const auto t = now + n;
                const auto m = t >= framesCoverFrom && alignedRun < framesToSettle ? std::min (1.0f, mix + fadeStep) : std::max (0.0f, mix - fadeStep);
                mix = m;

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    const auto delayed = t - latency >= 0 ? input.at (ch, t - latency) : 0.0f;
                    auto& o = out[ch][i + n];
                    o = m == 0.0f ? delayed : delayed + m * (o - delayed);
                }
            }
        }

        for (int ch = 0; ch < numChannels; ++ch)
            for (int n = 0; n < span; ++n)
                heard.at (ch, now + n) = out[ch][i + n];

        i += span;

        if (start + i == nextFrameEnd)
        {
            inputCount = nextFrameEnd;
            makeFrame();
            nextFrameEnd += hop;
        }
    }

    inputCount = start + numSamples;
}

void PitchShifter::Impl::skip (const float* const* in, int numSamples) noexcept
{
    // Only the input is kept, for the frames to start from: a tap with pitch off pays for no more,
    // not even the check of each sample, which the frames make when they start.
    copySamples (in, numSamples);
    inputCount += numSamples;
    running = false;
}

//==============================================================================
PitchShifter::PitchShifter() : impl (std::make_unique<Impl>()) {}
PitchShifter::~PitchShifter() = default;

void PitchShifter::configure (int numChannels, int blockLength, int intervalSamples, double sampleRate, int maximumBlockSize)
{
    (void) intervalSamples;
    impl->configure (numChannels, blockLength, sampleRate, maximumBlockSize);
}

void PitchShifter::setStagger (double fraction) noexcept
{
    impl->stagger = std::isfinite (fraction) ? fraction - std::floor (fraction) : 0.0;

    // A shifter made and reset before its place among the others was known starts in it.
    if (impl->running && impl->inputCount == 0)
        impl->nextFrameEnd = impl->firstFrameEndFrom (0);
}

void PitchShifter::setTransposeFactor (float factor)
{
    impl->requestedFactor = sanitiseFactor (factor);
}

void PitchShifter::process (const float* const* input, float* const* output, int numSamples)
{
    if (! impl->configured || numSamples <= 0)
        return;

    ScopedFlushDenormals flushDenormals;

    // The rings hold a little more than the latency and the largest block: longer calls go in
    // pieces.
    const auto piece = std::min (impl->maximumBlockSize, static_cast<int> (impl->weightSpan.size()));

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, piece);
        const float* in[maximumChannels];
        float* out[maximumChannels];

        for (int ch = 0; ch < impl->numChannels; ++ch)
        {
            in[ch] = input[ch] + done;
            out[ch] = output[ch] + done;
        }

        impl->process (in, out, n);
        done += n;
    }
}

void PitchShifter::skip (const float* const* input, int numSamples)
{
    if (! impl->configured || numSamples <= 0)
        return;

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, impl->maximumBlockSize);
        const float* in[maximumChannels];

        for (int ch = 0; ch < impl->numChannels; ++ch)
            in[ch] = input[ch] + done;

        impl->skip (in, n);
        done += n;
    }
}

void PitchShifter::reset()
{
    impl->reset();
}

int PitchShifter::getLatencyInSamples() const noexcept { return impl->latency; }
int PitchShifter::getNumChannels() const noexcept { return impl->numChannels; }

bool PitchShifter::isSupportedSampleRate (double sampleRate) noexcept
{
    return sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate;
}

int PitchShifter::getLatencyFor (int numChannels, int blockLength, double sampleRate)
{
    (void) numChannels;
    (void) sampleRate;
    return std::max (0, blockLength);
}
