#include "MainPluginProcessor.h"
#include "PluginStateValidation.h"

#include <juce/logging/Log.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace
{
constexpr std::size_t initialBuilderSize = 1024;

// The smallest finished buffer (root offset, vtable offset, two vtable fields) and the largest
// one the verifier can address.
constexpr std::size_t minimumStateSize = sizeof (flatbuffers::uoffset_t) + sizeof (flatbuffers::soffset_t) + 2 * sizeof (flatbuffers::voffset_t);
constexpr std::size_t maximumStateSize = static_cast<std::size_t> (std::numeric_limits<flatbuffers::soffset_t>::max());

/**
    Verifies and unpacks a state buffer; null when it is not one. The verifier checks alignment
    against real addresses, and hosts hand over their chunks at any address, so an unaligned
    buffer is verified from an aligned copy rather than refused.
*/
std::unique_ptr<flat::PluginStateT> unpackVerifiedState (const void* data, int sizeInBytes)
{
    const auto size = static_cast<std::size_t> (sizeInBytes);
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    std::vector<std::uint8_t> alignedCopy;

    if (size < minimumStateSize || size >= maximumStateSize)
        return nullptr;

    if (reinterpret_cast<std::uintptr_t> (bytes) % alignof (std::uint64_t) != 0)
    {
        alignedCopy.assign (bytes, bytes + size);
        bytes = alignedCopy.data();
    }

    flatbuffers::Verifier verifier (bytes, size);

    if (! flat::VerifyPluginStateBuffer (verifier))
        return nullptr;

    return flat::UnPackPluginState (bytes);
}

std::shared_ptr<flat::DelayLineListT> makeDefaultTapsRecord (const std::array<double, 4>& positions)
{
    // Records without parameter values: every offset keeps its reset value, as in a new tap.
    auto list = std::make_shared<flat::DelayLineListT>();

    for (const auto position : positions)
    {
        auto line = std::make_unique<flat::DelayLineT>();
        line->position = position;
        list->delayLines.push_back (std::move (line));
    }

    return list;
}
} // namespace

//==============================================================================
void MainPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        // Values of restores the message thread has not taken in yet stand in for the live ones.
        const auto pending = pendingRestore.get();

        flat::PluginStateT state;

        state.preset = std::make_unique<flat::PresetT>();
        auto& preset = *state.preset;
        preset.timelineSettings = std::make_unique<flat::TimelineSettingsT> (pending.timelineSettings.value_or (getTimelineSettings()));
        preset.dryWet = dryWetParameter != nullptr ? dryWetParameter->getRealValue() : 0.0f;
        preset.delayLineList = pending.delayLineList != nullptr ? std::make_unique<flat::DelayLineListT> (*pending.delayLineList)
                                                                : delayLineList.toFlat();
        forEachTypedParameter ([&preset] (TypedParameter& p) { preset.parameterValues.push_back (p.toState()); });

        state.userSettings = std::make_unique<flat::UserSettingsT>();
        auto& user = *state.userSettings;
        user.snapToGrid = pending.snapToGrid.value_or (static_cast<bool> (viewSettings.snapToGrid.getValue()));
        user.settingsMenuOpen = static_cast<bool> (viewSettings.settingsMenuOpen.getValue());
        user.hostSyncEnabled = pending.hostSyncEnabled.value_or (isHostSyncEnabled());
        user.manualBpm = pending.manualBpm.value_or (getManualBpm());
        user.tooltipsEnabled = pending.tooltipsEnabled.value_or (isTooltipsEnabled());

        state.gridSettings = std::make_unique<flat::GridSettingsT> (pending.gridSettings.value_or (getGridSettings()));
        state.channelConfiguration = channelConfiguration.toState();

        flatbuffers::FlatBufferBuilder builder (initialBuilderSize);
        builder.Finish (flat::PluginState::Pack (builder, &state));
        destData.append (builder.GetBufferPointer(), builder.GetSize());
    }
    catch (const std::exception& e)
    {
        // An exception must not unwind into the host; it keeps whatever it had.
        KDSP_LOG_ERROR ("Failed to write state information: {}", e.what());
    }
}

void MainPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    needsDefaultState = false;

    // Off the message thread, or behind a restore still queued there, whatever the editor reads
    // goes through the executor together with the taps, so that restores land whole and in order.
    const auto defer = shouldDeferRestore();
    PendingStateRestore::Values deferred;

    try
    {
        if (restoreState (data, sizeInBytes, defer, deferred))
            return;
    }
    catch (const std::exception& e)
    {
        KDSP_LOG_ERROR ("Failed to restore state: {}", e.what());
    }
    catch (...)
    {
        KDSP_LOG_ERROR ("Caught unknown exception");
    }

    try
    {
        fallBackToDefaultState (defer, deferred);
    }
    catch (const std::exception& e)
    {
        KDSP_LOG_ERROR ("Failed to reset to default state: {}", e.what());
    }
    catch (...)
    {
        KDSP_LOG_ERROR ("Caught unknown exception");
    }
}

bool MainPluginProcessor::shouldDeferRestore() const
{
    return ! juce::MessageManager::existsAndIsCurrentThread() || pendingRestore.isPending();
}

bool MainPluginProcessor::restoreState (const void* data, int sizeInBytes, bool defer, PendingStateRestore::Values& deferred)
{
    if (data == nullptr)
        return false;

    auto state = unpackVerifiedState (data, sizeInBytes);

    if (state == nullptr)
    {
        KDSP_LOG_ERROR ("Verification of state information failed");
        return false;
    }

    PluginStateValidation::Defaults defaults;

    if (dryWetParameter != nullptr)
        defaults.dryWet = dryWetParameter->getNormalisableRange().convertFrom0to1 (dryWetParameter->getDefaultValue());

    PluginStateValidation::sanitise (*state, defaults);

    if (state->userSettings != nullptr)
        applyUserSettings (*state->userSettings, defer, deferred);
    else
        KDSP_LOG_WARN ("No user settings information available");

    if (state->gridSettings != nullptr)
    {
        if (defer)
            deferred.gridSettings = *state->gridSettings;
        else
            updateGridSettings ([grid = *state->gridSettings] (flat::GridSettingsT& stored) { stored = grid; });
    }
    else
    {
        KDSP_LOG_WARN ("No grid settings information available");
    }

    if (state->channelConfiguration != nullptr)
        channelConfiguration.fromState (*state->channelConfiguration);
    else
        KDSP_LOG_WARN ("No plugin channel configuration information available");

    auto* preset = state->preset.get();

    if (preset == nullptr)
    {
        KDSP_LOG_ERROR ("Failed to restore state because no preset information available");
        return false;
    }

    const auto* timeline = preset->timelineSettings.get();

    if (timeline != nullptr)
    {
        if (defer)
            deferred.timelineSettings = *timeline;
        else
            setTimelineSettings (*timeline);
    }
    else
    {
        KDSP_LOG_ERROR ("No timeline settings available, failed to restore");
    }

    const auto& records = preset->parameterValues;

    forEachTypedParameter ([&records] (TypedParameter& parameter) {
        const auto record = std::find_if (records.begin(), records.end(), [&parameter] (const auto& r) {
            return r != nullptr && r->type == parameter.getType();
        });

        if (record != records.end())
            parameter.applyState (*record);
        else
            parameter.resetToDefault();
    });

    deferred.delayLineList = std::shared_ptr<const flat::DelayLineListT> (std::move (preset->delayLineList));
    postRestore (std::exchange (deferred, {}), TapRestore::fromState);

    if (dryWetParameter != nullptr)
        dryWetParameter->setValueNotifyingHost (dryWetParameter->getNormalisableRange().convertTo0to1 (preset->dryWet));

    if (timeline != nullptr && ! defer)
        setTimelineSettings (*timeline);

    return true;
}

