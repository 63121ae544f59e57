/*
 * Runs audio channels through a high-pass and then a low-pass filter, sample by sample and in
 * place, with scalar, four-lane and eight-lane forms of the same arithmetic. prepare sizes the
 * per-channel states, setCutoffFrequencies derives the coefficients the steps read, and only then
 * does processing give filtered sound. process handles one filter's block in groups of up to four
 * channels, while processTogether gathers channels of several filters into lanes that carry
 * pointers to their own coefficients, states and samples. Both load the states into locals, run
 * the block, write the states back and finally snap denormal states to zero.
 */
#include "HighLowPassFilter.h"

#include <limits>

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define ORMELT_FILTER_SSE 1
#else
 #define ORMELT_FILTER_SSE 0
#endif

#if ORMELT_FILTER_SSE && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
 // The wide path relies on the target attribute and the CPU detection builtins of GCC and Clang.
 // This macro only compiles it in; wideLanes decides at run time whether it is used.
 #define ORMELT_FILTER_AVX 1
#else
 #define ORMELT_FILTER_AVX 0
#endif

namespace
{
// The state-variable filter's 2R at the resonance 1/sqrt(2), rounded as JUCE's filter rounds it.
const float twoR = static_cast<float> (1.0 / static_cast<float> (1.0 / juce::MathConstants<double>::sqrt2));

// min() is the smallest normal float, so the strict comparison zeroes denormals and keeps that
// value itself. A NaN fails the comparison and passes through unchanged.
inline float snapToZero (float v) noexcept
{
    return std::abs (v) < std::numeric_limits<float>::min() ? 0.0f : v;
}
} // namespace

// Folds the filter's two integrator updates into one linear step per state, worked out in double
// and rounded once when stored. With a cut-off of 12000 Hz at 48000 Hz, g is 1, h about 0.2929, hk
// about 0.7071, c1 about -0.4142, and a1, a2 and e about 0.5858. The tangent grows without bound
// towards half the sample rate, hence the limit on the cut-off.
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
    // m and a2 come from the same rounded float, so they are exact opposites. Under a constant
    // input s2 therefore settles at the input with s1 at zero, which gives zero from the high-pass
    // and the input itself from the low-pass.
    m = -2.0f * g2h;
    a2 = 2.0f * g2h;
    e = static_cast<float> (2.0 * gd * (1.0 - gd * hd * k));
    halfE = 0.5f * e;
}

// Advances one channel's high-pass by one sample. The output and both next states are built from
// the old s1 and s2, so s.s1 may be overwritten only after nextS2 has been computed.
inline float HighLowPassFilter::highPassStep (const Coefficients& c, State& s, float x) noexcept
{
    const auto d = x - s.s2;
    const auto y = c.h * d - c.hk * s.s1;
    // The brackets fix the order of the additions. The vector steps group them the same way, so a
    // change here has to be made in processLanes, highLowPassStep and wideHighLowPassStep too, or
    // the paths round differently.
    const auto nextS2 = (s.s2 + c.m * s.s2) + (c.a2 * x + c.e * s.s1);
    s.s1 = c.c1 * s.s1 + c.a1 * d;
    s.s2 = nextS2;
    return y;
}

// The state update is that of highPassStep; only the output differs. It must be taken before the
// states change, and s2 is added last so that the small terms are summed with each other first.
inline float HighLowPassFilter::lowPassStep (const Coefficients& c, State& s, float x) noexcept
{
    const auto d = x - s.s2;
    const auto y = (c.g2h * d + c.halfE * s.s1) + s.s2;
    const auto nextS2 = (s.s2 + c.m * s.s2) + (c.a2 * x + c.e * s.s1);
    s.s1 = c.c1 * s.s1 + c.a1 * d;
    s.s2 = nextS2;
    return y;
}

// Gives each channel a zeroed state pair for both filters. The coefficients are not computed here:
// setCutoffFrequencies has to follow, and until its first call they are all zero and the output is
// silence.
void HighLowPassFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    highPassStates.assign (spec.numChannels, {});
    lowPassStates.assign (spec.numChannels, {});
    // No valid cut-off is negative, so the next setCutoffFrequencies recomputes both filters even
    // for unchanged frequencies. Without this the coefficients would stay those of the previous
    // sample rate.
    highPassHz = lowPassHz = -1.0f;
}

