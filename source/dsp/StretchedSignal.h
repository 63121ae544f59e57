#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch
{
class SoundTouch;
}

/**
    The input stretched in time by SoundTouch's WSOLA to factor times its length, kept in a ring
    for a reader that reads it back factor times as fast: that reader hears the input transposed
    by the factor, at its own duration.

    The input goes to the stretcher in chunks of a fixed length, so that what comes out does not
    depend on how the host splits its blocks. A factor takes effect from the next chunk, and the
    samples that come out carry the speed they must be read at (1 / the tempo they were made at),
    in runs of one speed each: reading each run at its speed, the reader's time advances exactly as
    the stretcher's input did, whatever the factor did meanwhile.

    configure allocates; everything else runs on the audio thread and allocates nothing.
*/
class StretchedSignal
{
public:
    StretchedSignal();
    ~StretchedSignal();

    StretchedSignal (const StretchedSignal&) = delete;
    StretchedSignal& operator= (const StretchedSignal&) = delete;

    /** Builds the stretcher and the ring (capacity samples per channel, rounded up to a power of
        two) and meets every factor once, so that its buffers have grown to their largest before
        the audio thread uses it. False where SoundTouch cannot run (its rate limit); nothing is
        stretched then. */
    bool configure (int numChannels, double sampleRate, int capacity);
    bool isConfigured() const noexcept { return stretcher != nullptr; }

    /** Lets the stretcher go: nothing is stretched until the next configure. */
    void release() noexcept;

    /** Forgets all input: the next sample written is the first of a new stream, and the first
        sample that comes out (index 0) stands for it. */
    void start (float factor) noexcept;

    /** Feeds the input; factor is the transposition asked for, held to 0.5 ... 2. */
    void write (const float* const* input, int numSamples, float factor) noexcept;

    /** How many stretched samples have come out since start. */
    std::int64_t getLength() const noexcept { return length; }

    /** The rings of the stretched channels: sample i of channel ch is getRings()[ch][i & getMask()]
        for the getCapacity() samples before getLength(). */
    const float* const* getRings() const noexcept { return ringPointers.data(); }
    std::int64_t getMask() const noexcept { return capacity - 1; }
    std::int64_t getCapacity() const noexcept { return capacity; }
    int getNumChannels() const noexcept { return numChannels; }

    /** The length of one stretched segment (the output of one WSOLA step): where an event falls
        within its segment moves its time by up to this much. */
    int getSegmentLength() const noexcept { return segmentLength; }

    /** The run of one read speed that holds sample index, searching from a run known to lie near
        it (runs are numbered from 0 at start). Samples before the stream belong to run 0. */
    std::int64_t findRun (std::int64_t nearRun, std::int64_t index) const noexcept;
    double getRunSpeed (std::int64_t run) const noexcept { return runs[static_cast<size_t> (run) % runs.size()].speed; }

    /** Where a run starts, or -1 for a run not made yet. */
    std::int64_t getRunStart (std::int64_t run) const noexcept { return run < numRuns ? runs[static_cast<size_t> (run) % runs.size()].start : -1; }

    /** Where a reader at position (in run, which is updated) gets to after time samples of
        reading each run at its speed; a negative time goes back. */
    double advance (double position, std::int64_t& run, double time) const noexcept;

private:
    void flushChunk (float factor) noexcept;
    void appendOutput (int numSamples, double speed) noexcept;

    struct Run
    {
        std::int64_t start = 0;
        double speed = 1.0;
    };

    std::unique_ptr<soundtouch::SoundTouch> stretcher;
    int numChannels = 0;
    int chunkSize = 64;
    int segmentLength = 0;
    double tempo = 1.0;

    std::vector<float> chunk;
    int chunkFill = 0;
    std::vector<float> received;
    int receiveLimit = 0;

    std::vector<float> storage;
    std::vector<float*> ringPointers;
    std::int64_t capacity = 0;
    std::int64_t length = 0;

    // Enough for the runs a ring's worth of samples can hold: at most one per chunk.
    std::vector<Run> runs;
    std::int64_t numRuns = 0;
};
