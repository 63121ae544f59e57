#pragma once

#include <juce/dsp/RampedPanner.h>

#include <array>

namespace kdsp
{
/**
    One panner with a stored pan value that is applied on the next process call.

    Depending on the channel counts it copies (1 => 1), pans or balances (1 or 2 => 2), or
    spreads a mono source over three channels [A, B, M]: pan -1 is A only, 0 is M only,
    +1 is B only, and the halfway points keep M at full level. Any other combination
    writes nothing.

    process is applyPan followed by render. Between the two, a stage whose gains hold still
    over the coming block can give them instead of rendering (see isSteadyFor).
*/
struct PanStage
{
    float pan = 0.0f;
    RampedPanner panner;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void setRule (juce::dsp::PannerRule rule);

    void process (const juce::dsp::AudioBlock<const float>& source,
                  const juce::dsp::AudioBlock<float>& destination);

    /** The settings part of process, for a block between these channel counts. */
    void applyPan (size_t numSource, size_t numDestination);

    /** The rest of process, after applyPan with the same channel counts. */
    void render (const juce::dsp::AudioBlock<const float>& source,
                 const juce::dsp::AudioBlock<float>& destination);

    /** After applyPan: true when the stage's gains do not change over the next numSamples. */
    bool isSteadyFor (int numSamples) const noexcept;

    /** While steady: the gain onto each destination channel (0, 1, or [A, B, M]). A stereo
        source feeds destination 0 from its channel 0 and destination 1 from its channel 1. */
    std::array<float, 3> getSteadyGains() const noexcept;

    /** While steady: moves the stage on as render would. */
    void skipSteady (int numSamples) noexcept;

    /** After applyPan: true when the gains stay as they are for as long as the pan does. */
    bool isSettled() const noexcept { return ! rendersThroughPanner() || panner.isSettled(); }

private:
    enum class Mode
    {
        none,
        copy,
        twoWay,
        threeWayMiddle,
        threeWayLow,
        threeWayHigh
    };

    Mode mode = Mode::none;

    void renderThreeWay (const juce::dsp::AudioBlock<const float>& source,
                         const juce::dsp::AudioBlock<float>& destination);
    void renderPair (const juce::dsp::AudioBlock<const float>& source,
                     const juce::dsp::AudioBlock<float>& destination);
    bool rendersThroughPanner() const noexcept;
};
} // namespace kdsp
