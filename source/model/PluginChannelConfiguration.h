#pragma once

#include <PluginState_generated.h>
#include <juce/ChannelConfiguration.h>
#include <juce/subscribers/AsyncSubscriberList.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

/**
    The host's (plug-in), the user's preferred and the running channel configuration.

    The host sets its layout on its own thread while the editor reads on the message thread, so
    the configurations are guarded and handed out as copies; the audio thread reads the running
    channel counts from one atomic. Subscribers are called at once on the message thread, and
    through the message thread when a change comes from elsewhere, so the list itself is only
    ever touched there. A notification hands over the configuration as it is when the
    subscriber is called, so a late delivery never rolls a view back to an older value.
*/
class PluginChannelConfiguration
{
public:
    class Subscriber
    {
    public:
        virtual ~Subscriber() = default;

        virtual void onPreferredChannelConfigurationUpdated (const kdsp::ChannelConfiguration&) {}
        virtual void onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration&) {}

        void subscribe (PluginChannelConfiguration& configuration);
        PluginChannelConfiguration* getPluginChannelConfiguration() const { return configuration; }

    private:
        sbkt::Subscription subscription;
        PluginChannelConfiguration* configuration = nullptr;
    };

    bool setPluginChannelConfiguration (kdsp::ChannelConfiguration configuration);
    bool setPreferredChannelConfiguration (kdsp::ChannelConfiguration configuration);
    bool setPreferredChannelSet (const juce::AudioChannelSet& set, bool isInput);

    kdsp::ChannelConfiguration getPluginChannelConfiguration() const;
    kdsp::ChannelConfiguration getPreferredChannelConfiguration() const;
    kdsp::ChannelConfiguration getRunningChannelConfiguration() const;

    struct ChannelCounts
    {
        int input = 0;
        int output = 0;
    };

    /** The running channel counts, read together in one load: safe on the audio thread. */
    ChannelCounts getRunningChannelCounts() const noexcept;
    int getRunningInputChannelCount() const noexcept { return getRunningChannelCounts().input; }
    int getRunningOutputChannelCount() const noexcept { return getRunningChannelCounts().output; }

    juce::Array<juce::AudioChannelSet> getAvailableInputChannelSets() const;
    juce::Array<juce::AudioChannelSet> getAvailableOutputChannelSets() const;
    juce::String getChannelSetName (const juce::AudioChannelSet& set, bool isInput) const;

    void setRunningConfigurationCallback (std::function<void()> callback);

    std::unique_ptr<flat::ChannelConfigurationT> toState() const;
    void fromState (const flat::ChannelConfigurationT& state);

    static const juce::Array<juce::AudioChannelSet>& getSupportedInputChannelSets();
    static const juce::Array<juce::AudioChannelSet>& getSupportedOutputChannelSets();

    /** Where a layout comes from; the rule differs between the two in two details. */
    enum class LayoutSource
    {
        /** A bus layout a host offers: neither side may be disabled; any layout may pass through. */
        host,
        /** A configuration kept here: a side may be Auto (disabled); only surround passes through. */
        configuration
    };

    enum class LayoutCheck
    {
        supported,
        downmix,
        unsupportedInput,
        unsupportedOutput
    };

    /**
        The layout rule: no downmix, and either a supported input onto a supported output or a
        layout passed through unchanged. Gives the first reason a layout fails.
    */
    static LayoutCheck checkLayout (const kdsp::ChannelConfiguration& configuration, LayoutSource source);

    static bool isSupportedLayout (const kdsp::ChannelConfiguration& configuration, LayoutSource source)
    {
        return checkLayout (configuration, source) == LayoutCheck::supported;
    }

    /** A discrete layout with a named counterpart of the same width becomes that layout. */
    static bool upgradeDiscreteChannelSet (juce::AudioChannelSet& set);

    /**
        Parses a saved speaker-arrangement string. Only known speaker abbreviations and discrete
        channel numbers from 1 to 128 are accepted; anything else gives nullopt.
    */
    static std::optional<juce::AudioChannelSet> parseSpeakerArrangement (const juce::String& text);

private:
    /** Derives and stores the running configuration; returns it when it changed. Call locked. */
    std::optional<kdsp::ChannelConfiguration> deriveRunningConfiguration();
    void announceRunningConfiguration (const std::optional<kdsp::ChannelConfiguration>& running, bool callCallback);
    void notify (std::function<void (Subscriber&)> fn);
    void notifyPreferred();
    void notifyRunning();

    mutable std::recursive_mutex mutex;
    kdsp::ChannelConfiguration pluginConfiguration;
    kdsp::ChannelConfiguration preferredConfiguration;
    kdsp::ChannelConfiguration runningConfiguration;
    std::function<void()> runningConfigurationCallback;
    kdsp::AsyncSubscriberList<Subscriber> subscribers;

    // Input count in the high half, output count in the low half: never seen half-updated.
    std::atomic<std::uint64_t> runningChannelCounts { 0 };
};
