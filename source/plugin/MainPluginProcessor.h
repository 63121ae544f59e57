#pragma once

#include "MainParameter.h"
#include "PendingStateRestore.h"
#include "PluginChannelConfiguration.h"
#include "PluginContext.h"
#include "ViewSettings.h"

#include <dsp/BlockDelayLine.h>
#include <dsp/DelayLineList.h>
#include <dsp/LevelMeter.h>
#include <juce/StartupOptions.h>
#include <juce/subscribers/MessageThreadExecutor.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/** The plug-in's audio processor: buses, the audio path, and the models the editor shares. */
class alignas (64) MainPluginProcessor : public juce::AudioProcessor,
                                         public PluginContext,
                                         private juce::AsyncUpdater,
                                         private juce::Timer,
                                         private PluginContext::Subscriber
{
public:
    MainPluginProcessor();
    ~MainPluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Ormelt Delay"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 10.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    DelayLineList& getDelayLineList() override { return delayLineList; }
    const juce::Array<juce::AudioProcessorParameter*>& getParameters() const override { return juce::AudioProcessor::getParameters(); }
    ViewSettings& getViewSettings() override { return viewSettings; }
    /** Message thread. Created on the first call: a command manager registers with juce::Desktop,
        which on Linux starts the windowing layer (and forks a helper program) in whatever
        process loads the plug-in, scanners and renderers without an editor included. */
    juce::ApplicationCommandManager& getCommandManager() override;
    void scheduleEditorSizeUpdate() override;
    void scheduleEditorSizeLimitsUpdate() override;
    LevelMeter& getLevelMeter() override { return levelMeter; }
    StartupOptions& getStartupOptions() override { return startupOptions; }
    PluginChannelConfiguration& getPluginChannelConfiguration() override { return channelConfiguration; }

    /** Calls fn for every TypedParameter of the parameter list, in list order. */
    void forEachTypedParameter (const std::function<void (TypedParameter&)>& fn);

    /** The host-type part of the layout rule, behind a seam for tests. */
    struct HostInfo
    {
        bool isAppleValidatorOrLogic = false;
        juce::String hostPath;
    };

    static bool isLayoutSupported (const BusesLayout& layouts, const HostInfo& host);

    /** The latency the dry path is delayed by: the taps' latency, which the host hears of from
        the message thread (getLatencySamples). */
    int getReportedLatencySamples() const noexcept { return latencySamples.load(); }

    /** The tempo and time signature the last block ran with. */
    double getLastBlockBpm() const noexcept { return lastBlockBpm.load(); }
    juce::AudioPlayHead::TimeSignature getLastBlockTimeSignature() const noexcept { return lastBlockTimeSignature.load(); }

    void resetToDefaultState();
    void updateLatency (int samples);

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void onBpmUpdated (double bpm, bool isHostBpm) override;
    void onHostSyncEnabledUpdated (bool enabled) override;

    //==============================================================================
    // Saved state (MainPluginProcessorState.cpp)
    enum class TapRestore
    {
        fromState,
        defaults
    };

    static constexpr std::array<double, 4> defaultTapPositions { 0.25, 0.5, 0.75, 1.0 };

    bool restoreState (const void* data, int sizeInBytes, bool defer, PendingStateRestore::Values& deferred);
    void fallBackToDefaultState (bool defer, PendingStateRestore::Values& deferred);
    bool shouldDeferRestore() const;
    void applyUserSettings (const flat::UserSettingsT& settings, bool defer, PendingStateRestore::Values& deferred);
    void postRestore (const PendingStateRestore::Values& values, TapRestore taps);
    void applyPostedRestore (const PendingStateRestore::Values& values, TapRestore taps);
    void resetTapsToDefault();
    void resetParametersToDefault();

    //==============================================================================
    void rePrepare();
    void prepareLocked (double sampleRate, int maximumExpectedSamplesPerBlock);
    bool blockFits (const juce::AudioBuffer<float>& buffer, int in, int out) const;
    void readPlayHead (double& bpm, juce::AudioPlayHead::TimeSignature& timeSignature);
    void delayDryPathInPlace (juce::AudioBuffer<float>& buffer, int numChannels);
    void followParameterChanges();

    StartupOptions startupOptions;
    DelayLineList delayLineList;
    ViewSettings viewSettings;
    std::atomic<bool> needsDefaultState { true };
    std::atomic<float> dryWetProportion { 0.0f };
    BlockDelayLine dryDelay;
    juce::dsp::DryWetMixer<float> dryWetMixer { 0 };
    MainParameter* dryWetParameter = nullptr;
    std::atomic<double> audioHostBpm { 0.0 };
    std::atomic<double> audioManualBpm { 120.0 };
    std::atomic<bool> audioHostSyncEnabled { false };
    std::atomic<juce::AudioPlayHead::TimeSignature> audioTimeSignature { juce::AudioPlayHead::TimeSignature {} };
    LevelMeter levelMeter;
    kdsp::MessageThreadExecutor executor;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::mutex processMutex;
    PluginChannelConfiguration channelConfiguration;
    std::atomic<bool> prepared { false };
    bool hostHasPrepared = false;
    juce::dsp::ProcessSpec processSpec { 0.0, 0, 0 };
    int preparedInputChannels = 0;
    int preparedOutputChannels = 0;
    juce::AudioBuffer<float> dryBuffer;
    std::atomic<int> latencySamples { 0 };
    std::atomic<bool> blockSizeErrorLogged { false };
    bool bypassActive = false;
    std::atomic<double> lastBlockBpm { 0.0 };
    std::atomic<juce::AudioPlayHead::TimeSignature> lastBlockTimeSignature { juce::AudioPlayHead::TimeSignature {} };

    // The global parameters as the audio thread last applied them, so that automation reaches
    // the taps and the mixer at the next block whatever the message thread is doing.
    struct AppliedParameter
    {
        TypedParameter* parameter = nullptr;
        float value = 0.0f;
    };

    std::array<AppliedParameter, 14> appliedParameters {};
    int numAppliedParameters = 0;

    // Saved state
    PendingStateRestore pendingRestore;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainPluginProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPluginProcessor)
};
