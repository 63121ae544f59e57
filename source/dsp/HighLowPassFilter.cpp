#include "HighLowPassFilter.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define ORMELT_FILTER_SSE 1
#else
 #define ORMELT_FILTER_SSE 0
#endif

namespace
{
// The state-variable filter's 2R at the resonance 1/sqrt(2), rounded as JUCE's filter rounds it.
const float twoR = static_cast<float> (1.0 / static_cast<float> (1.0 / juce::MathConstants<double>::sqrt2));

inline float snapToZero (float v) noexcept
{
    return std::abs (v) < 1.0e-8f ? 0.0f : v;
}
} // namespace

void HighLowPassFilter::Coefficients::set (double rate, float cutoffHz) noexcept
{
    // g and h as JUCE's state-variable filter computes them.
    const auto g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffHz / rate));
    const auto hd = 1.0 / (1.0 + twoR * g + g * g);
    const auto gd = static_cast<double> (g);
    const auto k = gd + twoR;

    h = static_cast<float> (hd);
    hk = static_cast<float> (hd * k);
    c1 = static_cast<float> (1.0 - 2.0 * gd * hd * k);
    a1 = static_cast<float> (2.0 * gd * hd);
    g2h = static_cast<float> (gd * gd * hd);
    m = -2.0f * g2h;
    a2 = 2.0f * g2h;
    e = static_cast<float> (2.0 * gd * (1.0 - gd * hd * k));
    halfE = 0.5f * e;
}

inline float HighLowPassFilter::highPassStep (const Coefficients& c, State& s, float x) noexcept
{
    const auto d = x - s.s2;
    const auto y = c.h * d - c.hk * s.s1;
    const auto nextS2 = (s.s2 + c.m * s.s2) + (c.a2 * x + c.e * s.s1);
    s.s1 = c.c1 * s.s1 + c.a1 * d;
    s.s2 = nextS2;
    return y;
}

inline float HighLowPassFilter::lowPassStep (const Coefficients& c, State& s, float x) noexcept
{
    const auto d = x - s.s2;
    const auto y = (c.g2h * d + c.halfE * s.s1) + s.s2;
    const auto nextS2 = (s.s2 + c.m * s.s2) + (c.a2 * x + c.e * s.s1);
    s.s1 = c.c1 * s.s1 + c.a1 * d;
    s.s2 = nextS2;
    return y;
}

void HighLowPassFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    highPassStates.assign (spec.numChannels, {});
    lowPassStates.assign (spec.numChannels, {});
    highPassHz = lowPassHz = -1.0f;
}

void HighLowPassFilter::setCutoffFrequencies (float newHighPassHz, float newLowPassHz) noexcept
{
    if (newHighPassHz != highPassHz)
    {
        highPassHz = newHighPassHz;
        highPass.set (sampleRate, highPassHz);
    }

    if (newLowPassHz != lowPassHz)
    {
        lowPassHz = newLowPassHz;
        lowPass.set (sampleRate, lowPassHz);
    }
}

void HighLowPassFilter::reset() noexcept
{
    std::fill (highPassStates.begin(), highPassStates.end(), State {});
    std::fill (lowPassStates.begin(), lowPassStates.end(), State {});
}

void HighLowPassFilter::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin (static_cast<int> (block.getNumChannels()), static_cast<int> (highPassStates.size()));
    const auto numSamples = static_cast<int> (block.getNumSamples());

    float* channels[4] {};

    for (int first = 0; first < numChannels;)
    {
        const auto count = juce::jmin (4, numChannels - first);

        for (int i = 0; i < count; ++i)
            channels[i] = block.getChannelPointer (static_cast<size_t> (first + i));

        if (count == 1)
            processSingle (channels[0], numSamples, highPassStates[static_cast<size_t> (first)], lowPassStates[static_cast<size_t> (first)]);
        else
            processGroup (channels, count, numSamples, highPassStates.data() + first, lowPassStates.data() + first);

        first += count;
    }

    // As JUCE's filters do after each block: tails too small to hear never turn denormal.
    for (auto* states : { &highPassStates, &lowPassStates })
        for (auto& s : *states)
            s = { snapToZero (s.s1), snapToZero (s.s2) };
}

void HighLowPassFilter::processSingle (float* samples, int numSamples, State& hpState, State& lpState) const noexcept
{
    const auto hp = highPass;
    const auto lp = lowPass;
    auto a = hpState, c = lpState;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = lowPassStep (lp, c, highPassStep (hp, a, samples[i]));

    hpState = a;
    lpState = c;
}

