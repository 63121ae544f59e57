#include <dsp/PitchShifter.h>
#include <dsp/RubberBandLog.h>

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86)
 #include <xmmintrin.h>
#endif

namespace
{
using RubberBand::RubberBandStretcher;

// The tap's pitch range is ±12 semitones; the latency budget is only proven for that range.
constexpr float minimumFactor = 0.5f;
constexpr float maximumFactor = 2.0f;

// Surround inputs never reach a tap's shifter; the bound only keeps the pointer tables on the stack.
constexpr int maximumChannels = 64;

int nextPowerOfTwo (int64_t value)
{
    int result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

float sanitiseFactor (float factor)
{
    if (! std::isfinite (factor))
        return 1.0f;

    // Exactly 1 selects the plain delay, so it must survive untouched.
    return factor == 1.0f ? 1.0f : std::clamp (factor, minimumFactor, maximumFactor);
}

/** Flushes denormals while the stretcher runs: its filters decay into them after the input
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

/** A per-channel ring of float samples addressed by an ever-increasing sample index. */
class SampleRing
{
public:
    void allocate (int channels, int minimumSize)
    {
        size = nextPowerOfTwo (minimumSize);
        mask = size - 1;
        data.assign (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (size), 0.0f));
    }

    void clear()
    {
        for (auto& channel : data)
            std::fill (channel.begin(), channel.end(), 0.0f);
    }

    float get (int channel, int64_t index) const noexcept { return data[(size_t) channel][(size_t) (index & mask)]; }
    void set (int channel, int64_t index, float value) noexcept { data[(size_t) channel][(size_t) (index & mask)] = value; }
    float* pointer (int channel, int64_t index) noexcept { return data[(size_t) channel].data() + (index & mask); }
    int getSize() const noexcept { return size; }

private:
    std::vector<std::vector<float>> data;
    int size = 0;
    int64_t mask = 0;
};
} // namespace

/*  Timeline. Input sample x[t] is the t-th sample since the last reset. The stretcher's stream
    starts at input index streamOrigin: after the start pad of P zeros it receives
    xq[i] = x[streamOrigin + i - Q], the input behind a pre-delay Q. Its i-th output out[i]
    then lines up with x[streamOrigin + i - D - Q], where D is its own start delay for the
    current pitch. Output y[t] reads out[t - streamOrigin + K]; with Q = Dmax - D and
    K = Dmax - L the total delay is L, the latency, whatever the pitch. The output position
    never moves: a pitch change moves Q with a short crossfade instead, which is inaudible
    where a jump of the output position clicks.

    Rubber Band's real delay differs from its reported D by a few milliseconds depending on
    its history of ratio changes (its reset keeps some resampler state); that error passes
    through, and the slack in K covers it.

    A transpose factor of exactly 1 runs a plain delay of L instead, crossfaded with the
    stretcher's output, so an untransposed tap costs almost nothing. */
struct PitchShifter::Impl
{
    int numChannels = 0;
    int blockLength = 0;
    int latency = 0;
    int maximumBlockSize = 0;
    double sampleRate = 0.0;

    std::unique_ptr<RubberBandStretcher> stretcher;
    int startPad = 0;
    int maximumStartDelay = 0;
    int outputOffset = 0;
    int warmUpLength = 0;
    int preDelayFadeLength = 1;
    int outputFadeLength = 1;

    /** The stretcher is always fed in chunks of this size. Its output depends on how its input
        is split when the resampler ratio is not a simple fraction, so a fixed split makes the
        result independent of the host's block size. */
    int chunkSize = 128;

    SampleRing history;
    SampleRing output;
    int64_t inputCount = 0;

    bool stretcherRunning = false;
    int64_t streamOrigin = 0;
    int64_t streamFed = 0;
    int64_t outputCount = 0;
    int64_t streamStartDelay = 0;
    float stretcherFactor = 1.0f;

    int preDelay = 0;
    int preDelayFrom = 0;
    int preDelayTarget = 0;
    int preDelayFadePosition = 0;
    bool preDelayFading = false;

    float requestedFactor = 1.0f;
    bool shiftWanted = false;
    int64_t switchAt = 0;
    float mix = 0.0f;

    std::vector<std::vector<float>> chunk;
    std::vector<const float*> chunkPointers;
    std::vector<float*> retrievePointers;
    std::vector<float> zeros;

    // Nothing processed since the stretcher was built: its state is what every fresh one has.
    bool pristine = false;

    void configure (int channels, int length, double rate, int maximumBlock);
    void reset();
    void process (const float* const* input, float* const* out, int numSamples);