// Repeating the same values costs two comparisons, as the tangent is evaluated only for a cut-off
// that changed. The states are kept, so a change in mid-stream continues from the filters' current
// memory.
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

// Clears the filters' memory but keeps the channel count, the cut-offs and the coefficients, so
// processing can go on at once.
void HighLowPassFilter::reset() noexcept
{
    std::fill (highPassStates.begin(), highPassStates.end(), State {});
    std::fill (lowPassStates.begin(), lowPassStates.end(), State {});
}

// Splits the channels into groups of at most four: six channels run as four and two, five as four
// and one.
void HighLowPassFilter::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    // Channels beyond the number given to prepare have no state and are left unfiltered.
    const auto numChannels = juce::jmin (static_cast<int> (block.getNumChannels()), static_cast<int> (highPassStates.size()));
    const auto numSamples = static_cast<int> (block.getNumSamples());

    float* channels[4] {};

    for (int first = 0; first < numChannels;)
    {
        const auto count = juce::jmin (4, numChannels - first);

        for (int i = 0; i < count; ++i)
            channels[i] = block.getChannelPointer (static_cast<size_t> (first + i));

        // A lone channel must not reach processGroup: its vector form treats any count other than
        // 2 or 3 as four and would use pointers that do not belong to the group.
        if (count == 1)
            processSingle (channels[0], numSamples, highPassStates[static_cast<size_t> (first)], lowPassStates[static_cast<size_t> (first)]);
        else
            processGroup (channels, count, numSamples, highPassStates.data() + first, lowPassStates.data() + first);

        first += count;
    }

    snapStatesToZero();
}

void HighLowPassFilter::snapStatesToZero() noexcept
{
    // Tails never turn denormal. Only denormals are snapped (the audio thread flushes them
    // anyway), not every tiny value as JUCE's filters do at each block's end: that would make
    // the response depend on where the blocks begin, and a tap heard one pitch latency later
    // must be, to the bit, the same tap later.
    for (auto* states : { &highPassStates, &lowPassStates })
        for (auto& s : *states)
            s = { snapToZero (s.s1), snapToZero (s.s2) };
}

#if ORMELT_FILTER_AVX
namespace
{
// Eight lanes per operation where the processor has them; the arithmetic is the same. Known
// before any audio runs, so the audio thread never waits on a first-use guard.
const bool wideLanes = [] {
    // This initialiser runs during static initialisation, possibly before the runtime's own CPU
    // detection, so the detection is requested explicitly before it is queried.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();
} // namespace
#endif

// The batch size for processTogether: two vectors of eight lanes or two of four. Its lanes array
// is sized for the larger answer.
int HighLowPassFilter::getMaximumLanes() noexcept
{
#if ORMELT_FILTER_AVX
    return wideLanes ? 16 : 8;
#else
    return 8;
#endif
}

// numLanes must be between 1 and getMaximumLanes(). Up to four lanes fit one narrow vector, so the
// wide form gains nothing there; with AVX, five to eight lanes take one wide vector and nine to
// sixteen take two.
void HighLowPassFilter::processSomeLanes (const Lane* lanes, int numLanes, int numSamples) noexcept
{
    // Each vector's steps depend on the step before, so one wide vector does the work of two
    // narrow ones in the time of one.
    if (numLanes > 4 && getMaximumLanes() > 8)
        processWideLanes (lanes, numLanes, numSamples);
    else
        processLanes (lanes, numLanes, numSamples);
}

// Fills a batch with channels in job order, regardless of which filter they belong to. Three jobs
// of six channels each with eight lanes run as batches of 8, 8 and 2. Two jobs in one call must
// not share a filter or samples, because a batch loads all its states before it stores any.
void HighLowPassFilter::processTogether (const Job* jobs, int numJobs) noexcept
{
    const auto maximumLanes = getMaximumLanes();
    Lane lanes[16];
    int numLanes = 0;
    int numSamples = -1;

    for (int j = 0; j < numJobs; ++j)
    {
        auto& filter = *jobs[j].filter;
        const auto& block = jobs[j].block;
        const auto numChannels = juce::jmin (static_cast<int> (block.getNumChannels()), static_cast<int> (filter.highPassStates.size()));
        const auto length = static_cast<int> (block.getNumSamples());

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // A batch has a single length, so a block of another length first flushes the lanes
            // gathered so far. The numLanes > 0 test keeps the first channel from flushing an
            // empty batch against the initial -1.
            if (numLanes == maximumLanes || (numLanes > 0 && length != numSamples))
            {
                processSomeLanes (lanes, numLanes, numSamples);
                numLanes = 0;
            }

            numSamples = length;
            // The lane points into the filter's own members and vectors, so results land there
            // directly. The pointers hold for the whole call since nothing here resizes the
            // vectors.
            lanes[numLanes++] = { &filter.highPass,
                                  &filter.lowPass,
                                  &filter.highPassStates[static_cast<size_t> (ch)],
                                  &filter.lowPassStates[static_cast<size_t> (ch)],
                                  block.getChannelPointer (static_cast<size_t> (ch)) };
        }
    }