#if ORMELT_FILTER_SSE
namespace
{
template <int numChannels>
inline __m128 loadLanes (float* const* c, int i) noexcept
{
    if constexpr (numChannels == 2)
        return _mm_setr_ps (c[0][i], c[1][i], 0.0f, 0.0f);
    else if constexpr (numChannels == 3)
        return _mm_setr_ps (c[0][i], c[1][i], c[2][i], 0.0f);
    else
        return _mm_setr_ps (c[0][i], c[1][i], c[2][i], c[3][i]);
}

template <int numChannels>
inline void storeLanes (float* const* c, int i, __m128 v) noexcept
{
    alignas (16) float y[4];
    _mm_store_ps (y, v);

    for (int ch = 0; ch < numChannels; ++ch)
        c[ch][i] = y[ch];
}
} // namespace

template <int numChannels>
void HighLowPassFilter::processLanes (float* const* channels, int numSamples, State* hp, State* lp) const noexcept
{
    // One lane per channel; a lane without a channel runs on silence and is never stored.
    alignas (16) float hs1[4] {}, hs2[4] {}, ls1[4] {}, ls2[4] {};

    for (int c = 0; c < numChannels; ++c)
    {
        hs1[c] = hp[c].s1;
        hs2[c] = hp[c].s2;
        ls1[c] = lp[c].s1;
        ls2[c] = lp[c].s2;
    }

    const auto hc1 = _mm_set1_ps (highPass.c1), ha1 = _mm_set1_ps (highPass.a1), hm = _mm_set1_ps (highPass.m);
    const auto ha2 = _mm_set1_ps (highPass.a2), he = _mm_set1_ps (highPass.e), hh = _mm_set1_ps (highPass.h), hhk = _mm_set1_ps (highPass.hk);
    const auto lc1 = _mm_set1_ps (lowPass.c1), la1 = _mm_set1_ps (lowPass.a1), lm = _mm_set1_ps (lowPass.m);
    const auto la2 = _mm_set1_ps (lowPass.a2), le = _mm_set1_ps (lowPass.e), lg2h = _mm_set1_ps (lowPass.g2h), lhalfE = _mm_set1_ps (lowPass.halfE);

    auto a1 = _mm_load_ps (hs1), a2 = _mm_load_ps (hs2), b1 = _mm_load_ps (ls1), b2 = _mm_load_ps (ls2);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = loadLanes<numChannels> (channels, i);

        // High-pass: see highPassStep.
        const auto hd = _mm_sub_ps (x, a2);
        const auto hy = _mm_sub_ps (_mm_mul_ps (hh, hd), _mm_mul_ps (hhk, a1));
        const auto nextA2 = _mm_add_ps (_mm_add_ps (a2, _mm_mul_ps (hm, a2)), _mm_add_ps (_mm_mul_ps (ha2, x), _mm_mul_ps (he, a1)));
        a1 = _mm_add_ps (_mm_mul_ps (hc1, a1), _mm_mul_ps (ha1, hd));
        a2 = nextA2;

        // Low-pass on the high-pass output: see lowPassStep.
        const auto ld = _mm_sub_ps (hy, b2);
        const auto ly = _mm_add_ps (_mm_add_ps (_mm_mul_ps (lg2h, ld), _mm_mul_ps (lhalfE, b1)), b2);
        const auto nextB2 = _mm_add_ps (_mm_add_ps (b2, _mm_mul_ps (lm, b2)), _mm_add_ps (_mm_mul_ps (la2, hy), _mm_mul_ps (le, b1)));
        b1 = _mm_add_ps (_mm_mul_ps (lc1, b1), _mm_mul_ps (la1, ld));
        b2 = nextB2;

        storeLanes<numChannels> (channels, i, ly);
    }

    _mm_store_ps (hs1, a1);
    _mm_store_ps (hs2, a2);
    _mm_store_ps (ls1, b1);
    _mm_store_ps (ls2, b2);

    for (int c = 0; c < numChannels; ++c)
    {
        hp[c] = { hs1[c], hs2[c] };
        lp[c] = { ls1[c], ls2[c] };
    }
}

void HighLowPassFilter::processGroup (float* const* channels, int numChannels, int numSamples, State* hp, State* lp) const noexcept
{
    switch (numChannels)
    {
        case 2:  processLanes<2> (channels, numSamples, hp, lp); break;
        case 3:  processLanes<3> (channels, numSamples, hp, lp); break;
        default: processLanes<4> (channels, numSamples, hp, lp); break;
    }
}
#else
void HighLowPassFilter::processGroup (float* const* channels, int numChannels, int numSamples, State* hp, State* lp) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
        processSingle (channels[c], numSamples, hp[c], lp[c]);
}
#endif
