#pragma once

#include "PendingStateRestore.h"
#include "PreparedAudioPath.h"

#include <dsp/BlockDelayLine.h>
#include <dsp/DelayLineList.h>
#include <dsp/SlicedTask.h>
#include <dsp/meter/LevelMeter.h>
#include <juce/StartupOptions.h>
#include <juce/subscribers/MessageThreadExecutor.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <model/MainParameter.h>
#include <model/PluginChannelConfiguration.h>
#include <model/PluginContext.h>
#include <model/ViewSettings.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/** The plug-in's audio processor: buses, the audio path, and the models the editor shares. */
class alignas (64) MainPluginProcessor : public juce::AudioProcessor
    , public PluginContext
    , private juce::AsyncUpdater
    , private juce::Timer
    , private PluginContext::Subscriber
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

    /** The latency the dry path was delayed by in the last block: the taps' latency as they
        rendered it. The host hears of the taps' latency from the message thread
        (getLatencySamples). */
    int getReportedLatencySamples() const noexcept { return latencySamples.load(); }

    /** The tempo and time signature the last block ran with. */
    double getLastBlockBpm() const noexcept { return lastBlockBpm.load(); }
    juce::AudioPlayHead::TimeSignature getLastBlockTimeSignature() const noexcept { return lastBlockTimeSignature.load(); }

    void resetToDefaultState();

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void onBpmUpdated (double bpm, bool isHostBpm) override;
    void onHostSyncEnabledUpdated (bool enabled) override;
    /** Message thread: tells the host the taps' latency as it is now. */
    void reportLatency();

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
    void applyPostedRestore (const PendingStateRestore::Values& values, TapRestore taps, PendingStateRestore::Ticket ticket);
    void resetTapsToDefault();
    void resetParametersToDefault();

    //==============================================================================
    void rePrepare();
    /** What a prepare for the requested rate and block size and the running configuration is to
        make, in the order of prepares. */
    std::unique_ptr<PreparedAudioPath> planPrepare();
    /** Makes it all on this thread, installs it and prepares the taps that missed it. */
    void prepareNow (std::unique_ptr<PreparedAudioPath> path);
    /** Swaps it in under the processor mutex, as DelayLineList::install. */
    DelayLineList::Installed install (PreparedAudioPath& path);
    void afterInstall();
    bool blockFits (const juce::AudioBuffer<float>& buffer, int in, int out) const;
    void readPlayHead (double& bpm, juce::AudioPlayHead::TimeSignature& timeSignature);
    void delayDryPathInPlace (juce::AudioBuffer<float>& buffer, int numChannels);
    void followParameterChanges();

    // Beside each member: the thread or lock that owns it. "Mutex" is processMutex, the processor
    // mutex that processBlock and processBlockBypassed try for every block and every prepare
    // holds while it swaps in what it has made.
    StartupOptions startupOptions; // read-only after construction
    DelayLineList delayLineList; // its own recursive mutex; edits on the message thread
    ViewSettings viewSettings; // message thread
    std::atomic<bool> needsDefaultState { true }; // cleared by setStateInformation (host thread), taken on the message thread
    std::atomic<float> dryWetProportion { 0.0f }; // written by the dry/wet callback (message thread) and under the mutex when the parameter moves
    std::unique_ptr<BlockDelayLine> dryDelay = std::make_unique<BlockDelayLine>(); // mutex; made by each prepare
    std::unique_ptr<juce::dsp::DryWetMixer<float>> dryWetMixer = std::make_unique<juce::dsp::DryWetMixer<float>> (0); // mutex; made by each prepare
    MainParameter* dryWetParameter = nullptr; // set by the constructor, then read-only
    std::atomic<double> audioHostBpm { 0.0 }; // written by the audio thread, read by the tempo timer
    std::atomic<double> audioManualBpm { 120.0 }; // written by the message thread and restores, read by the audio thread
    std::atomic<bool> audioHostSyncEnabled { false }; // written by the message thread and restores, read by the audio thread
    std::atomic<juce::AudioPlayHead::TimeSignature> audioTimeSignature { juce::AudioPlayHead::TimeSignature {} }; // audio thread to tempo timer
    LevelMeter levelMeter; // measured and prepared under the mutex; drained on the message thread
    kdsp::MessageThreadExecutor executor; // posted to from any thread; runs on the message thread
    std::unique_ptr<juce::ApplicationCommandManager> commandManager; // message thread, made on first use
    std::mutex processMutex; // the processor mutex, taken before the tap list's
    PluginChannelConfiguration channelConfiguration; // its own mutex; running channel counts in one atomic
    std::atomic<bool> prepared { false }; // written under the mutex
    // What prepares are to prepare for: the host's last rate and block size. Taken with the
    // running configuration when a prepare is planned, under its own mutex, so that plans come in
    // the order of the requests (the audio thread never takes it).
    std::mutex prepareStateMutex;
    bool hostHasPrepared = false; // prepareStateMutex
    juce::dsp::ProcessSpec requestedSpec { 0.0, 0, 0 }; // prepareStateMutex
    juce::dsp::ProcessSpec processSpec { 0.0, 0, 0 }; // mutex: what is installed
    int preparedInputChannels = 0; // mutex
    int preparedOutputChannels = 0; // mutex
    juce::AudioBuffer<float> dryBuffer; // mutex
    std::atomic<int> latencySamples { 0 }; // the audio thread's alone: the taps' latency as they render each block
    std::atomic<bool> blockSizeErrorLogged { false }; // mutex
    bool bypassActive = false; // mutex
    std::atomic<double> lastBlockBpm { 0.0 }; // written by the audio thread, read anywhere
    std::atomic<juce::AudioPlayHead::TimeSignature> lastBlockTimeSignature { juce::AudioPlayHead::TimeSignature {} }; // as lastBlockBpm

    // The global parameters as the audio thread last applied them, so that automation reaches
    // the taps and the mixer at the next block whatever the message thread is doing.
    struct AppliedParameter
    {
        TypedParameter* parameter = nullptr;
        float value = 0.0f;
        std::uint32_t changeCount = 0;
    };

    std::array<AppliedParameter, 14> appliedParameters {}; // filled by the constructor, then mutex
    int numAppliedParameters = 0; // set by the constructor, then read-only

    // Saved state: its own mutex; restores add on any thread, the message thread applies them.
    PendingStateRestore pendingRestore;

    // Message thread: a re-prepare the editor caused, made over the message loop. Last, so that
    // it stops first.
    SlicedTask rePrepareTask;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainPluginProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPluginProcessor)
};