void MainPluginProcessor::applyUserSettings (const flat::UserSettingsT& settings, bool defer, PendingStateRestore::Values& deferred)
{
    // The audio thread runs on the restored tempo from its next block, whatever the message
    // thread does meanwhile.
    audioManualBpm = settings.manualBpm;
    audioHostSyncEnabled = settings.hostSyncEnabled;

    // settingsMenuOpen is saved but not restored: a project never opens a menu by itself.
    if (defer)
    {
        deferred.snapToGrid = settings.snapToGrid;
        deferred.manualBpm = settings.manualBpm;
        deferred.hostSyncEnabled = settings.hostSyncEnabled;
        deferred.tooltipsEnabled = settings.tooltipsEnabled;
        return;
    }

    viewSettings.snapToGrid = settings.snapToGrid;

    // The processor's own subscriber is told as well: a tempo change queued before this restore
    // would otherwise reach it last and leave the audio thread on the old tempo.
    setBpm (settings.manualBpm, false);
    setHostSyncEnabled (settings.hostSyncEnabled);
    setTooltipsEnabled (settings.tooltipsEnabled);
}

void MainPluginProcessor::fallBackToDefaultState (bool defer, PendingStateRestore::Values& deferred)
{
    // The default taps take the same road as restored ones, behind everything queued before.
    deferred.delayLineList = makeDefaultTapsRecord (defaultTapPositions);

    if (defer)
        deferred.snapToGrid = true;
    else
        viewSettings.snapToGrid = true;

    postRestore (std::exchange (deferred, {}), TapRestore::defaults);
    resetParametersToDefault();
}

void MainPluginProcessor::postRestore (const PendingStateRestore::Values& values, TapRestore taps)
{
    const auto ticket = pendingRestore.add (values);

    try
    {
        executor.post ([this, values, taps, ticket] { applyPostedRestore (values, taps, ticket); });
    }
    catch (...)
    {
        pendingRestore.applied (ticket);
        throw;
    }
}

void MainPluginProcessor::applyPostedRestore (const PendingStateRestore::Values& values, TapRestore taps, PendingStateRestore::Ticket ticket)
{
    const auto fallBackToDefaultTaps = [this] {
        try
        {
            resetTapsToDefault();
        }
        catch (const std::exception& inner)
        {
            KDSP_LOG_ERROR ("Failed to reset delay lines to default: {}", inner.what());
        }
    };

    // The restore's values stand in for the live ones until its taps are in, which may take the
    // message loop a while: their resources are made a slice at a time.
    const auto tapsRestored = [this, ticket, fallBackToDefaultTaps] (bool restored) {
        if (! restored)
            fallBackToDefaultTaps();

        pendingRestore.applied (ticket);
    };

    // Runs from the message loop: nothing may escape from here.
    try
    {
        if (values.snapToGrid.has_value())
            viewSettings.snapToGrid = *values.snapToGrid;

        if (values.manualBpm.has_value())
            setBpm (*values.manualBpm, false);

        if (values.hostSyncEnabled.has_value())
            setHostSyncEnabled (*values.hostSyncEnabled);

        if (values.tooltipsEnabled.has_value())
            setTooltipsEnabled (*values.tooltipsEnabled);

        if (values.gridSettings.has_value())
            updateGridSettings ([grid = *values.gridSettings] (flat::GridSettingsT& stored) { stored = grid; });

        if (values.timelineSettings.has_value())
            setTimelineSettings (*values.timelineSettings);

        if (taps == TapRestore::defaults)
        {
            resetTapsToDefault();
        }
        else if (delayLineList.fromFlat (values.delayLineList.get(), tapsRestored))
        {
            return;
        }
        else
        {
            KDSP_LOG_ERROR ("Failed to restore state because no delay line information is available");
        }
    }
    catch (const std::exception& e)
    {
        KDSP_LOG_ERROR ("Failed to restore delay lines: {}", e.what());
        fallBackToDefaultTaps();
    }

    pendingRestore.applied (ticket);
}
