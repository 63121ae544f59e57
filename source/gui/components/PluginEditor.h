#pragma once

#include <plugin/PluginChannelConfiguration.h>
#include <juce/subscribers/MessageThreadExecutor.h>
#include <juce_audio_processors/juce_audio_processors.h>

class MainPluginProcessor;

/** The editor window. Size changes are posted and applied later on the message thread. */
class PluginEditor : public juce::AudioProcessorEditor, private PluginChannelConfiguration::Subscriber
{
public:
    explicit PluginEditor (MainPluginProcessor& processor);
    ~PluginEditor() override;

    void scheduleSizeUpdate();
    void scheduleSizeLimitsUpdate();

    void paint (juce::Graphics& g) override;
    void resized() override;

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

    kdsp::MessageThreadExecutor executor;
};
