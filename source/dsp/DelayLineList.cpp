#include "DelayLineList.h"

DelayLineList::DelayLineList (PluginContext& contextIn) : context (contextIn) {}

void DelayLineList::setLatencyCallback (std::function<void (int)> callback)
{
    latencyCallback = std::move (callback);
}

void DelayLineList::addDelayLineAtPosition (double) {}

void DelayLineList::removeAllDelayLines() {}

void DelayLineList::notifyUpdatedMainParameter (const MainParameter&) {}

void DelayLineList::prepare (const juce::dsp::ProcessSpec&, const kdsp::ChannelConfiguration&) {}

void DelayLineList::process (juce::dsp::AudioBlock<float>& block, double, const juce::AudioPlayHead::TimeSignature&)
{
    std::lock_guard lock (mutex);
    block.clear();
}

void DelayLineList::reset()
{
    std::lock_guard lock (mutex);
}
