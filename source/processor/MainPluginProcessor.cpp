#include "MainPluginProcessor.h"
#include "GlobalParameters.h"
#include "PluginStartupOptions.h"

#include <gui/components/PluginEditor.h>
#include <juce/logging/Log.h>
#include <juce/plugins/PluginInstance.h>
#include <model/TimeSignature.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
using TS = juce::AudioPlayHead::TimeSignature;

bool allFinite (const float* data, int numSamples)
{
    // On the bits, without a branch per sample, so that the compiler checks a vector at a time:
    // a float is infinite or NaN exactly when its exponent bits are all set.
    constexpr std::uint32_t exponent = 0x7f800000u;
    std::uint32_t nonFinite = 0;

    for (int i = 0; i < numSamples; ++i)
        nonFinite |= static_cast<std::uint32_t> ((std::bit_cast<std::uint32_t> (data[i]) & exponent) == exponent);

    return nonFinite == 0;
}

void replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        if (allFinite (data, numSamples))
            continue;

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}
} // namespace

MainPluginProcessor::MainPluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      startupOptions (getStartupOptionsFile()),
      delayLineList (*this)
{
    declareStartupOptions (startupOptions);

    kdsp::PluginInstance::registerPluginInstance();

    channelConfiguration.setRunningConfigurationCallback ([this] { rePrepare(); });

    auto parameters = createGlobalParameters ([this] (const MainParameter& p) { delayLineList.notifyUpdatedMainParameter (p); },
                                              [this] (const MainParameter& p) { dryWetProportion = p.getValue(); });

    for (auto& parameter : parameters)
    {
        if (parameter->getType() == flat::ParameterType::DryWet)
            dryWetParameter = parameter.get();

        addParameter (parameter.release());
    }

    // Each value as the construction callbacks will deliver it: only later changes are news.
    forEachTypedParameter ([this] (TypedParameter& p) {
        if (numAppliedParameters < static_cast<int> (appliedParameters.size()))
            appliedParameters[static_cast<size_t> (numAppliedParameters++)] = { &p, p.getValue(), p.getChangeCount() };
    });

    triggerAsyncUpdate();

    // The host hears the latency as it is when the message thread gets there, not as it was when
    // the list computed it: a report computed before a newer one never overwrites it.
    delayLineList.setLatencyCallback ([weak = juce::WeakReference<MainPluginProcessor> (this)] (int) {
        juce::MessageManager::callAsync ([weak] {
            if (auto* p = weak.get())
                p->reportLatency();
        });
    });

    PluginContext::Subscriber::subscribe (*this);
}

MainPluginProcessor::~MainPluginProcessor()
{
    rePrepareTask.cancel();
    kdsp::PluginInstance::unregisterPluginInstance();
    masterReference.clear();

    // The parameters belong to the AudioProcessor base and outlive our members: make sure a
    // late delivery cannot reach the destroyed tap list.
    for (auto* p : juce::AudioProcessor::getParameters())
        if (auto* main = dynamic_cast<MainParameter*> (p))
            main->detachCallback();

    stopTimer();
    cancelPendingUpdate();
    channelConfiguration.setRunningConfigurationCallback (nullptr);
}

//==============================================================================
void MainPluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        std::lock_guard lock (prepareStateMutex);
        requestedSpec = { sampleRate, static_cast<juce::uint32> (juce::jmax (0, maximumExpectedSamplesPerBlock)), 0 };
        hostHasPrepared = true;
    }

    const auto layout = getBusesLayout();

    if (layout.inputBuses.size() != 1 || layout.outputBuses.size() != 1)
    {
        {
            std::lock_guard lock (processMutex);
            prepared = false;
        }

        KDSP_LOG_ERROR ("Unexpected number of input or output buses");
        return;
    }

    channelConfiguration.setPluginChannelConfiguration ({ layout.inputBuses[0], layout.outputBuses[0] });

    // The host waits for its prepare: all of it on the host's thread, whichever that is. The
    // audio thread waits for none of it: everything is made before the processor mutex is taken
    // to swap it in (hosts do not process during a prepare, but some do anyway).
    prepareNow (planPrepare());

    // Taps a restore is still bringing in count as well: a host may render offline right after
    // it loaded a project, and what it renders must not depend on when the loop ran.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        delayLineList.finishPreparations();

    startTimer (250);
}