    int startDelayFor (float factor);
    int applyStretcherFactor (float factor);
    void startStretcher (int64_t origin);
    void handleFactorChange();
    void feedStretcher();
    void feedChunk();
    void retrieveOutput();
    void renderOutput (float* const* out, int numSamples);
};

namespace
{
std::unique_ptr<RubberBandStretcher> makeStretcher (double sampleRate, int numChannels)
{
    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime
        | RubberBandStretcher::OptionEngineFiner
        | RubberBandStretcher::OptionWindowShort
        | RubberBandStretcher::OptionThreadingNever
        | RubberBandStretcher::OptionPitchHighConsistency
        | RubberBandStretcher::OptionFormantShifted;
    if (numChannels == 2)
        options |= RubberBandStretcher::OptionChannelsTogether;

    return RubberBandLog::makeStretcher (sampleRate, numChannels, static_cast<int> (options));
}

/** What the latency follows from: the stretcher's start pad, the chunk it is fed in and its
    largest start delay (at the lowest factor). */
struct StretcherTiming
{
    int startPad = 0;
    int chunkSize = 32;
    int maximumStartDelay = 0;

    explicit StretcherTiming (RubberBandStretcher& stretcher)
    {
        startPad = (int) stretcher.getPreferredStartPad();

        // Small enough to cost little of the latency budget, large enough to keep calls cheap.
        while (chunkSize * 2 <= startPad / 10)
            chunkSize *= 2;

        stretcher.setMaxProcessSize ((size_t) chunkSize);
        stretcher.setPitchScale (minimumFactor);
        maximumStartDelay = (int) stretcher.getStartDelay();
    }

    /** The stretcher's output trails its input by up to twice the start pad plus one chunk
        (measured). Where the block length cannot hold that, the output is taken later than the
        block length rather than read before it exists: that happens only below 21.3 kHz and
        from 32.8 to 41.9 kHz, where the stretcher's window is long for the budget. */
    int latencyFor (int blockLength) const
    {
        const int slack = startPad / 8 + 64;
        const int leastLatency = maximumStartDelay + startPad + chunkSize + slack;
        return std::max (blockLength, leastLatency);
    }
};

double usableSampleRate (double rate)
{
    return rate > 0.0 ? rate : 48000.0;
}
} // namespace

