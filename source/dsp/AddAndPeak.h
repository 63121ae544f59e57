#pragma once

/** Adds source into destination and returns the largest absolute value of source, in one pass:
    a tap's output is summed and metered while it is in cache. Audio thread; no allocation. */
float addAndFindPeak (float* destination, const float* source, int numSamples) noexcept;

/** The largest absolute value of the samples (0 for none). */
float findPeak (const float* samples, int numSamples) noexcept;
