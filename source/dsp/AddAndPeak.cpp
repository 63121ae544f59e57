/*
 * Sums float sample blocks into a destination and measures the largest absolute value of what is
 * added, or of a block alone, in the same pass. With SSE2, the sample loops take whole vector
 * blocks first and a scalar loop finishes from the index they reached; other builds run the scalar
 * loop for everything. The mixing functions first drop zero-gain sources and move a lone source
 * into the first slot, then hand the reduced terms to a template whose flags fix the work per
 * sample. No state is kept between calls.
 */
#include "AddAndPeak.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 // MSVC does not define __SSE2__, so its x64 macros are tested too: SSE2 is part of x64.
 #define ORMELT_ADD_PEAK_SSE 1
#else
 #define ORMELT_ADD_PEAK_SSE 0
#endif

namespace
{
#if ORMELT_ADD_PEAK_SSE
// Folds the upper two lanes onto the lower two, then lane 1 onto lane 0: {1, 4, 3, 2} becomes 3
// and 4 in the low lanes, then 4.
inline float horizontalMax (__m128 v) noexcept
{
    v = _mm_max_ps (v, _mm_movehl_ps (v, v));
    v = _mm_max_ss (v, _mm_shuffle_ps (v, v, 1));
    return _mm_cvtss_f32 (v);
}

inline __m128 absolute (__m128 v) noexcept
{
    // The mask clears only the sign bit, so -0.5 becomes 0.5 without a branch.
    return _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
}
#endif
} // namespace

// The peak is that of source, not of the sum. The buffers must be separate, because the scalar
// loop reads source[i] again after writing destination[i]. Neither needs alignment, as the vector
// loads and stores are unaligned ones.
float addAndFindPeak (float* destination, const float* source, int numSamples) noexcept
{
    int i = 0;
    float peak = 0.0f;

#if ORMELT_ADD_PEAK_SSE
    auto m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps();

    for (; i + 8 <= numSamples; i += 8)
    {
        const auto s0 = _mm_loadu_ps (source + i);
        const auto s1 = _mm_loadu_ps (source + i + 4);
        _mm_storeu_ps (destination + i, _mm_add_ps (_mm_loadu_ps (destination + i), s0));
        _mm_storeu_ps (destination + i + 4, _mm_add_ps (_mm_loadu_ps (destination + i + 4), s1));
        m0 = _mm_max_ps (m0, absolute (s0));
        m1 = _mm_max_ps (m1, absolute (s1));
    }

    peak = horizontalMax (_mm_max_ps (m0, m1));
#endif

    for (; i < numSamples; ++i)
    {
        destination[i] += source[i];
        peak = std::max (peak, std::abs (source[i]));
    }

    return peak;
}