void PitchShifter::Impl::configure (int channels, int length, double rate, int maximumBlock)
{
    const auto newChannels = std::clamp (channels, 1, maximumChannels);
    const auto newBlockLength = std::max (0, length);
    const auto newMaximumBlockSize = std::max (1, maximumBlock);
    const auto newSampleRate = usableSampleRate (rate);

    // A host prepares again and again with the same settings: the stretcher it has then met
    // every factor already, and starting over from silence is all a prepare has to do.
    if (stretcher != nullptr && newChannels == numChannels && newBlockLength == blockLength
        && newMaximumBlockSize == maximumBlockSize && newSampleRate == sampleRate)
    {
        reset();
        return;
    }

    numChannels = newChannels;
    blockLength = newBlockLength;
    maximumBlockSize = newMaximumBlockSize;
    sampleRate = newSampleRate;

    stretcher = makeStretcher (sampleRate, numChannels);
    pristine = true;

    const StretcherTiming timing (*stretcher);
    startPad = timing.startPad;
    chunkSize = timing.chunkSize;
    maximumStartDelay = timing.maximumStartDelay;
    latency = timing.latencyFor (blockLength);
    outputOffset = maximumStartDelay - latency;

    // Enough input before a plain-to-shifted switch for the stretcher's window to settle.
    warmUpLength = 2 * startPad;
    preDelayFadeLength = std::max (32, (int) std::lround (sampleRate * 0.005));
    outputFadeLength = std::max (32, (int) std::lround (sampleRate * 0.01));

    // Reads reach back up to the block length plus the largest pre-delay plus a warm-up; the
    // ring is twice that so that indices before the last reset still read silence.
    const int64_t reach = (int64_t) latency + maximumStartDelay + warmUpLength + maximumBlockSize + chunkSize;
    history.allocate (numChannels, (int) (2 * reach));
    output.allocate (numChannels, (int) (2 * (reach + 4 * startPad)));

    chunk.assign ((size_t) numChannels, std::vector<float> ((size_t) chunkSize, 0.0f));
    chunkPointers.resize ((size_t) numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
        chunkPointers[(size_t) ch] = chunk[(size_t) ch].data();
    retrievePointers.resize ((size_t) numChannels);
    zeros.assign ((size_t) std::max (startPad, chunkSize), 0.0f);

    // The stretcher allocates the first time it meets a new resampling direction or ratio
    // range; meeting them all here keeps that off the audio thread.
    std::vector<const float*> silence ((size_t) numChannels, zeros.data());
    std::vector<std::vector<float>> sink ((size_t) numChannels, std::vector<float> (4096));
    std::vector<float*> sinkPointers ((size_t) numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
        sinkPointers[(size_t) ch] = sink[(size_t) ch].data();

    for (float factor : { 1.0f, 0.5f, 2.0f, 0.5f, 2.0f, 1.0f })
    {
        stretcher->setPitchScale (factor);
        for (int fed = 0; fed < 2 * startPad + 2 * chunkSize; fed += chunkSize)
        {
            stretcher->process (silence.data(), (size_t) chunkSize, false);
            for (int available = stretcher->available(); available > 0; available = stretcher->available())
                stretcher->retrieve (sinkPointers.data(), (size_t) std::min (available, 4096));
        }
    }

    reset();
}

int PitchShifter::Impl::startDelayFor (float factor)
{
    stretcher->setPitchScale (factor);
    return (int) stretcher->getStartDelay();
}

void PitchShifter::Impl::reset()
{
    history.clear();
    output.clear();
    inputCount = 0;
    stretcherRunning = false;
    mix = 0.0f;
    shiftWanted = false;
    switchAt = 0;

    if (requestedFactor != 1.0f)
    {
        // Silence precedes the reset, so a stretcher started from it needs no warm-up.
        startStretcher (0);
        shiftWanted = true;
        mix = 1.0f;
    }
}

int PitchShifter::Impl::applyStretcherFactor (float factor)
{
    stretcherFactor = factor;
    const int startDelay = startDelayFor (factor);
    preDelayTarget = maximumStartDelay - startDelay;
    return startDelay;
}

void PitchShifter::Impl::startStretcher (int64_t origin)
{
    stretcher->reset();
    streamStartDelay = applyStretcherFactor (requestedFactor);
    preDelay = preDelayFrom = preDelayTarget;
    preDelayFading = false;
    preDelayFadePosition = 0;

    for (auto& channel : chunk)
        std::fill (channel.begin(), channel.end(), 0.0f);

    for (int remaining = startPad; remaining > 0;)
    {
        const int n = std::min (remaining, chunkSize);
        stretcher->process (chunkPointers.data(), (size_t) n, false);
        remaining -= n;
    }

    stretcherRunning = true;
    streamOrigin = origin;
    streamFed = 0;
    outputCount = 0;
    retrieveOutput();
}

void PitchShifter::Impl::handleFactorChange()
{
    const bool wantShift = requestedFactor != 1.0f;

    if (wantShift != shiftWanted)
    {
        shiftWanted = wantShift;
        // The change takes effect from the input sample it arrived with, which leaves the
        // output after one block length.
        switchAt = inputCount + latency;

        if (wantShift && ! stretcherRunning)
            startStretcher (std::max<int64_t> (0, inputCount - warmUpLength));
    }

    // Fading out keeps the old pitch so the outgoing audio does not change colour mid-fade.
    if (stretcherRunning && wantShift && requestedFactor != stretcherFactor)
        applyStretcherFactor (requestedFactor);
}

void PitchShifter::Impl::feedStretcher()
{
    while (streamOrigin + streamFed + chunkSize <= inputCount)
        feedChunk();
}

void PitchShifter::Impl::feedChunk()
{
    const int64_t first = streamOrigin + streamFed;

    for (int i = 0; i < chunkSize; ++i)
    {
        const int64_t t = first + i;

        if (! preDelayFading && preDelayTarget != preDelay)
        {
            preDelayFading = true;
            preDelayFrom = preDelay;
            preDelay = preDelayTarget;
            preDelayFadePosition = 0;
        }

        if (preDelayFading)
        {
            const float gain = (float) (preDelayFadePosition + 1) / (float) preDelayFadeLength;
            for (int ch = 0; ch < numChannels; ++ch)
                chunk[(size_t) ch][(size_t) i] = history.get (ch, t - preDelayFrom) * (1.0f - gain)
                    + history.get (ch, t - preDelay) * gain;

            if (++preDelayFadePosition >= preDelayFadeLength)
                preDelayFading = false;
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
                chunk[(size_t) ch][(size_t) i] = history.get (ch, t - preDelay);
        }
    }

    stretcher->process (chunkPointers.data(), (size_t) chunkSize, false);
    streamFed += chunkSize;
    retrieveOutput();
}

void PitchShifter::Impl::retrieveOutput()
{
    for (int available = stretcher->available(); available > 0; available = stretcher->available())
    {
        const int untilWrap = output.getSize() - (int) (outputCount & (output.getSize() - 1));
        const int n = std::min (available, untilWrap);
        for (int ch = 0; ch < numChannels; ++ch)
            retrievePointers[(size_t) ch] = output.pointer (ch, outputCount);

        const auto got = (int) stretcher->retrieve (retrievePointers.data(), (size_t) n);
        if (got <= 0)
            break;

        // What comes out before the start delay belongs to the time before the stream began,
        // which was silent. Rubber Band's reset leaves a little of its past there, so drop it.
        if (outputCount < streamStartDelay)
        {
            const auto stale = (int) std::min<int64_t> (got, streamStartDelay - outputCount);
            for (int ch = 0; ch < numChannels; ++ch)
                std::fill_n (retrievePointers[(size_t) ch], stale, 0.0f);
        }

        outputCount += got;
    }
}

void PitchShifter::Impl::renderOutput (float* const* out, int numSamples)
{
    const int64_t first = inputCount - numSamples;
    const float step = 1.0f / (float) outputFadeLength;

    for (int i = 0; i < numSamples; ++i)
    {
        const int64_t t = first + i;

        if (t >= switchAt)
            mix = shiftWanted ? std::min (1.0f, mix + step) : std::max (0.0f, mix - step);

        const int64_t index = t - streamOrigin + outputOffset;
        const bool haveShifted = stretcherRunning && mix > 0.0f && index >= 0 && index < outputCount
            && index >= outputCount - output.getSize();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float plain = history.get (ch, t - latency);
            const float shifted = haveShifted ? output.get (ch, index) : 0.0f;
            out[ch][i] = plain + mix * (shifted - plain);
        }
    }

    // Once faded out to the plain delay the stretcher rests until the next transposition.
    if (! shiftWanted && mix == 0.0f)
        stretcherRunning = false;
}

void PitchShifter::Impl::process (const float* const* input, float* const* out, int numSamples)
{
    ScopedFlushDenormals flushDenormals;
    pristine = false;
    handleFactorChange();

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            // One NaN would poison the stretcher's spectra for good.
            const float sample = input[ch][i];
            history.set (ch, inputCount + i, std::isfinite (sample) ? sample : 0.0f);
        }

    inputCount += numSamples;

    if (stretcherRunning)
        feedStretcher();

    renderOutput (out, numSamples);
}

