#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    A high-pass followed by a low-pass, each a topology-preserving-transform state-variable filter
    with resonance 1/sqrt(2): the response of juce::dsp::StateVariableTPTFilter in those modes.

    Both filters run in one pass over a block, up to four channels at a time in the lanes of one
    vector, with the state update arranged so that each state depends on its previous value
    through a short chain of operations: the channels and the two filters then advance together
    instead of waiting on each other sample by sample.

    prepare allocates; the rest runs on the audio thread and does not.
*/
class HighLowPassFilter
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Cut-offs in Hz, each below half the sample rate. */
    void setCutoffFrequencies (float highPassHz, float lowPassHz) noexcept;

    /** Filters the block in place. */
    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    /** One filter's share of processTogether: its block, filtered in place. */
    struct Job
    {
        HighLowPassFilter* filter;
        juce::dsp::AudioBlock<float> block;
    };

    /** What process does to each job's block, for several filters at once (the blocks all of
        one length): the channels of all of them run side by side in the lanes of two vectors,
        so the filters of several taps advance together where one tap's channels alone leave
        lanes empty and wait on each sample's result. */
    static void processTogether (const Job* jobs, int numJobs) noexcept;

    void reset() noexcept;

private:
    /** The filter's step written as s1' = c1 s1 + a1 (x - s2) and
        s2' = (s2 + m s2) + (a2 x + e s1), with the outputs high-pass y = h (x - s2) - hk s1 and
        low-pass y = g^2 h (x - s2) + e/2 s1 + s2. The small terms stay separate from s2 so that
        low cut-offs keep their precision, and each state reaches its next value through three
        operations. */
    struct Coefficients
    {
        float c1 = 0.0f, a1 = 0.0f;
        float m = 0.0f, a2 = 0.0f, e = 0.0f;
        float h = 0.0f, hk = 0.0f;
        float g2h = 0.0f, halfE = 0.0f;

        void set (double sampleRate, float cutoffHz) noexcept;
    };

    struct State
    {
        float s1 = 0.0f;
        float s2 = 0.0f;
    };

    static float highPassStep (const Coefficients& c, State& s, float x) noexcept;
    static float lowPassStep (const Coefficients& c, State& s, float x) noexcept;
    void processSingle (float* samples, int numSamples, State& hp, State& lp) const noexcept;
    void processGroup (float* const* channels, int numChannels, int numSamples, State* hp, State* lp) const noexcept;
    template <int numChannels>
    void processLanes (float* const* channels, int numSamples, State* hp, State* lp) const noexcept;

    struct Lane
    {
        const Coefficients* highPass;
        const Coefficients* lowPass;
        State* highPassState;
        State* lowPassState;
        float* samples;
    };

    static void processLanes (const Lane* lanes, int numLanes, int numSamples) noexcept;
    /** Up to sixteen lanes in two vectors of eight, where the processor has them. */
    static void processWideLanes (const Lane* lanes, int numLanes, int numSamples) noexcept;
    static void processSomeLanes (const Lane* lanes, int numLanes, int numSamples) noexcept;
    static int getMaximumLanes() noexcept;
    void snapStatesToZero() noexcept;

    double sampleRate = 44100.0;
    float highPassHz = -1.0f;
    float lowPassHz = -1.0f;
    Coefficients highPass, lowPass;
    std::vector<State> highPassStates, lowPassStates;
};