float findPeak (const float* samples, int numSamples) noexcept
{
    int i = 0;
    float peak = 0.0f;

#if ORMELT_ADD_PEAK_SSE
    // Four running maxima, so that each max need not wait for the one before.
    auto m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps(), m2 = _mm_setzero_ps(), m3 = _mm_setzero_ps();

    for (; i + 16 <= numSamples; i += 16)
    {
        m0 = _mm_max_ps (m0, absolute (_mm_loadu_ps (samples + i)));
        m1 = _mm_max_ps (m1, absolute (_mm_loadu_ps (samples + i + 4)));
        m2 = _mm_max_ps (m2, absolute (_mm_loadu_ps (samples + i + 8)));
        m3 = _mm_max_ps (m3, absolute (_mm_loadu_ps (samples + i + 12)));
    }

    // Takes the groups of four left over, so at most three samples stay scalar: 23 samples go as
    // 16, then 4, then 3.
    for (; i + 4 <= numSamples; i += 4)
        m0 = _mm_max_ps (m0, absolute (_mm_loadu_ps (samples + i)));

    peak = horizontalMax (_mm_max_ps (_mm_max_ps (m0, m1), _mm_max_ps (m2, m3)));
#endif

    for (; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}

namespace
{
// Both flags are resolved at compile time, leaving no test in the loops. They also guard the
// pointers: b may be null only without twoSources, and destination only without adds.
template <bool twoSources, bool adds>
float mixInto (float* destination, const float* a, float gainA, const float* b, float gainB, int numSamples) noexcept
{
    int i = 0;
    float peak = 0.0f;

#if ORMELT_ADD_PEAK_SSE
    const auto ga = _mm_set1_ps (gainA);
    const auto gb = _mm_set1_ps (gainB);
    auto m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps();

    for (; i + 8 <= numSamples; i += 8)
    {
        auto y0 = _mm_mul_ps (_mm_loadu_ps (a + i), ga);
        auto y1 = _mm_mul_ps (_mm_loadu_ps (a + i + 4), ga);

        if constexpr (twoSources)
        {
            y0 = _mm_add_ps (y0, _mm_mul_ps (_mm_loadu_ps (b + i), gb));
            y1 = _mm_add_ps (y1, _mm_mul_ps (_mm_loadu_ps (b + i + 4), gb));
        }

        if constexpr (adds)
        {
            _mm_storeu_ps (destination + i, _mm_add_ps (_mm_loadu_ps (destination + i), y0));
            _mm_storeu_ps (destination + i + 4, _mm_add_ps (_mm_loadu_ps (destination + i + 4), y1));
        }

        m0 = _mm_max_ps (m0, absolute (y0));
        m1 = _mm_max_ps (m1, absolute (y1));
    }

    peak = horizontalMax (_mm_max_ps (m0, m1));
#endif

    for (; i < numSamples; ++i)
    {
        auto y = a[i] * gainA;

        if constexpr (twoSources)
            y += b[i] * gainB;

        if constexpr (adds)
            destination[i] += y;

        peak = std::max (peak, std::abs (y));
    }

    return peak;
}
} // namespace

float addMixAndFindPeak (float* destination, const float* a, float gainA, const float* b, float gainB, int numSamples) noexcept
{
    if (b == nullptr || gainB == 0.0f)
    {
        b = nullptr;
        gainB = 0.0f;
    }

    // Moves b into the first slot when a has no gain, so one single-source path serves both: gains
    // 0 and 0.5 become a lone source at 0.5. If b was dropped above, the swap leaves a null and
    // the next test returns 0.
    if (gainA == 0.0f)
    {
        std::swap (a, b);
        std::swap (gainA, gainB);
    }

    if (a == nullptr || gainA == 0.0f)
        return 0.0f;

    if (b == nullptr)
        return destination != nullptr ? mixInto<false, true> (destination, a, gainA, nullptr, 0.0f, numSamples)
                                      : mixInto<false, false> (nullptr, a, gainA, nullptr, 0.0f, numSamples);

    return destination != nullptr ? mixInto<true, true> (destination, a, gainA, b, gainB, numSamples)
                                  : mixInto<true, false> (nullptr, a, gainA, b, gainB, numSamples);
}

namespace
{
/** The pass of addMixesAndFindPeaks over terms already sorted out. Without measure, it only
    mixes and adds: every term's peak is known from its source. */
template <bool measure>
void mixTermsInto (float* destination, const MixTerm* used, int numUsed, float* peaks, const int* index, int numSamples) noexcept
{
    int i = 0;

#if ORMELT_ADD_PEAK_SSE
    __m128 m[maximumMixTerms];

    for (int u = 0; u < numUsed; ++u)
        m[u] = _mm_setzero_ps();

    for (; i + 4 <= numSamples; i += 4)
    {
        auto w = _mm_loadu_ps (destination + i);

        for (int u = 0; u < numUsed; ++u)
        {
            const auto& term = used[u];
            auto y = _mm_mul_ps (_mm_loadu_ps (term.a + i), _mm_set1_ps (term.gainA));

            if (term.b != nullptr)
                y = _mm_add_ps (y, _mm_mul_ps (_mm_loadu_ps (term.b + i), _mm_set1_ps (term.gainB)));

            w = _mm_add_ps (w, y);

            if constexpr (measure)
                m[u] = _mm_max_ps (m[u], absolute (y));
        }

        _mm_storeu_ps (destination + i, w);
    }

    if constexpr (measure)
        for (int u = 0; u < numUsed; ++u)
            peaks[index[u]] = horizontalMax (m[u]);
#endif

    // Peaks carry on from the vector part's results, or from the zeros the caller stored when
    // there is no vector part.
    for (; i < numSamples; ++i)
    {
        auto w = destination[i];

        for (int u = 0; u < numUsed; ++u)
        {
            const auto& term = used[u];
            auto y = term.a[i] * term.gainA;

            if (term.b != nullptr)
                y += term.b[i] * term.gainB;

            w += y;

            if constexpr (measure)
                peaks[index[u]] = std::max (peaks[index[u]], std::abs (y));
        }

        destination[i] = w;
    }

    // Every term has one source with a known peak here, so a gain of -0.5 and a source peak of 0.8
    // give 0.4.
    if constexpr (! measure)
        for (int u = 0; u < numUsed; ++u)
            peaks[index[u]] = std::abs (used[u].gainA) * used[u].peakA;
}
} // namespace

void addMixesAndFindPeaks (float* destination, const MixTerm* terms, int numTerms, float* peaks, int numSamples) noexcept
{
    numTerms = std::min (numTerms, maximumMixTerms);

    // As addMixAndFindPeak: a source with gain 0 is not read, and a term without one adds nothing.
    MixTerm used[maximumMixTerms];
    // Maps each kept term back to its place in the caller's array, since skipped terms leave gaps:
    // if only terms 0 and 2 are kept, index holds 0 and 2.
    int index[maximumMixTerms];
    bool measure = false;
    int numUsed = 0;

    for (int t = 0; t < numTerms; ++t)
    {
        auto term = terms[t];
        peaks[t] = 0.0f;

        if (term.b == nullptr || term.gainB == 0.0f)
            term = { term.a, term.gainA, nullptr, 0.0f, term.peakA, -1.0f };

        // The known peak must move along with its source, or the shortcut would scale the wrong
        // one.
        if (term.gainA == 0.0f)
            term = { term.b, term.gainB, nullptr, 0.0f, term.peakB, -1.0f };

        if (term.a == nullptr || term.gainA == 0.0f)
            continue;

        index[numUsed] = t;
        // Two sources always need measuring, because their peaks may fall on different samples:
        // {1, 0} plus {0, 1} peaks at 1, not 2. A negative peakA means the peak is unknown.
        measure = measure || term.b != nullptr || term.peakA < 0.0f;
        used[numUsed++] = term;
    }

    // The destination stays untouched, and the peaks are already 0.
    if (numUsed == 0)
        return;

    // Where one term must be measured, all are: the pass then costs what it cost before.
    if (measure)
        mixTermsInto<true> (destination, used, numUsed, peaks, index, numSamples);
    else
        mixTermsInto<false> (destination, used, numUsed, peaks, index, numSamples);
}