PitchShifter::PitchShifter() : impl (std::make_unique<Impl>()) {}
PitchShifter::~PitchShifter() = default;

void PitchShifter::configure (int numChannels, int blockLength, int intervalSamples, double sampleRate, int maximumBlockSize)
{
    // The interval sets the analysis hop of a block-based shifter; Rubber Band chooses its own.
    (void) intervalSamples;
    impl->configure (numChannels, blockLength, sampleRate, maximumBlockSize);
}

void PitchShifter::setTransposeFactor (float factor)
{
    impl->requestedFactor = sanitiseFactor (factor);
}

void PitchShifter::process (const float* const* input, float* const* output, int numSamples)
{
    if (impl->stretcher == nullptr || numSamples <= 0)
        return;

    // The rings are sized for the maximum block; a larger request is rendered in pieces.
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (numSamples - done, impl->maximumBlockSize);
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

void PitchShifter::reset()
{
    if (impl->stretcher != nullptr)
        impl->reset();
}

int PitchShifter::getLatencyInSamples() const noexcept { return impl->latency; }

bool PitchShifter::isPristine() const noexcept { return impl->stretcher != nullptr && impl->pristine; }

bool PitchShifter::isSupportedSampleRate (double sampleRate) noexcept
{
    return sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate;
}

int PitchShifter::getLatencyFor (int numChannels, int blockLength, double sampleRate)
{
    // Asking takes a stretcher (about a millisecond to build): remembered per rate and channel count.
    struct Known
    {
        int numChannels;
        double sampleRate;
        StretcherTiming timing;
    };

    static std::mutex mutex;
    static std::vector<Known> known;

    const auto channels = std::clamp (numChannels, 1, maximumChannels);
    const auto rate = usableSampleRate (sampleRate);
    const auto length = std::max (0, blockLength);

    // Nothing is shifted there, so nothing delays by more than the block.
    if (! isSupportedSampleRate (rate))
        return length;

    std::lock_guard lock (mutex);

    for (const auto& k : known)
        if (k.numChannels == channels && k.sampleRate == rate)
            return k.timing.latencyFor (length);

    const auto stretcher = makeStretcher (rate, channels);
    known.push_back ({ channels, rate, StretcherTiming (*stretcher) });
    return known.back().timing.latencyFor (length);
}
int PitchShifter::getNumChannels() const noexcept { return impl->numChannels; }