    // The last batch is usually not full. With no channels at all nothing may run, as the lane
    // functions read lanes[0] for padding.
    if (numLanes > 0)
        processSomeLanes (lanes, numLanes, numSamples);

    // Snapping waits until all batches are done, because one filter's channels may be spread over
    // two of them.
    for (int j = 0; j < numJobs; ++j)
        jobs[j].filter->snapStatesToZero();
}

// Works on local copies because samples could alias the float members as far as the compiler
// knows, which would force reloads after each write. Here a is the high-pass state and c the
// low-pass state.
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
// Reads only the pointers of real channels. The rest of process's array is null or still points at
// channels of the previous group: with six channels, entries 2 and 3 still name channels 2 and 3
// during the second group.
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

// Goes through an aligned array so that only the first numChannels lanes are written, leaving the
// padding lanes' results behind.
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

    // Only numChannels states are read, since those after them may belong to no channel or lie
    // past the end of the vector.
    for (int c = 0; c < numChannels; ++c)
    {
        hs1[c] = hp[c].s1;
        hs2[c] = hp[c].s2;
        ls1[c] = lp[c].s1;
        ls2[c] = lp[c].s2;
    }

    // All lanes are channels of one filter, so each coefficient is broadcast. The prefix h marks
    // the high-pass and l the low-pass.
    const auto hc1 = _mm_set1_ps (highPass.c1), ha1 = _mm_set1_ps (highPass.a1), hm = _mm_set1_ps (highPass.m);
    const auto ha2 = _mm_set1_ps (highPass.a2), he = _mm_set1_ps (highPass.e), hh = _mm_set1_ps (highPass.h), hhk = _mm_set1_ps (highPass.hk);
    const auto lc1 = _mm_set1_ps (lowPass.c1), la1 = _mm_set1_ps (lowPass.a1), lm = _mm_set1_ps (lowPass.m);
    const auto la2 = _mm_set1_ps (lowPass.a2), le = _mm_set1_ps (lowPass.e), lg2h = _mm_set1_ps (lowPass.g2h), lhalfE = _mm_set1_ps (lowPass.halfE);

    // a1 and a2 are the high-pass states s1 and s2, b1 and b2 those of the low-pass; they are not
    // the coefficients of the same names, which carry a prefix here.
    auto a1 = _mm_load_ps (hs1), a2 = _mm_load_ps (hs2), b1 = _mm_load_ps (ls1), b2 = _mm_load_ps (ls2);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = loadLanes<numChannels> (channels, i);

        // High-pass: see highPassStep.
        const auto hd = _mm_sub_ps (x, a2);
        const auto hy = _mm_sub_ps (_mm_mul_ps (hh, hd), _mm_mul_ps (hhk, a1));
        // Needs the old a1, so it has to come before the line that replaces it.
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

