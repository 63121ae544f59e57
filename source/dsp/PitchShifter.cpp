#include <dsp/BandLimitedInterpolator.h>
#include <dsp/PitchShifter.h>
#include <dsp/StretchedSignal.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86)
 #include <xmmintrin.h>
#endif

namespace
{
std::int64_t powerOfTwoAtLeast (std::int64_t value)
{
    return static_cast<std::int64_t> (std::bit_ceil (static_cast<std::uint64_t> (std::max<std::int64_t> (1, value))));
}

constexpr int maximumChannels = 16;

/** Flushes denormals while the stretcher runs: its overlaps decay into them after the input
    falls silent, and denormal arithmetic is slow enough to break the audio deadline. */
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

    // Exactly 1 plays the delayed input, so it must survive untouched.
    return factor == 1.0f ? 1.0f : std::clamp (factor, 0.5f, 2.0f);
}

/** The least latency the stretcher needs at a rate: what it holds back at an octave down, a
    chunk, the reader's kernel and the alignment of its segments, with the factor jumping between
    the octaves from block to block (measured: 70 ms from 8 to 192 kHz; 10 more to spare). */
int leastLatency (double sampleRate)
{
    return static_cast<int> (std::ceil (sampleRate * 0.08));
}

int roundedRate (double sampleRate)
{
    return sampleRate > 0.0 ? static_cast<int> (std::lround (sampleRate)) : 48000;
}
} // namespace

/*  Timeline. Input sample t is the t-th sample since the last reset, and output sample t leaves
    with it. The plain delay gives input t - L at output t. The stretched signal's stream starts
    at input streamStart; its sample 0 stands for that input sample, and a run of samples made
    at tempo 1/s stands for s times fewer input samples. A reader that starts at readStart =
    streamStart + L and reads each run at its speed s therefore stays with input t - L.

    Within one WSOLA segment the stretched signal is the input at its own speed, so an event's
    time moves with where it falls in its segment, and the segments' search moves it again; on
    average an echo transposed by s would come about k * (1/s - 1) samples late, k being 0.71
    segments below 1 and 1.85 above (measured on the onsets of noise bursts; above 1 the search
    lets a segment start later in the input). So the reader
    keeps a nominal place, which follows the runs as above, and reads that much time ahead of it
    (alignmentFor), at the speed of whichever run that lands in. When the nominal place enters a
    run of another speed, small differences of alignment are taken up by reading a little faster
    or slower (at most half a percent: under 9 cents), larger ones by crossfading from a read at
    the old alignment to one at the new. */
struct PitchShifter::Impl
{
    struct Reader
    {
        double position = 0.0;
        std::int64_t run = 0;
        BandLimitedInterpolator interpolator;
    };

    // Settings.
    int numChannels = 0;
    int blockLength = 0;
    int latency = 0;
    int maximumBlockSize = 0;
    int rate = 0;
    int fadeLength = 1;
    int headFadeLength = 1;
    double alignmentBelowOne = 0.0;
    double alignmentAboveOne = 0.0;
    double jumpThreshold = 0.0;
    bool configured = false;

    // The input, for the delayed input and its crossfades.
    std::vector<float> historyStorage;
    std::array<float*, maximumChannels> history {};
    std::int64_t historyMask = 0;
    std::int64_t inputCount = 0;

    StretchedSignal stretched;
    float requestedFactor = 1.0f;
    bool running = false;
    std::int64_t readStart = 0;
    // The nominal place, and the readers ahead of it by the alignment: during a crossfade of
    // alignments, leaving reads at the old one.
    Reader nominal, reader, leaving;
    bool crossfading = false;
    int headFadePosition = 0;
    // The most samples renderSpan takes at once.
    static constexpr int maximumSpan = 512;
    double aligned = 0.0;
    float mix = 0.0f;
    std::int64_t underruns = 0;

    void configure (int channels, int length, double sampleRate, int maximumBlock);
    void reset() noexcept;
    void writeHistory (const float* const* input, int numSamples) noexcept;
    void startStream() noexcept;
    void process (const float* const* input, float* const* output, int numSamples) noexcept;
    void skip (const float* const* input, int numSamples) noexcept;

