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
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffHz / rate));
    h = static_cast<float> (1.0 / (1.0 + twoR * g + g * g));
    k = g + twoR;
    gh = g * h;
    g2h = g * gh;
}

// One filter step, arranged so that s1 and s2 each reach their next value through two or three
// operations. With u = x - s2 - k s1 the filter's outputs are
//   high-pass yHP = h u,  band-pass yBP = g h u + s1,  low-pass yLP = g yBP + s2 = g^2 h u + g s1 + s2,
// and the states move to s1' = 2 yBP - s1 = s1 + 2 g h u and s2' = 2 yLP - s2 = s2 + 2 g^2 h u + 2 g s1.
inline float HighLowPassFilter::highPassStep (const Coefficients& c, State& s, float x) noexcept
{
    const auto u = (x - s.s2) - c.k * s.s1;
    const auto nextS2 = s.s2 + (2.0f * c.g2h * u + 2.0f * c.g * s.s1);
    s.s1 = s.s1 + 2.0f * c.gh * u;
    s.s2 = nextS2;
    return c.h * u;
}

inline float HighLowPassFilter::lowPassStep (const Coefficients& c, State& s, float x) noexcept
{
    const auto u = (x - s.s2) - c.k * s.s1;
    const auto gs1 = c.g * s.s1;
    const auto y = c.g2h * u + (gs1 + s.s2);
    const auto nextS2 = s.s2 + (2.0f * c.g2h * u + 2.0f * gs1);
    s.s1 = s.s1 + 2.0f * c.gh * u;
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

    const auto hk = _mm_set1_ps (highPass.k), hh = _mm_set1_ps (highPass.h);
    const auto hTwoGh = _mm_set1_ps (2.0f * highPass.gh), hTwoG2h = _mm_set1_ps (2.0f * highPass.g2h), hTwoG = _mm_set1_ps (2.0f * highPass.g);
    const auto lk = _mm_set1_ps (lowPass.k), lg = _mm_set1_ps (lowPass.g), lg2h = _mm_set1_ps (lowPass.g2h);
    const auto lTwoGh = _mm_set1_ps (2.0f * lowPass.gh), lTwoG2h = _mm_set1_ps (2.0f * lowPass.g2h);

    auto a1 = _mm_load_ps (hs1), a2 = _mm_load_ps (hs2), b1 = _mm_load_ps (ls1), b2 = _mm_load_ps (ls2);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = loadLanes<numChannels> (channels, i);

        // High-pass: see highPassStep.
        const auto hu = _mm_sub_ps (_mm_sub_ps (x, a2), _mm_mul_ps (hk, a1));
        const auto hy = _mm_mul_ps (hh, hu);
        const auto nextA2 = _mm_add_ps (a2, _mm_add_ps (_mm_mul_ps (hTwoG2h, hu), _mm_mul_ps (hTwoG, a1)));
        a1 = _mm_add_ps (a1, _mm_mul_ps (hTwoGh, hu));
        a2 = nextA2;

        // Low-pass on the high-pass output: see lowPassStep.
        const auto lu = _mm_sub_ps (_mm_sub_ps (hy, b2), _mm_mul_ps (lk, b1));
        const auto gs1 = _mm_mul_ps (lg, b1);
        const auto ly = _mm_add_ps (_mm_mul_ps (lg2h, lu), _mm_add_ps (gs1, b2));
        const auto nextB2 = _mm_add_ps (b2, _mm_add_ps (_mm_mul_ps (lTwoG2h, lu), _mm_add_ps (gs1, gs1)));
        b1 = _mm_add_ps (b1, _mm_mul_ps (lTwoGh, lu));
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