// Turns the channel count into a template argument, so the loads inside the sample loop need no
// branch on it.
void HighLowPassFilter::processGroup (float* const* channels, int numChannels, int numSamples, State* hp, State* lp) const noexcept
{
    switch (numChannels)
    {
        case 2: processLanes<2> (channels, numSamples, hp, lp); break;
        case 3: processLanes<3> (channels, numSamples, hp, lp); break;
        default: processLanes<4> (channels, numSamples, hp, lp); break;
    }
}
namespace
{
/** Coefficients, states and samples of four lanes, one vector each. */
struct LaneVectors
{
    // Unlike in the single-filter form, lanes may come from different filters, so each lane has
    // its own coefficient values.
    __m128 hc1, ha1, hm, ha2, he, hh, hhk;
    __m128 lc1, la1, lm, la2, le, lg2h, lhalfE;
    __m128 a1, a2, b1, b2;
};

// Takes one sample per lane through both filters, advances the states in v and returns the
// low-pass output. Calls on the same v must follow the order of the samples.
inline __m128 highLowPassStep (LaneVectors& v, __m128 x) noexcept
{
    // The same operations, in the same order, as processLanes above.
    const auto hd = _mm_sub_ps (x, v.a2);
    const auto hy = _mm_sub_ps (_mm_mul_ps (v.hh, hd), _mm_mul_ps (v.hhk, v.a1));
    const auto nextA2 = _mm_add_ps (_mm_add_ps (v.a2, _mm_mul_ps (v.hm, v.a2)), _mm_add_ps (_mm_mul_ps (v.ha2, x), _mm_mul_ps (v.he, v.a1)));
    v.a1 = _mm_add_ps (_mm_mul_ps (v.hc1, v.a1), _mm_mul_ps (v.ha1, hd));
    v.a2 = nextA2;

    const auto ld = _mm_sub_ps (hy, v.b2);
    const auto ly = _mm_add_ps (_mm_add_ps (_mm_mul_ps (v.lg2h, ld), _mm_mul_ps (v.lhalfE, v.b1)), v.b2);
    const auto nextB2 = _mm_add_ps (_mm_add_ps (v.b2, _mm_mul_ps (v.lm, v.b2)), _mm_add_ps (_mm_mul_ps (v.la2, hy), _mm_mul_ps (v.le, v.b1)));
    v.b1 = _mm_add_ps (_mm_mul_ps (v.lc1, v.b1), _mm_mul_ps (v.la1, ld));
    v.b2 = nextB2;
    return ly;
}
} // namespace