    double alignmentFor (double speed) const noexcept;
    double speedAt (Reader& at) const noexcept;
    void step (Reader& at, double time) const noexcept { at.position = stretched.advance (at.position, at.run, time); }
    bool isReadable (double first, double last, const BandLimitedInterpolator& interpolator) const noexcept;
    bool read (Reader& at, float* samples) noexcept;
    bool renderOne (float* samples) noexcept;
    int renderSpan (float* const* output, int offset, int maximumSamples) noexcept;
    void copyDelayed (float* const* output, int offset, std::int64_t t, int numSamples) const noexcept;
};

void PitchShifter::Impl::configure (int channels, int length, double sampleRate, int maximumBlock)
{
    const auto newChannels = std::clamp (channels, 1, maximumChannels);
    const auto newBlockLength = std::max (0, length);
    const auto newMaximumBlock = std::max (1, maximumBlock);
    const auto newRate = roundedRate (sampleRate);

    // A host prepares again and again with the same settings: starting over is all it takes.
    if (configured && newChannels == numChannels && newBlockLength == blockLength && newMaximumBlock == maximumBlockSize && newRate == rate)
    {
        reset();
        return;
    }

    numChannels = newChannels;
    blockLength = newBlockLength;
    maximumBlockSize = newMaximumBlock;
    rate = newRate;
    latency = PitchShifter::getLatencyFor (numChannels, blockLength, rate);

    const auto historySize = powerOfTwoAtLeast (latency + maximumBlockSize + 1);
    historyStorage.assign (static_cast<size_t> (historySize * numChannels), 0.0f);
    historyMask = historySize - 1;

    for (int ch = 0; ch < numChannels; ++ch)
        history[static_cast<size_t> (ch)] = historyStorage.data() + ch * historySize;

    fadeLength = std::max (32, static_cast<int> (std::lround (rate * 0.01)));
    headFadeLength = std::max (32, static_cast<int> (std::lround (rate * 0.005)));
    jumpThreshold = std::max (4.0, rate * 0.00025);

    // At a rate the stretcher does not take, only the delayed input plays. Elsewhere the reader
    // lags what the stretcher has made by up to twice the latency (an octave up makes two
    // stretched samples per input sample), and reaches back a kernel and a crossfade's jump.
    stretched.release();

    if (PitchShifter::isSupportedSampleRate (rate) && stretched.configure (numChannels, rate, 2 * (latency + maximumBlockSize) + 4096))
    {
        // Measured on the onsets of noise bursts, from an octave down to an octave up.
        alignmentBelowOne = 0.71 * stretched.getSegmentLength();
        alignmentAboveOne = 1.85 * stretched.getSegmentLength();
    }

    configured = true;
    reset();
}

void PitchShifter::Impl::reset() noexcept
{
    // Nothing is cleared: the history is read only where it was written since, and the stream
    // starts afresh at the next process.
    inputCount = 0;
    running = false;
    crossfading = false;
    mix = 0.0f;
}

double PitchShifter::Impl::alignmentFor (double speed) const noexcept
{
    return (speed < 1.0 ? alignmentBelowOne : alignmentAboveOne) * (1.0 / speed - 1.0);
}

void PitchShifter::Impl::writeHistory (const float* const* input, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = history[static_cast<size_t> (ch)];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = input[ch][i];
            ring[(inputCount + i) & historyMask] = std::isfinite (sample) ? sample : 0.0f;
        }
    }
}

void PitchShifter::Impl::startStream() noexcept
{
    running = true;
    stretched.start (requestedFactor);
    readStart = inputCount + latency;
    nominal.position = 0.0;
    nominal.run = 0;
    aligned = alignmentFor (stretched.getRunSpeed (0));
    reader.run = 0;
    reader.position = stretched.advance (0.0, reader.run, aligned);
    crossfading = false;
}

double PitchShifter::Impl::speedAt (Reader& at) const noexcept
{
    at.run = stretched.findRun (at.run, static_cast<std::int64_t> (std::floor (at.position)));
    return stretched.getRunSpeed (at.run);
}

bool PitchShifter::Impl::isReadable (double first, double last, const BandLimitedInterpolator& interpolator) const noexcept
{
    // Before the stream's first sample there is nothing stretched yet; beyond its last, the
    // stretcher has not caught up, which the latency is chosen never to allow; further back
    // than the ring holds it has been written over.
    const auto lowest = static_cast<std::int64_t> (std::floor (first)) + 1 - interpolator.getReach();
    const auto end = static_cast<std::int64_t> (std::floor (last)) + interpolator.getReachAhead() + 1;
    return lowest >= 0 && end <= stretched.getLength() && lowest >= stretched.getLength() - stretched.getCapacity();
}

