#pragma once

/** Adds source into destination and returns the largest absolute value of source, in one pass:
    a tap's output is summed and metered while it is in cache. Audio thread; no allocation. */
float addAndFindPeak (float* destination, const float* source, int numSamples) noexcept;

/** The largest absolute value of the samples (0 for none). */
float findPeak (const float* samples, int numSamples) noexcept;

/** Mixes one or two sources with their gains (y = a * gainA + b * gainB; b may be null), adds
    the mix into destination unless it is null, and returns the largest absolute value of the
    mix: a panned tap is summed and metered in one pass. A source whose gain is 0 is not read. */
float addMixAndFindPeak (float* destination, const float* a, float gainA, const float* b, float gainB, int numSamples) noexcept;

/** One source's share of an output channel: a * gainA + b * gainB (b may be null). peakA and
    peakB, where not negative, are the largest absolute values of a and b over the block: a term
    that reads one source then takes its peak as |gain| × that peak instead of measuring it, which
    gives the same value because rounding a product keeps the order of its magnitudes. */
struct MixTerm
{
    const float* a = nullptr;
    float gainA = 0.0f;
    const float* b = nullptr;
    float gainB = 0.0f;
    float peakA = -1.0f;
    float peakB = -1.0f;
};

/** addMixAndFindPeak for several sources in one pass over the destination: the mixes are added
    in the order of the terms, sample by sample, so the sum is the one that adding them one after
    the other gives. peaks[t] receives the largest absolute value of term t's mix. At most
    maximumMixTerms terms. */
constexpr int maximumMixTerms = 8;
void addMixesAndFindPeaks (float* destination, const MixTerm* terms, int numTerms, float* peaks, int numSamples) noexcept;