// Requires 1 to 8 lanes. With six, the first vector holds lanes 0 to 3 and the second lanes 4 and
// 5 followed by lane 0 twice.
void HighLowPassFilter::processLanes (const Lane* lanes, int numLanes, int numSamples) noexcept
{
    // Up to eight lanes in two vectors; a missing lane repeats the first and is never stored.
    constexpr int numVectors = 2;
    LaneVectors v[numVectors];
    float* pointers[numVectors][4];

    for (int k = 0; k < numVectors; ++k)
    {
        const Lane* l[4];

        for (int i = 0; i < 4; ++i)
        {
            const auto index = k * 4 + i;
            // Padding with a real lane keeps every pointer readable. The copy may read samples
            // that the first vector has already filtered, which does no harm because its output
            // and states are discarded.
            l[i] = index < numLanes ? &lanes[index] : &lanes[0];
            pointers[k][i] = l[i]->samples;
        }

        // Collects one coefficient from the four lanes' filters; high selects the high-pass set
        // over the low-pass set.
        const auto coefficient = [&] (float Coefficients::*member, bool high) {
            const auto of = [&] (int i) { return (high ? *l[i]->highPass : *l[i]->lowPass).*member; };
            return _mm_setr_ps (of (0), of (1), of (2), of (3));
        };

        v[k].hc1 = coefficient (&Coefficients::c1, true);
        v[k].ha1 = coefficient (&Coefficients::a1, true);
        v[k].hm = coefficient (&Coefficients::m, true);
        v[k].ha2 = coefficient (&Coefficients::a2, true);
        v[k].he = coefficient (&Coefficients::e, true);
        v[k].hh = coefficient (&Coefficients::h, true);
        v[k].hhk = coefficient (&Coefficients::hk, true);
        v[k].lc1 = coefficient (&Coefficients::c1, false);
        v[k].la1 = coefficient (&Coefficients::a1, false);
        v[k].lm = coefficient (&Coefficients::m, false);
        v[k].la2 = coefficient (&Coefficients::a2, false);
        v[k].le = coefficient (&Coefficients::e, false);
        v[k].lg2h = coefficient (&Coefficients::g2h, false);
        v[k].lhalfE = coefficient (&Coefficients::halfE, false);
        v[k].a1 = _mm_setr_ps (l[0]->highPassState->s1, l[1]->highPassState->s1, l[2]->highPassState->s1, l[3]->highPassState->s1);
        v[k].a2 = _mm_setr_ps (l[0]->highPassState->s2, l[1]->highPassState->s2, l[2]->highPassState->s2, l[3]->highPassState->s2);
        v[k].b1 = _mm_setr_ps (l[0]->lowPassState->s1, l[1]->lowPassState->s1, l[2]->lowPassState->s1, l[3]->lowPassState->s1);
        v[k].b2 = _mm_setr_ps (l[0]->lowPassState->s2, l[1]->lowPassState->s2, l[2]->lowPassState->s2, l[3]->lowPassState->s2);
    }

    // Both vectors are filled above in any case, but the second one is run and written back only
    // when it holds real lanes.
    const auto usedVectors = numLanes > 4 ? 2 : 1;
    int i = 0;

    // Four samples at a time: each lane's four samples are loaded as a row and turned into four
    // vectors of one sample across the lanes, and back.
    for (; i + 4 <= numSamples; i += 4)
    {
        // Both vectors advance through the same four samples before i moves on, so the processor
        // can overlap their otherwise independent chains of steps.
        for (int k = 0; k < usedVectors; ++k)
        {
            auto r0 = _mm_loadu_ps (pointers[k][0] + i);
            auto r1 = _mm_loadu_ps (pointers[k][1] + i);
            auto r2 = _mm_loadu_ps (pointers[k][2] + i);
            auto r3 = _mm_loadu_ps (pointers[k][3] + i);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);

            // After the transpose r0 holds sample i of the four lanes and r3 sample i + 3. Each
            // step uses the states left by the one before, so these calls cannot be reordered.
            r0 = highLowPassStep (v[k], r0);
            r1 = highLowPassStep (v[k], r1);
            r2 = highLowPassStep (v[k], r2);
            r3 = highLowPassStep (v[k], r3);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);

            const __m128 rows[] = { r0, r1, r2, r3 };

            // The second condition stops at the padding: with six lanes and k = 1, lanes 0 and 1
            // are stored, and 4 + 2 < 6 fails.
            for (int lane = 0; lane < 4 && k * 4 + lane < numLanes; ++lane)
                _mm_storeu_ps (pointers[k][lane] + i, rows[lane]);
        }
    }

    // Takes the zero to three samples left over: of ten samples, the loop above handles 0 to 7 and
    // this one 8 and 9.
    for (; i < numSamples; ++i)
    {
        for (int k = 0; k < usedVectors; ++k)
        {
            const auto x = _mm_setr_ps (pointers[k][0][i], pointers[k][1][i], pointers[k][2][i], pointers[k][3][i]);
            alignas (16) float y[4];
            _mm_store_ps (y, highLowPassStep (v[k], x));

            for (int lane = 0; lane < 4 && k * 4 + lane < numLanes; ++lane)
                pointers[k][lane][i] = y[lane];
        }
    }

    for (int k = 0; k < usedVectors; ++k)
    {
        alignas (16) float s[4][4];
        _mm_store_ps (s[0], v[k].a1);
        _mm_store_ps (s[1], v[k].a2);
        _mm_store_ps (s[2], v[k].b1);
        _mm_store_ps (s[3], v[k].b2);

        // Padding lanes are skipped here as well; otherwise their states would overwrite those of
        // the first lane.
        for (int lane = 0; lane < 4 && k * 4 + lane < numLanes; ++lane)
        {
            const auto& l = lanes[k * 4 + lane];
            *l.highPassState = { s[0][lane], s[1][lane] };
            *l.lowPassState = { s[2][lane], s[3][lane] };
        }
    }
}
#else
// Without SSE2 each lane runs through the whole block by itself using the scalar steps, so no
// padding is needed and any lane count works.
void HighLowPassFilter::processLanes (const Lane* lanes, int numLanes, int numSamples) noexcept
{
    for (int i = 0; i < numLanes; ++i)
    {
        const auto& l = lanes[i];
        const auto hp = *l.highPass;
        const auto lp = *l.lowPass;
        auto a = *l.highPassState, c = *l.lowPassState;

        for (int n = 0; n < numSamples; ++n)
            l.samples[n] = lowPassStep (lp, c, highPassStep (hp, a, l.samples[n]));

        *l.highPassState = a;
        *l.lowPassState = c;
    }
}

void HighLowPassFilter::processGroup (float* const* channels, int numChannels, int numSamples, State* hp, State* lp) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
        processSingle (channels[c], numSamples, hp[c], lp[c]);
}
#endif