bool PitchShifter::Impl::read (Reader& at, float* samples) noexcept
{
    at.interpolator.setSpeed (static_cast<float> (speedAt (at)));

    if (! isReadable (at.position, at.position, at.interpolator))
    {
        if (std::floor (at.position) + at.interpolator.getReachAhead() + 1 > static_cast<double> (stretched.getLength()))
            ++underruns;

        std::fill (samples, samples + numChannels, 0.0f);
        return false;
    }

    const auto whole = static_cast<std::int64_t> (std::floor (at.position));
    at.interpolator.read (stretched.getRings(), numChannels, stretched.getMask(), whole, static_cast<float> (at.position - static_cast<double> (whole)), samples);
    return true;
}

bool PitchShifter::Impl::renderOne (float* samples) noexcept
{
    const auto speed = speedAt (nominal);
    const auto target = alignmentFor (speed);

    if (! crossfading)
    {
        const auto error = target - aligned;

        if (std::abs (error) > jumpThreshold)
        {
            leaving.position = reader.position;
            leaving.run = reader.run;
            step (reader, error);
            aligned = target;
            crossfading = true;
            headFadePosition = 0;
        }
        else if (error != 0.0)
        {
            const auto move = std::clamp (error, -0.005, 0.005);
            step (reader, move);
            aligned += move;
        }
    }

    auto wanted = speed != 1.0;

    // At exactly 1 the delayed input plays: once it has faded in, the reader only keeps pace.
    if (wanted || crossfading || mix > 0.0f)
    {
        const auto valid = read (reader, samples);
        wanted = wanted && valid;

        if (crossfading)
        {
            std::array<float, maximumChannels> old {};
            const auto oldValid = read (leaving, old.data());
            const auto gain = static_cast<float> (++headFadePosition) / static_cast<float> (headFadeLength);

            for (int ch = 0; ch < numChannels; ++ch)
                samples[ch] = old[static_cast<size_t> (ch)] + gain * (samples[ch] - old[static_cast<size_t> (ch)]);

            wanted = speed != 1.0 && (valid || oldValid);
            crossfading = headFadePosition < headFadeLength;
            step (leaving, 1.0);
        }
    }

    step (nominal, 1.0);
    step (reader, 1.0);
    return wanted;
}

namespace
{
/** How many whole steps of speed stay short of a boundary distance away: those a span may take
    without a step reaching the next run (one to spare against rounding). */
int stepsBefore (double distance, double speed)
{
    return static_cast<int> (std::min (1.0e9, std::ceil (distance / speed))) - 2;
}
} // namespace

int PitchShifter::Impl::renderSpan (float* const* output, int offset, int maximumSamples) noexcept
{
    // Only while no crossfade runs and the mix is at its end; the alignment may be slewing, as
    // it is all along while the factor is automated.
    if (crossfading)
        return 0;

    const auto speed = speedAt (nominal);
    const auto target = alignmentFor (speed);

    if (std::abs (target - aligned) > jumpThreshold)
        return 0;

    const auto readerSpeed = speedAt (reader);
    const auto wanted = speed != 1.0;

    if (mix != (wanted ? 1.0f : 0.0f))
        return 0;

    // No step of either place may reach another run: a slewing reader moves up to half a percent
    // further, either way.
    auto span = std::min (maximumSamples, maximumSpan);

    if (const auto next = stretched.getRunStart (nominal.run + 1); next >= 0)
        span = std::min (span, stepsBefore (static_cast<double> (next) - nominal.position, speed));

    if (const auto next = stretched.getRunStart (reader.run + 1); next >= 0)
        span = std::min (span, stepsBefore (static_cast<double> (next) - reader.position, readerSpeed * 1.01));

    if (target < aligned)
        span = std::min (span, stepsBefore (reader.position - static_cast<double> (stretched.getRunStart (reader.run)), readerSpeed * 0.01));

    if (span < 1)
        return 0;

    if (wanted)
    {
        reader.interpolator.setSpeed (static_cast<float> (readerSpeed));

        if (! isReadable (reader.position - readerSpeed * 0.01 * span, reader.position + readerSpeed * 1.01 * span, reader.interpolator))
            return 0;
    }

    // The alignment's moves, sample by sample as renderOne makes them, each a move of the reader
    // in its run before it reads.
    std::array<double, maximumSpan> moves;

    for (int i = 0; i < span; ++i)
    {
        const auto move = std::clamp (target - aligned, -0.005, 0.005);
        aligned += move;
        moves[static_cast<size_t> (i)] = move * readerSpeed;
    }

    if (wanted)
    {
        reader.position = reader.interpolator.readSpan (stretched.getRings(), numChannels, stretched.getMask(), reader.position, moves.data(), readerSpeed, span, output, offset);
    }
    else
    {
        copyDelayed (output, offset, inputCount + offset, span);

        for (int i = 0; i < span; ++i)
        {
            reader.position += moves[static_cast<size_t> (i)];
            reader.position += readerSpeed;
        }
    }

    for (int i = 0; i < span; ++i)
        nominal.position += speed;

    return span;
}

