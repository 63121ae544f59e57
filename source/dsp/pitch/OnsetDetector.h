#pragma once

#include <array>
#include <cstdint>

/**
    Finds where the input's level jumps, from the power of all channels together, so that every
    channel hears one decision and a stereo attack stays one attack.

    A 1 ms follower against a 30 ms one: an onset is where the quick one rises to six times the
    slow one (about 8 dB), no more than 40 dB under the loudest of the last second, at most one
    in 50 ms. Its time is put a millisecond before it was seen, where the attack begins.

    The shifter sees the input a whole latency before it plays it, so onsets are known in good
    time for the samples they concern.
*/
class OnsetDetector
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** numSamples of every channel, the first being input sample firstSample. */
    void process (const float* const* input, int numChannels, int numSamples, std::int64_t firstSample) noexcept;

    /** Takes the onsets at or before sample, oldest first; true when there was one. */
    bool takeOnsetsUpTo (std::int64_t sample) noexcept;

    /** The latest onset found, or a time long before the first sample. */
    std::int64_t getLatestOnset() const noexcept { return lastOnset - backdate; }

    /** Whether the latest onset began something that falls away at once (a drum's hit, not a
        note that holds): its power 30 to 50 ms on is under seven tenths of its first 20 ms.
        Known 50 ms after the onset; false until then. */
    bool isLatestOnsetPercussive() const noexcept { return percussive; }

    /** The first onset after sample that is still waiting, or -1. */
    std::int64_t nextOnsetAfter (std::int64_t sample) const noexcept;

private:
    static constexpr int capacity = 64;

    float fastCoefficient = 0.0f, slowCoefficient = 0.0f, peakDecay = 0.0f;
    float fast = 0.0f, slow = 0.0f, peak = 0.0f;
    int minimumGap = 0;
    int backdate = 0;
    std::int64_t lastOnset = 0;
    int early = 0, lateFrom = 0, lateTo = 0;
    float earlyPower = 0.0f, latePower = 0.0f;
    bool percussive = false;
    std::array<std::int64_t, capacity> onsets {};
    int first = 0, count = 0;
};