std::unique_ptr<PreparedAudioPath> MainPluginProcessor::planPrepare()
{
    std::lock_guard lock (prepareStateMutex);

    auto spec = requestedSpec;
    const auto running = channelConfiguration.getRunningChannelConfiguration();
    spec.numChannels = static_cast<juce::uint32> (juce::jmax (running.input.size(), running.output.size()));
    return std::make_unique<PreparedAudioPath> (spec, running, dryWetProportion.load(), delayLineList.planPrepare (spec, running));
}

void MainPluginProcessor::prepareNow (std::unique_ptr<PreparedAudioPath> path)
{
    for (;;)
    {
        path->makeAll();
        const auto installed = install (*path);

        if (installed == DelayLineList::Installed::remake)
        {
            path = planPrepare();
            continue;
        }

        if (installed == DelayLineList::Installed::yes)
            afterInstall();

        return;
    }
}

DelayLineList::Installed MainPluginProcessor::install (PreparedAudioPath& path)
{
    std::lock_guard lock (processMutex);

    // A later prepare has been installed meanwhile (this one is dropped), or the list's history
    // this one was to keep has gone.
    if (const auto installed = delayLineList.install (*path.taps); installed != DelayLineList::Installed::yes)
        return installed;

    processSpec = path.spec;
    preparedInputChannels = path.numInputs;
    preparedOutputChannels = path.numOutputs;
    std::swap (dryBuffer, path.dryBuffer);
    std::swap (dryDelay, path.dryDelay);
    std::swap (dryWetMixer, path.dryWetMixer);

    // The mix moved while the path was made: it starts from where it is, without a ramp.
    if (const auto proportion = dryWetProportion.load(); proportion != path.wetProportion)
    {
        dryWetMixer->setWetMixProportion (proportion);
        dryWetMixer->reset();
    }

    levelMeter.prepareToPlay (static_cast<int> (processSpec.numChannels));
    blockSizeErrorLogged = false;
    bypassActive = false;
    prepared = true;
    return DelayLineList::Installed::yes;
}

void MainPluginProcessor::afterInstall()
{
    delayLineList.prepareStaleTaps();
    delayLineList.announceLatency();
}

void MainPluginProcessor::rePrepare()
{
    {
        // Before the host's first prepare there is nothing to re-prepare: that prepare applies
        // the running configuration itself.
        std::lock_guard lock (prepareStateMutex);

        if (! hostHasPrepared)
            return;
    }

    auto path = planPrepare();
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // A restore's re-prepare runs on the host's thread, which may wait for it.
    if (mm == nullptr || ! mm->isThisTheMessageThread())
    {
        prepareNow (std::move (path));
        return;
    }

    // The editor's: made a slice at a time over the message loop, while the audio thread plays
    // on. Its blocks are silent until the path is in, since the running layout has moved.
    rePrepareTask.start ([this, shared = std::shared_ptr<PreparedAudioPath> (std::move (path))]() mutable {
        try
        {
            if (shared->makeNext())
                return true;

            const auto installed = install (*shared);

            if (installed == DelayLineList::Installed::remake)
            {
                shared = planPrepare();
                return true;
            }

            if (installed == DelayLineList::Installed::yes)
            {
                startTimer (250);
                afterInstall();
            }
        }
        catch (const std::exception& e)
        {
            KDSP_LOG_ERROR ("Failed to prepare for the channel configuration: {}", e.what());
        }

        return false;
    });
}

void MainPluginProcessor::releaseResources()
{
    stopTimer();
}

void MainPluginProcessor::reset()
{
    delayLineList.reset();
}

//==============================================================================
void MainPluginProcessor::readPlayHead (double& bpm, TS& timeSignature)
{
    bpm = -1.0;
    timeSignature = TS {};

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            const auto sync = audioHostSyncEnabled.load();

            if (const auto hostBpm = position->getBpm())
            {
                // The context shows this tempo: a non-finite one would be announced every tick.
                audioHostBpm = std::isfinite (*hostBpm) ? *hostBpm : 0.0;
                if (sync)
                    bpm = *hostBpm;
            }

            if (const auto hostSignature = position->getTimeSignature())
            {
                // A host that reports 0 beats or a 0 note value would give infinite delays.
                const auto usable = usableTimeSignature (*hostSignature);
                audioTimeSignature = usable;
                if (sync)
                    timeSignature = usable;
            }
            else
            {
                audioTimeSignature = TS {};
            }
        }
    }

    if (! (std::isfinite (bpm) && bpm > 0.0))
        bpm = audioManualBpm.load();
}

bool MainPluginProcessor::blockFits (const juce::AudioBuffer<float>& buffer, int in, int out) const
{
    return in > 0 && out > 0 && in <= out
        && in <= buffer.getNumChannels() && out <= buffer.getNumChannels()
        // The running configuration can move before the re-prepare has run.
        && in == preparedInputChannels && out == preparedOutputChannels;
}

void MainPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A prepare holds the mutex only while it swaps in what it has made: a moment of silence
    // then, rather than a wait.
    std::unique_lock lock (processMutex, std::try_to_lock);

    if (! lock.owns_lock())
    {
        buffer.clear();
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    bypassActive = false;

    double bpm;
    TS timeSignature;
    readPlayHead (bpm, timeSignature);

    const auto [in, out] = channelConfiguration.getRunningChannelCounts();

    if (! prepared.load() || ! blockFits (buffer, in, out))
    {
        buffer.clear();
        return;
    }

    for (int ch = in; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const auto numSamples = buffer.getNumSamples();

    if (numSamples > static_cast<int> (processSpec.maximumBlockSize))
    {
        if (! blockSizeErrorLogged.exchange (true))
            KDSP_LOG_ERROR ("Block size exceeds maximum block size");
        return;
    }

    followParameterChanges();

    // A NaN or infinity from the host would sit in the taps' delay lines and filters for good.
    replaceNonFiniteSamples (buffer, in, numSamples);

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (out), static_cast<size_t> (numSamples));

    if (in == 1 && out == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // The dry path is delayed by the reported latency, block-wise so that the read and write
    // positions run on from block to block as a sample-by-sample delay's would.
    dryDelay->setDelay (static_cast<float> (latencySamples.load()));
    {
        const auto numDryChannels = static_cast<size_t> (dryBuffer.getNumChannels());
        const juce::dsp::AudioBlock<const float> dryInput (buffer.getArrayOfReadPointers(), numDryChannels, static_cast<size_t> (numSamples));
        auto dryOutput = juce::dsp::AudioBlock<float> (dryBuffer).getSubBlock (0, static_cast<size_t> (numSamples));
        dryDelay->process (dryInput, dryOutput, 1.0f);
    }

    dryWetMixer->setWetMixProportion (dryWetProportion.load());
    dryWetMixer->pushDrySamples (juce::dsp::AudioBlock<float> (dryBuffer).getSubBlock (0, static_cast<size_t> (numSamples)));

    lastBlockBpm = bpm;
    lastBlockTimeSignature = timeSignature;
    delayLineList.process (block, bpm, timeSignature);

    dryWetMixer->mixWetSamples (block);

    levelMeter.measure (buffer);
}

void MainPluginProcessor::followParameterChanges()
{
    std::array<const TypedParameter*, std::tuple_size_v<decltype (appliedParameters)>> changed {};
    int numChanged = 0;

    for (int i = 0; i < numAppliedParameters; ++i)
    {
        auto& applied = appliedParameters[static_cast<size_t> (i)];
        // The count first: a change that lands between the two reads is seen in the next block.
        const auto changeCount = applied.parameter->getChangeCount();
        const auto value = applied.parameter->getValue();

        // A value set back to what this thread applied last still counts: the message thread may
        // have handed the taps the value in between.
        if (value == applied.value && changeCount == applied.changeCount)
            continue;

        applied.value = value;
        applied.changeCount = changeCount;

        if (applied.parameter == dryWetParameter)
            dryWetProportion = value;
        else
            changed[static_cast<size_t> (numChanged++)] = applied.parameter;
    }

    // The dry path has the latency of the taps as they render this block: it follows a pitch
    // switch in the block the taps make it, and a prepare from the first block after it, whoever
    // prepared. The host hears of it from the message thread.
    latencySamples = delayLineList.followChanges (changed.data(), numChanged);
}

void MainPluginProcessor::delayDryPathInPlace (juce::AudioBuffer<float>& buffer, int numChannels)
{
    dryDelay->setDelay (static_cast<float> (latencySamples.load()));

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (numChannels), static_cast<size_t> (buffer.getNumSamples()));
    dryDelay->process (block, block, 1.0f);
}

void MainPluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Same lock as the audio callback, so a prepare never swaps what this path touches.
    std::unique_lock lock (processMutex, std::try_to_lock);

    if (! lock.owns_lock())
    {
        buffer.clear();
        return;
    }

    const auto [in, out] = channelConfiguration.getRunningChannelCounts();

    // Unprepared, or prepared for other channel counts: the input passes through unchanged.
    if (! prepared.load() || ! blockFits (buffer, in, out)
        || buffer.getNumSamples() > static_cast<int> (processSpec.maximumBlockSize))
        return;

    // The dry path keeps following a pitch switch while bypassed.
    followParameterChanges();

    // The taps' buffers are cleared once on entering bypass: clearing 10 s of delay per block
    // sounds the same and costs far more.
    if (! bypassActive)
    {
        delayLineList.reset();
        bypassActive = true;
    }

    for (int ch = in; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (in == 1 && out == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    delayDryPathInPlace (buffer, out);
}

//==============================================================================
bool MainPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    juce::PluginHostType host;
    HostInfo info;
    info.isAppleValidatorOrLogic = host.type == juce::PluginHostType::AppleInfoHelper
        || host.type == juce::PluginHostType::AppleLogic
        || host.type == juce::PluginHostType::AUVal;
    info.hostPath = juce::PluginHostType::getHostPath();
    return isLayoutSupported (layouts, info);
}

bool MainPluginProcessor::isLayoutSupported (const BusesLayout& layouts, const HostInfo& host)
{
    if (host.isAppleValidatorOrLogic || host.hostPath.contains ("auval"))
        return true;

    return PluginChannelConfiguration::isSupportedLayout ({ layouts.getMainInputChannelSet(), layouts.getMainOutputChannelSet() },
                                                          PluginChannelConfiguration::LayoutSource::host);
}

//==============================================================================
void MainPluginProcessor::timerCallback()
{
    if (isHostSyncEnabled())
    {
        setBpm (audioHostBpm.load(), true);
        setTimeSignature (audioTimeSignature.load());
    }
    else
    {
        setBpm (audioManualBpm.load(), false);
        setTimeSignature (TS {});
    }
}

void MainPluginProcessor::handleAsyncUpdate()
{
    if (needsDefaultState.exchange (false))
        resetToDefaultState();
}

void MainPluginProcessor::resetToDefaultState()
{
    JUCE_ASSERT_MESSAGE_THREAD

    resetTapsToDefault();
    viewSettings.snapToGrid = true;
    resetParametersToDefault();
}

void MainPluginProcessor::resetTapsToDefault()
{
    delayLineList.removeAllDelayLines();

    for (const auto bars : defaultTapPositions)
        delayLineList.addDelayLineAtPosition (bars);
}

void MainPluginProcessor::resetParametersToDefault()
{
    if (dryWetParameter != nullptr)
        dryWetParameter->setValueNotifyingHost (dryWetParameter->getDefaultValue());

    forEachTypedParameter ([] (TypedParameter& p) { p.resetToDefault(); });
}

void MainPluginProcessor::setCurrentProgram (int index)
{
    if (index != 0)
        return;

    if (! kdsp::MessageThreadExecutor::callOnMessageThread ([this] { resetToDefaultState(); }, -1.0))
        KDSP_LOG_ERROR ("Failed to reset to default state.");
}

void MainPluginProcessor::reportLatency()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto samples = delayLineList.getLatencyInSamples();

    if (samples == getLatencySamples())
        return;

    setLatencySamples (samples);

    const auto sampleRate = getSampleRate();
    const auto ms = sampleRate > 0.0 ? static_cast<double> (static_cast<juce::int64> (samples) * 1000) / sampleRate : -1.0;
    KDSP_LOG_INFO ("Updated latency to {} samples {} ms", samples, ms);
}

void MainPluginProcessor::onBpmUpdated (double bpm, bool isHostBpm)
{
    if (! isHostBpm)
        audioManualBpm = bpm;
}

void MainPluginProcessor::onHostSyncEnabledUpdated (bool enabled)
{
    audioHostSyncEnabled = enabled;
}

void MainPluginProcessor::forEachTypedParameter (const std::function<void (TypedParameter&)>& fn)
{
    for (auto* p : juce::AudioProcessor::getParameters())
        if (auto* typed = dynamic_cast<TypedParameter*> (p))
            fn (*typed);
}

//==============================================================================
juce::ApplicationCommandManager& MainPluginProcessor::getCommandManager()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (commandManager == nullptr)
        commandManager = std::make_unique<juce::ApplicationCommandManager>();

    return *commandManager;
}

juce::AudioProcessorEditor* MainPluginProcessor::createEditor()
{
    return new PluginEditor (*this, *this);
}

void MainPluginProcessor::scheduleEditorSizeUpdate()
{
    if (auto* editor = dynamic_cast<PluginEditor*> (getActiveEditor()))
        editor->scheduleSizeUpdate();
}

void MainPluginProcessor::scheduleEditorSizeLimitsUpdate()
{
    if (auto* editor = dynamic_cast<PluginEditor*> (getActiveEditor()))
        editor->scheduleSizeLimitsUpdate();
}