void PitchShifter::Impl::copyDelayed (float* const* output, int offset, std::int64_t t, int numSamples) const noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* ring = history[static_cast<size_t> (ch)];
        auto* out = output[ch] + offset;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto delayed = t + i - latency;
            out[i] = delayed >= 0 ? ring[delayed & historyMask] : 0.0f;
        }
    }
}

void PitchShifter::Impl::process (const float* const* input, float* const* output, int numSamples) noexcept
{
    const auto shifting = stretched.isConfigured();

    if (shifting && ! running)
        startStream();

    writeHistory (input, numSamples);

    // The whole block goes to the stretcher before any of it is read: the reader never waits
    // for input that is already here.
    if (shifting)
        stretched.write (input, numSamples, requestedFactor);

    const auto fadeStep = 1.0f / static_cast<float> (fadeLength);
    std::array<float, maximumChannels> shifted {};

    for (int i = 0; i < numSamples;)
    {
        const auto t = inputCount + i;

        // Before the stream has come through, the delayed input.
        if (! shifting || t < readStart)
        {
            const auto span = shifting ? static_cast<int> (std::min<std::int64_t> (numSamples - i, readStart - t)) : numSamples - i;
            copyDelayed (output, i, t, span);
            i += span;
            continue;
        }

        // Runs of samples in one state go at once; every change of state goes sample by sample,
        // so that where the host's blocks fall changes nothing.
        if (const auto span = renderSpan (output, i, numSamples - i); span > 0)
        {
            i += span;
            continue;
        }

        const auto wanted = renderOne (shifted.data());
        mix = wanted ? std::min (1.0f, mix + fadeStep) : std::max (0.0f, mix - fadeStep);
        const auto delayed = t - latency;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto plain = delayed >= 0 ? history[static_cast<size_t> (ch)][delayed & historyMask] : 0.0f;
            const auto shiftedSample = shifted[static_cast<size_t> (ch)];
            output[ch][i] = mix == 1.0f ? shiftedSample : (mix == 0.0f ? plain : plain + mix * (shiftedSample - plain));
        }

        ++i;
    }

    inputCount += numSamples;
}

void PitchShifter::Impl::skip (const float* const* input, int numSamples) noexcept
{
    writeHistory (input, numSamples);
    inputCount += numSamples;
    running = false;
    crossfading = false;
    mix = 0.0f;
}

//==============================================================================
PitchShifter::PitchShifter() : impl (std::make_unique<Impl>()) {}
PitchShifter::~PitchShifter() = default;

void PitchShifter::configure (int numChannels, int blockLength, int intervalSamples, double sampleRate, int maximumBlockSize)
{
    (void) intervalSamples;
    impl->configure (numChannels, blockLength, sampleRate, maximumBlockSize);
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

    // The history holds a little more than the latency and the largest block: longer calls go
    // in pieces.
    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, impl->maximumBlockSize);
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
std::int64_t PitchShifter::getUnderruns() const noexcept { return impl->underruns; }

bool PitchShifter::isSupportedSampleRate (double sampleRate) noexcept
{
    return sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate;
}

int PitchShifter::getLatencyFor (int numChannels, int blockLength, double sampleRate)
{
    (void) numChannels;
    const auto length = std::max (0, blockLength);

    // Nothing is stretched there, so nothing delays by more than the block.
    if (! isSupportedSampleRate (sampleRate))
        return length;

    return std::max (length, leastLatency (roundedRate (sampleRate)));
}
