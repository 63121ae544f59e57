#pragma once

#include "OnsetDetector.h"

#include <cstdint>
#include <vector>

/**
    Transposes what is left of the input once its steady partials are taken out (noise, the
    bodies and attacks of drums, consonants) downwards, in the time domain: two grains at a time
    read it at the factor's speed. A grain starts on every onset, reading from the onset itself,
    so an attack is heard once, where it was, and nothing of it before; between onsets each new
    grain starts where its waveform best continues the one it takes over from.

    All channels share the grains' timing, so a stereo image holds.
*/
class ResidualGrains
{
public:
    /** lookahead: how many samples past the one being rendered the residual is already known. */
    void prepare (double sampleRate, int lookahead, int maximumChannels);
    void reset() noexcept;

    /** What else plays beside the grains: rings of it by time, the times offset from the
        residual's. A grain that starts between onsets lines up with it as well as with the grain
        before, so that a partial handed from the grains to the frames does not beat. */
    struct Beside
    {
        const float* const* rings = nullptr;
        std::int64_t mask = 0;
        std::int64_t offset = 0;
    };

    /** Adds weight[i] times the transposed residual at times firstTime + i into output[ch][i]
        (i below numSamples). rings hold the residual by time, masked by ringMask. */
    void render (const float* const* rings, std::int64_t ringMask, int numChannels, std::int64_t firstTime, int numSamples, float factor, OnsetDetector& onsets, const Beside& beside, const float* weight, float* const* output) noexcept;

private:
    struct Grain
    {
        double read = 0.0;
        int age = 0;
        int fade = 0;
        bool active = false;
    };

    void startGrain (const float* const* rings, std::int64_t ringMask, int numChannels, std::int64_t time, float speed, bool onset, const Beside& beside) noexcept;
    std::int64_t alignedStart (const float* const* rings, std::int64_t ringMask, int numChannels, std::int64_t time, float speed, const Beside& beside) noexcept;

    void setSpeed (float speed) noexcept;

    int baseCrossfade = 0, baseMatch = 0, baseSearch = 0;
    int crossfade = 0;
    int onsetFade = 0;
    int attackFade = 0;
    int lookahead = 0;
    int matchLength = 0;
    int searchRange = 0;
    std::int64_t nextStart = 0;
    std::int64_t renderedUpTo = -1;
    float likeness = 0.0f;
    Grain entering, leaving;
    std::vector<float> fadeCurve;
    std::vector<float> reference;
};