#if ORMELT_FILTER_AVX
namespace
{
/** processLanes' vectors, eight lanes wide. */
struct WideLaneVectors
{
    __m256 hc1, ha1, hm, ha2, he, hh, hhk;
    __m256 lc1, la1, lm, la2, le, lg2h, lhalfE;
    __m256 a1, a2, b1, b2;
};

// The attribute allows AVX instructions in this function alone, so the rest of the code still runs
// on processors without them. It may be reached only after wideLanes has been found true.
__attribute__ ((target ("avx"))) inline __m256 wideHighLowPassStep (WideLaneVectors& v, __m256 x) noexcept
{
    // The same operations, in the same order, as the four-lane step.
    const auto hd = _mm256_sub_ps (x, v.a2);
    const auto hy = _mm256_sub_ps (_mm256_mul_ps (v.hh, hd), _mm256_mul_ps (v.hhk, v.a1));
    const auto nextA2 = _mm256_add_ps (_mm256_add_ps (v.a2, _mm256_mul_ps (v.hm, v.a2)), _mm256_add_ps (_mm256_mul_ps (v.ha2, x), _mm256_mul_ps (v.he, v.a1)));
    v.a1 = _mm256_add_ps (_mm256_mul_ps (v.hc1, v.a1), _mm256_mul_ps (v.ha1, hd));
    v.a2 = nextA2;

    const auto ld = _mm256_sub_ps (hy, v.b2);
    const auto ly = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (v.lg2h, ld), _mm256_mul_ps (v.lhalfE, v.b1)), v.b2);
    const auto nextB2 = _mm256_add_ps (_mm256_add_ps (v.b2, _mm256_mul_ps (v.lm, v.b2)), _mm256_add_ps (_mm256_mul_ps (v.la2, hy), _mm256_mul_ps (v.le, v.b1)));
    v.b1 = _mm256_add_ps (_mm256_mul_ps (v.lc1, v.b1), _mm256_mul_ps (v.la1, ld));
    v.b2 = nextB2;
    return ly;
}
} // namespace

