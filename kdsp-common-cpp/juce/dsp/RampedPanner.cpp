#include <juce/dsp/RampedPanner.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace kdsp
{
namespace
{
constexpr double rampSeconds = 0.05;

struct Gains
{
    float left, right;
};

Gains gainsFor (juce::dsp::PannerRule rule, float pan)
{
    if (rule == juce::dsp::PannerRule::balanced)
    {
        // Each side at full level up to the centre, then down to silence at the far side.
        const auto position = 0.5f * (pan + 1.0f);
        return { juce::jmin (0.5f, 1.0f - position) * 2.0f, juce::jmin (0.5f, position) * 2.0f };
    }

    // The other laws exactly as JUCE's panner has them: its output for a unit input once it
    // has reached its target.
    juce::dsp::Panner<float> probe;
    probe.setRule (rule);
    probe.setPan (pan);
    probe.reset();

    float left = 1.0f, right = 1.0f;
    float* channels[] = { &left, &right };
    juce::dsp::AudioBlock<float> block (channels, 2, 1);
    probe.process (juce::dsp::ProcessContextReplacing<float> (block));
    return { left, right };
}
} // namespace

bool RampedPanner::Ramp::isSteadyFor (int numSamples) const noexcept
{
    if (! isSmoothing())
        return true;

    // The next value tells the step: a step too small to move the gain leaves it where it is
    // until the ramp's last sample, which lands on the target.
    auto next = *this;
    const auto moved = next.getNextValue() != getCurrentValue();

    if (moved)
        return false;

    return numSamples < countdown || getCurrentValue() == getTargetValue();
}

void RampedPanner::Ramp::skipSteady (int numSamples) noexcept
{
    if (! isSmoothing())
        return;

    if (numSamples >= countdown)
        setCurrentAndTargetValue (getTargetValue());
    else
        countdown -= numSamples;
}

RampedPanner::RampedPanner()
{
    update();
    reset();
}

void RampedPanner::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    reset();
}

void RampedPanner::reset()
{
    leftGain.reset (sampleRate, rampSeconds);
    rightGain.reset (sampleRate, rampSeconds);
}

void RampedPanner::setRule (juce::dsp::PannerRule newRule)
{
    rule = newRule;
    update();
}

void RampedPanner::setPan (float newPan)
{
    const auto limited = juce::jlimit (-1.0f, 1.0f, newPan);

    // Set for every block: the same pan gives the same targets, which the ramps would ignore
    // (a NaN target is never the same, so it still restarts them).
    if (! std::isnan (limited) && std::bit_cast<std::uint32_t> (limited) == std::bit_cast<std::uint32_t> (pan))
        return;

    pan = limited;
    update();
}

void RampedPanner::update()
{
    const auto gains = gainsFor (rule, pan);
    leftGain.setTargetValue (gains.left);
    rightGain.setTargetValue (gains.right);
}

bool RampedPanner::isSteadyFor (int numSamples) const noexcept
{
    return leftGain.isSteadyFor (numSamples) && rightGain.isSteadyFor (numSamples);
}

void RampedPanner::skipSteady (int numSamples) noexcept
{
    leftGain.skipSteady (numSamples);
    rightGain.skipSteady (numSamples);
}
} // namespace kdsp
