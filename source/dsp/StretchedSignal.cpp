#include "StretchedSignal.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace
{
std::int64_t powerOfTwoAtLeast (std::int64_t value)
{
    return static_cast<std::int64_t> (std::bit_ceil (static_cast<std::uint64_t> (std::max<std::int64_t> (1, value))));
}

// The stretcher's windows, in milliseconds (bench/README.md weighs them). The search reaches over
// 20 ms, longer than the period of a low C, so that chords splice where their waves meet; a
// 25 ms segment keeps drums' hits single and sharp, and what the stretcher holds back at an
// octave down (62 ms) inside the 100 ms a tap delays by. The search is SoundTouch's quick one:
// the full one costs five times as much for no better sound.
constexpr int sequenceMilliseconds = 25;
constexpr int seekWindowMilliseconds = 20;
constexpr int overlapMilliseconds = 8;

constexpr float minimumFactor = 0.5f;
constexpr float maximumFactor = 2.0f;

/** Chunks of about 1.3 ms: small against the latency, large enough to keep calls cheap. */
int chunkSizeFor (double sampleRate)
{
    int size = 16;

    while (size * 2 <= sampleRate / 750.0 && size < 256)
        size *= 2;

    return size;
}
} // namespace

StretchedSignal::StretchedSignal() = default;
StretchedSignal::~StretchedSignal() = default;

bool StretchedSignal::configure (int channels, double sampleRate, int minimumCapacity)
{
    stretcher.reset();
    numChannels = std::clamp (channels, 1, SOUNDTOUCH_MAX_CHANNELS);
    chunkSize = chunkSizeFor (sampleRate);

    try
    {
        auto made = std::make_unique<soundtouch::SoundTouch>();
        made->setChannels (static_cast<unsigned> (numChannels));
        made->setSampleRate (static_cast<unsigned> (std::lround (sampleRate)));
        // The rate stays at 1: the transposer only passes the samples on.
        made->setSetting (SETTING_USE_AA_FILTER, 0);
        made->setSetting (SETTING_USE_QUICKSEEK, 1);
        made->setSetting (SETTING_SEQUENCE_MS, sequenceMilliseconds);
        made->setSetting (SETTING_SEEKWINDOW_MS, seekWindowMilliseconds);
        made->setSetting (SETTING_OVERLAP_MS, overlapMilliseconds);
        made->setTempo (1.0);
        segmentLength = made->getSetting (SETTING_NOMINAL_OUTPUT_SEQUENCE);
        stretcher = std::move (made);
    }
    catch (const std::exception&)
    {
        // SoundTouch refuses rates above 192 kHz.
        return false;
    }

    chunk.assign (static_cast<size_t> (chunkSize * numChannels), 0.0f);
    // At an octave up a chunk gives at most one segment and its overlap.
    receiveLimit = 4 * (segmentLength + chunkSize);
    received.assign (static_cast<size_t> (receiveLimit * numChannels), 0.0f);

    capacity = powerOfTwoAtLeast (std::max (minimumCapacity, 4 * receiveLimit));
    storage.assign (static_cast<size_t> (capacity * numChannels), 0.0f);
    ringPointers.resize (static_cast<size_t> (numChannels));

    for (int ch = 0; ch < numChannels; ++ch)
        ringPointers[static_cast<size_t> (ch)] = storage.data() + ch * capacity;

    // A chunk's output covers at least half a chunk of the ring, and each run at least one chunk.
    runs.assign (static_cast<size_t> (2 * capacity / chunkSize + 4), Run {});

    // SoundTouch's buffers grow as they first need to: an octave down it holds back the most
    // input, an octave up it gives the most output per chunk, and the moves between them give
    // both at once. Meeting them here, for a few segments each, leaves the audio thread nothing
    // to allocate.
    std::vector<float> noise (chunk.size());
    unsigned seed = 1;
    start (minimumFactor);

    for (const auto factor : { minimumFactor, maximumFactor, minimumFactor, maximumFactor })
    {
        for (int i = 0; i < 8 * segmentLength / chunkSize + 1; ++i)
        {
            for (auto& sample : noise)
            {
                seed = seed * 1664525u + 1013904223u;
                sample = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
            }

            std::copy (noise.begin(), noise.end(), chunk.begin());
            chunkFill = chunkSize;
            flushChunk (factor);
        }
    }

    start (1.0f);
    std::fill (storage.begin(), storage.end(), 0.0f);
    return true;
}

