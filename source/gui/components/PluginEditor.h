#pragma once

#include "RootView.h"

#include <juce/subscribers/MessageThreadExecutor.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <model/PluginChannelConfiguration.h>

class PluginContext;

/**
    The editor window. Its size and its limits follow what the views ask for; a view without an
    answer gets the fallback numbers below. Size changes are posted to the editor's own executor
    and applied later on the message thread, after every other subscriber of the change.

    It is made by the processor's createEditor, for the processor and its context (the same
    object), and knows the processor only as a juce::AudioProcessor: the editor's code stays
    below the processor's.
*/
class PluginEditor : public juce::AudioProcessorEditor
    , private PluginChannelConfiguration::Subscriber
{
public:
    PluginEditor (juce::AudioProcessor& processor, PluginContext& context);
    ~PluginEditor() override;

    /** Applies the requested size (and the limits); callable from any thread. */
    void scheduleSizeUpdate();

    /** Renews the limits and keeps the current size within them; callable from any thread. */
    void scheduleSizeLimitsUpdate();

    void resized() override;

    RootView& getRootView() noexcept { return rootView; }

    struct SizeLimits
    {
        int minimumWidth = 0;
        int minimumHeight = 0;
        int maximumWidth = 0;
        int maximumHeight = 0;
    };

    /** The limits a view's answers give, with the fallbacks; a maximum is never below its minimum. */
    static SizeLimits getSizeLimits (const RequestedSizeProvider& view);

    /** The size a view asks for, with the fallbacks. */
    static juce::Point<int> getRequestedSize (const RequestedSizeProvider& view);

    static constexpr int defaultWidth = 900;
    static constexpr int defaultHeight = 550;
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 249;
    static constexpr int maximumWidth = 10000;
    static constexpr int maximumHeight = 1000;

private:
    void onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration&) override;
    void applySizeLimits();
    void applySize();

    PluginContext& context;
    RootView rootView;
    kdsp::MessageThreadExecutor executor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
