#pragma once

#include <JuceHeader.h>

#include <PluginState_generated.h>
#include <juce/ChannelConfiguration.h>

#include <functional>
#include <mutex>

class PluginContext;
class MainParameter;

/** The set of taps. */
class DelayLineList
{
public:
    explicit DelayLineList (PluginContext& context);

    void setLatencyCallback (std::function<void (int)> callback);

    void addDelayLineAtPosition (double bars);
    void removeAllDelayLines();

    void notifyUpdatedMainParameter (const MainParameter& parameter);

    std::unique_ptr<flat::DelayLineListT> toFlat();
    bool fromFlat (const flat::DelayLineListT* list);

    void prepare (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& configuration);
    void process (juce::dsp::AudioBlock<float>& block, double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature);
    void reset();

private:
    PluginContext& context;
    std::recursive_mutex mutex;
    std::function<void (int)> latencyCallback;
    flat::DelayLineListT taps;
};
