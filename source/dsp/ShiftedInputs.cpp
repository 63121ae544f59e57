#include "ShiftedInputs.h"

#include <algorithm>

void ShiftedInputs::prepare (const juce::dsp::ProcessSpec& spec, int numInputs, int maximumDelayInSamples, int blockLength)
{
    for (auto& input : inputs)
        input->prepare (spec, numInputs, maximumDelayInSamples, blockLength);
}

void ShiftedInputs::clear() noexcept
{
    inputs.clear();
}

void ShiftedInputs::add (std::unique_ptr<ShiftedInput> input)
{
    if (input != nullptr)
        inputs.push_back (std::move (input));
}

std::unique_ptr<ShiftedInput> ShiftedInputs::make (const juce::dsp::ProcessSpec& spec, int numInputs, int maximumDelayInSamples, int blockLength)
{
    auto input = std::make_unique<ShiftedInput>();
    input->prepare (spec, numInputs, maximumDelayInSamples, blockLength);
    return input;
}

ShiftedInput* ShiftedInputs::acquire (float factor) noexcept
{
    for (auto& input : inputs)
        if (input->isRunning() && input->getFactor() == factor)
            return input.get();

    const auto askedBeforeToo = std::find (askedBefore.begin(), askedBefore.begin() + numAskedBefore, factor) != askedBefore.begin() + numAskedBefore;

    if (std::find (askedNow.begin(), askedNow.begin() + numAskedNow, factor) == askedNow.begin() + numAskedNow && numAskedNow < maximumAsked)
        askedNow[static_cast<size_t> (numAskedNow++)] = factor;

    if (! askedBeforeToo)
        return nullptr;

    for (auto& input : inputs)
    {
        if (! input->isRunning() && input->isPrepared())
        {
            input->start (factor);
            return input.get();
        }
    }

    return nullptr;
}

void ShiftedInputs::process (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    for (auto& shifted : inputs)
        shifted->process (input);
}

void ShiftedInputs::stopUnwanted() noexcept
{
    for (auto& input : inputs)
    {
        if (! input->wanted)
            input->stop();

        input->wanted = false;
    }

    endBlock();
}

void ShiftedInputs::stopAll() noexcept
{
    for (auto& input : inputs)
    {
        input->stop();
        input->wanted = false;
    }

    endBlock();
}

void ShiftedInputs::endBlock() noexcept
{
    askedBefore = askedNow;
    numAskedBefore = numAskedNow;
    numAskedNow = 0;
}
