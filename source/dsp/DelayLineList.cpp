#include "DelayLineList.h"

DelayLineList::DelayLineList (PluginContext& contextIn) : context (contextIn) {}

void DelayLineList::setLatencyCallback (std::function<void (int)> callback)
{
    latencyCallback = std::move (callback);
}

void DelayLineList::addDelayLineAtPosition (double bars)
{
    std::lock_guard lock (mutex);
    auto line = std::make_unique<flat::DelayLineT>();
    line->position = bars;
    taps.delayLines.push_back (std::move (line));
}

void DelayLineList::removeAllDelayLines()
{
    std::lock_guard lock (mutex);
    taps.delayLines.clear();
}

std::unique_ptr<flat::DelayLineListT> DelayLineList::toFlat()
{
    std::lock_guard lock (mutex);
    return std::make_unique<flat::DelayLineListT> (taps);
}

bool DelayLineList::fromFlat (const flat::DelayLineListT* list)
{
    if (list == nullptr)
        return false;

    std::lock_guard lock (mutex);
    taps = *list;
    return true;
}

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