void StretchedSignal::start (float factor) noexcept
{
    length = 0;
    chunkFill = 0;
    numRuns = 0;

    if (stretcher == nullptr)
        return;

    stretcher->clear();
    tempo = 1.0 / static_cast<double> (std::clamp (factor, minimumFactor, maximumFactor));
    stretcher->setTempo (tempo);
    runs[0] = { 0, 1.0 / tempo };
    numRuns = 1;
}

void StretchedSignal::write (const float* const* input, int numSamples, float factor) noexcept
{
    if (stretcher == nullptr)
        return;

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, chunkSize - chunkFill);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* source = input[ch] + done;
            auto* frames = chunk.data() + chunkFill * numChannels + ch;

            for (int i = 0; i < n; ++i)
            {
                // One NaN would stay in the overlaps and the searches for good.
                const auto sample = source[i];
                frames[i * numChannels] = std::isfinite (sample) ? sample : 0.0f;
            }
        }

        done += n;
        chunkFill += n;

        if (chunkFill == chunkSize)
            flushChunk (factor);
    }
}

void StretchedSignal::flushChunk (float factor) noexcept
{
    const auto newTempo = 1.0 / static_cast<double> (std::clamp (std::isfinite (factor) ? factor : 1.0f, minimumFactor, maximumFactor));

    if (newTempo != tempo)
    {
        tempo = newTempo;
        stretcher->setTempo (tempo);
    }

    stretcher->putSamples (chunk.data(), static_cast<unsigned> (chunkSize));
    chunkFill = 0;

    for (unsigned got; (got = stretcher->receiveSamples (received.data(), static_cast<unsigned> (receiveLimit))) > 0;)
        appendOutput (static_cast<int> (got), 1.0 / tempo);
}

void StretchedSignal::appendOutput (int numSamples, double speed) noexcept
{
    const auto& last = runs[static_cast<size_t> (numRuns - 1) % runs.size()];

    if (speed != last.speed)
    {
        runs[static_cast<size_t> (numRuns) % runs.size()] = { length, speed };
        ++numRuns;
    }

    const auto mask = getMask();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = ringPointers[static_cast<size_t> (ch)];
        const auto* source = received.data() + ch;

        for (int i = 0; i < numSamples; ++i)
            ring[(length + i) & mask] = source[i * numChannels];
    }

    length += numSamples;
}

std::int64_t StretchedSignal::findRun (std::int64_t nearRun, std::int64_t index) const noexcept
{
    const auto size = static_cast<std::int64_t> (runs.size());
    const auto oldest = std::max<std::int64_t> (0, numRuns - size);
    auto run = std::clamp<std::int64_t> (nearRun, oldest, numRuns - 1);

    while (run + 1 < numRuns && runs[static_cast<size_t> (run + 1) % runs.size()].start <= index)
        ++run;

    while (run > oldest && runs[static_cast<size_t> (run) % runs.size()].start > index)
        --run;

    return run;
}

double StretchedSignal::advance (double position, std::int64_t& run, double time) const noexcept
{
    const auto size = static_cast<std::int64_t> (runs.size());
    const auto oldest = std::max<std::int64_t> (0, numRuns - size);
    run = findRun (run, static_cast<std::int64_t> (std::floor (position)));

    while (time > 0.0 && run + 1 < numRuns)
    {
        const auto boundary = static_cast<double> (runs[static_cast<size_t> (run + 1) % runs.size()].start);
        const auto speed = getRunSpeed (run);
        const auto needed = (boundary - position) / speed;

        if (time < needed)
            break;

        time -= needed;
        position = boundary;
        ++run;
    }

    while (time < 0.0 && run > oldest)
    {
        const auto boundary = static_cast<double> (runs[static_cast<size_t> (run) % runs.size()].start);
        const auto speed = getRunSpeed (run);
        const auto needed = (boundary - position) / speed;

        if (time > needed)
            break;

        time -= needed;
        position = boundary;
        --run;
    }

    return position + time * getRunSpeed (run);
}

void StretchedSignal::release() noexcept
{
    stretcher.reset();
}
