#include "AddAndPeak.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define ORMELT_ADD_PEAK_SSE 1
#else
 #define ORMELT_ADD_PEAK_SSE 0
#endif

namespace
{
#if ORMELT_ADD_PEAK_SSE
inline float horizontalMax (__m128 v) noexcept
{
    v = _mm_max_ps (v, _mm_movehl_ps (v, v));
    v = _mm_max_ss (v, _mm_shuffle_ps (v, v, 1));
    return _mm_cvtss_f32 (v);
}

inline __m128 absolute (__m128 v) noexcept
{
    return _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
}
#endif
} // namespace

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
    auto m = _mm_setzero_ps();

    for (; i + 4 <= numSamples; i += 4)
        m = _mm_max_ps (m, absolute (_mm_loadu_ps (samples + i)));

    peak = horizontalMax (m);
#endif

    for (; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}