// Follows the four-lane version with twice the width and needs 1 to 16 lanes. With ten, the second
// vector holds lanes 8 and 9 and six copies of lane 0.
__attribute__ ((target ("avx"))) void HighLowPassFilter::processWideLanes (const Lane* lanes, int numLanes, int numSamples) noexcept
{
    // Up to sixteen lanes in two vectors; a missing lane repeats the first and is never stored.
    constexpr int numVectors = 2;
    WideLaneVectors v[numVectors];
    float* pointers[numVectors][8];

    for (int k = 0; k < numVectors; ++k)
    {
        const Lane* l[8];

        for (int i = 0; i < 8; ++i)
        {
            const auto index = k * 8 + i;
            l[i] = index < numLanes ? &lanes[index] : &lanes[0];
            pointers[k][i] = l[i]->samples;
        }

        // Each member of the lanes' coefficients and states, gathered across the eight lanes.
        alignas (32) float values[18][8];

        for (int i = 0; i < 8; ++i)
        {
            const auto& hp = *l[i]->highPass;
            const auto& lp = *l[i]->lowPass;
            // Seven high-pass coefficients, seven low-pass coefficients and four states. The order
            // must match targets below entry by entry, or values end up in the wrong vectors.
            const float lane[18] = { hp.c1, hp.a1, hp.m, hp.a2, hp.e, hp.h, hp.hk, lp.c1, lp.a1, lp.m, lp.a2, lp.e, lp.g2h, lp.halfE, l[i]->highPassState->s1, l[i]->highPassState->s2, l[i]->lowPassState->s1, l[i]->lowPassState->s2 };

            for (int m = 0; m < 18; ++m)
                values[m][i] = lane[m];
        }

        __m256* const targets[18] = { &v[k].hc1, &v[k].ha1, &v[k].hm, &v[k].ha2, &v[k].he, &v[k].hh, &v[k].hhk, &v[k].lc1, &v[k].la1, &v[k].lm, &v[k].la2, &v[k].le, &v[k].lg2h, &v[k].lhalfE, &v[k].a1, &v[k].a2, &v[k].b1, &v[k].b2 };

        for (int m = 0; m < 18; ++m)
            *targets[m] = _mm256_load_ps (values[m]);
    }

    const auto usedVectors = numLanes > 8 ? 2 : 1;
    int i = 0;

    // Four samples at a time: each half of the lanes is turned from rows of four samples into
    // four vectors of one sample across the lanes, and back.
    for (; i + 4 <= numSamples; i += 4)
    {
        for (int k = 0; k < usedVectors; ++k)
        {
            auto* p = pointers[k];
            // The r rows are lanes 0 to 3 and the s rows lanes 4 to 7; each half gets its own
            // four-by-four transpose.
            auto r0 = _mm_loadu_ps (p[0] + i), r1 = _mm_loadu_ps (p[1] + i), r2 = _mm_loadu_ps (p[2] + i), r3 = _mm_loadu_ps (p[3] + i);
            auto s0 = _mm_loadu_ps (p[4] + i), s1 = _mm_loadu_ps (p[5] + i), s2 = _mm_loadu_ps (p[6] + i), s3 = _mm_loadu_ps (p[7] + i);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _MM_TRANSPOSE4_PS (s0, s1, s2, s3);

            // Each input joins sample i + n of lanes 0 to 3 in the lower half with that of lanes 4
            // to 7 in the upper half; the cast leaves the upper half undefined until the insert
            // fills it. A braced list is evaluated left to right, which keeps the four steps in
            // sample order.
            __m256 y[4] = { wideHighLowPassStep (v[k], _mm256_insertf128_ps (_mm256_castps128_ps256 (r0), s0, 1)),
                            wideHighLowPassStep (v[k], _mm256_insertf128_ps (_mm256_castps128_ps256 (r1), s1, 1)),
                            wideHighLowPassStep (v[k], _mm256_insertf128_ps (_mm256_castps128_ps256 (r2), s2, 1)),
                            wideHighLowPassStep (v[k], _mm256_insertf128_ps (_mm256_castps128_ps256 (r3), s3, 1)) };

            r0 = _mm256_castps256_ps128 (y[0]);
            r1 = _mm256_castps256_ps128 (y[1]);
            r2 = _mm256_castps256_ps128 (y[2]);
            r3 = _mm256_castps256_ps128 (y[3]);
            s0 = _mm256_extractf128_ps (y[0], 1);
            s1 = _mm256_extractf128_ps (y[1], 1);
            s2 = _mm256_extractf128_ps (y[2], 1);
            s3 = _mm256_extractf128_ps (y[3], 1);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _MM_TRANSPOSE4_PS (s0, s1, s2, s3);

            const __m128 rows[] = { r0, r1, r2, r3, s0, s1, s2, s3 };

            for (int lane = 0; lane < 8 && k * 8 + lane < numLanes; ++lane)
                _mm_storeu_ps (p[lane] + i, rows[lane]);
        }
    }

    for (; i < numSamples; ++i)
    {
        for (int k = 0; k < usedVectors; ++k)
        {
            auto* p = pointers[k];
            const auto x = _mm256_setr_ps (p[0][i], p[1][i], p[2][i], p[3][i], p[4][i], p[5][i], p[6][i], p[7][i]);
            alignas (32) float y[8];
            _mm256_store_ps (y, wideHighLowPassStep (v[k], x));

            for (int lane = 0; lane < 8 && k * 8 + lane < numLanes; ++lane)
                p[lane][i] = y[lane];
        }
    }

    for (int k = 0; k < usedVectors; ++k)
    {
        alignas (32) float s[4][8];
        _mm256_store_ps (s[0], v[k].a1);
        _mm256_store_ps (s[1], v[k].a2);
        _mm256_store_ps (s[2], v[k].b1);
        _mm256_store_ps (s[3], v[k].b2);

        for (int lane = 0; lane < 8 && k * 8 + lane < numLanes; ++lane)
        {
            const auto& l = lanes[k * 8 + lane];
            *l.highPassState = { s[0][lane], s[1][lane] };
            *l.lowPassState = { s[2][lane], s[3][lane] };
        }
    }

    // Clears the upper register halves so that SSE code running afterwards does not pay a
    // transition penalty.
    _mm256_zeroupper();
}
#else
// Gives the same result without AVX by passing on at most eight lanes at a time: ten lanes become
// calls of eight and two.
void HighLowPassFilter::processWideLanes (const Lane* lanes, int numLanes, int numSamples) noexcept
{
    for (int first = 0; first < numLanes; first += 8)
        processLanes (lanes + first, juce::jmin (8, numLanes - first), numSamples);
}
#endif
