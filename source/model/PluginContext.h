#pragma once

#include "ViewSettings.h"

#include <PluginState_generated.h>
#include <juce/subscribers/AsyncSubscriberList.h>
#include <juce/subscribers/CallbackStrategy.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <mutex>

class DelayLineList;
class LevelMeter;
class StartupOptions;
class PluginChannelConfiguration;

namespace juce
{
class ApplicationCommandManager;
class AudioProcessorParameter;
} // namespace juce

/**
    The model seen by everything but the audio callback: access to the model objects, and the
    tempo, time signature, host sync, tooltips, timeline and grid settings the views share.

    The settings may be written on the host's thread (a state restore) while the message thread
    reads them, so they are guarded by a mutex and read as copies. A change is posted to the
    subscribers before the lock is released, so the deliveries follow the order of the stores.
    The mutex is recursive because edit functions run under it and may read the context.
*/
class PluginContext
{
public:
    class Subscriber
    {
    public:
        virtual ~Subscriber();

        virtual void onBpmUpdated (double bpm, bool isHostBpm) {}
        virtual void onTimeSignatureUpdated (const juce::AudioPlayHead::TimeSignature&) {}
        virtual void onGridSettingsUpdated (const flat::GridSettingsT&) {}
        virtual void onTimelineSettingsUpdated (const flat::TimelineSettingsT&) {}
        virtual void onHostSyncEnabledUpdated (bool) {}
        virtual void onTooltipsEnabledUpdated (bool) {}

        void subscribe (PluginContext& context);
        PluginContext* getPluginContext() const;
        bool updateTimelineSettings (const std::function<void (flat::TimelineSettingsT&)>& edit);

    private:
        sbkt::Subscription subscription;
        juce::WeakReference<PluginContext> context;
    };

    PluginContext();
    virtual ~PluginContext();

    virtual DelayLineList& getDelayLineList() = 0;
    virtual const juce::Array<juce::AudioProcessorParameter*>& getParameters() const = 0;
    virtual ViewSettings& getViewSettings() = 0;
    virtual juce::ApplicationCommandManager& getCommandManager() = 0;
    virtual void scheduleEditorSizeUpdate() {}
    virtual void scheduleEditorSizeLimitsUpdate() {}
    virtual LevelMeter& getLevelMeter() = 0;
    virtual StartupOptions& getStartupOptions() = 0;
    virtual PluginChannelConfiguration& getPluginChannelConfiguration() = 0;

    void setBpm (double bpm, bool isHostBpm, Subscriber* except = nullptr);
    void setHostSyncEnabled (bool enabled, Subscriber* except = nullptr);
    void setTooltipsEnabled (bool enabled);
    /** Stores the signature, or 4/4 in place of one without a meaning (see usableTimeSignature). */
    void setTimeSignature (juce::AudioPlayHead::TimeSignature signature);
    void setTimelineSettings (const flat::TimelineSettingsT& settings);
    void updateTimelineSettings (const std::function<void (flat::TimelineSettingsT&)>& edit, kdsp::CallbackStrategy strategy);
    void updateGridSettings (const std::function<void (flat::GridSettingsT&)>& edit);
    void increaseDivision();
    void decreaseDivision();

    bool isHostSyncEnabled() const;
    double getManualBpm() const;
    double getHostBpm() const;
    bool isTooltipsEnabled() const;
    juce::AudioPlayHead::TimeSignature getTimeSignature() const;
    flat::TimelineSettingsT getTimelineSettings() const;
    flat::GridSettingsT getGridSettings() const;

    /** The divisions the grid steps through. */
    static constexpr std::array<int, 7> divisionSteps { 1, 2, 4, 8, 16, 32, 64 };

    static void applyTimelineLimits (flat::TimelineSettingsT& settings);

private:
    void replayTo (Subscriber& subscriber) const;

    kdsp::AsyncSubscriberList<Subscriber> subscribers;

    mutable std::recursive_mutex settingsMutex;
    double hostBpm = 0.0;
    double manualBpm = 120.0;
    bool hostSyncEnabled = true;
    bool tooltipsEnabled = false;
    flat::GridSettingsT gridSettings;
    juce::AudioPlayHead::TimeSignature timeSignature;
    flat::TimelineSettingsT timelineSettings;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginContext)
};
