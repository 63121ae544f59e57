/*
 * Stores the settings the views share and tells the subscribers about changes. A setter takes the
 * lock, compares the new value with the stored one, stores it and posts a copy of it, so a
 * delivery carries the value of its own change and not a later one. The two update functions
 * instead run a caller's edit on the live settings and announce without comparing. Stepping the
 * grid division goes through the grid update, and a new subscriber is first brought up to date by
 * a direct replay.
 */
#include "PluginContext.h"
#include "TimeSignature.h"

#include <juce/ApproximatelyEqual.h>

#include <algorithm>

using Lock = std::lock_guard<std::recursive_mutex>;

PluginContext::PluginContext() = default;

PluginContext::~PluginContext()
{
    // Cleared while the members still exist; from here on a subscriber that outlives the context
    // gets nullptr from getPluginContext instead of a dangling pointer.
    masterReference.clear();
}

// The two tempos are kept apart, and storing the inactive one is silent. With host sync on, a
// manual tempo of 90 is stored without a call; switching sync off later announces that 90.
void PluginContext::setBpm (double bpm, bool isHostBpm, Subscriber* except)
{
    Lock lock (settingsMutex);
    auto& stored = isHostBpm ? hostBpm : manualBpm;

    if (kdsp::approximatelyEqual (stored, bpm))
        return;

    stored = bpm;

    // Only the active tempo is announced.
    if (isHostBpm != hostSyncEnabled)
        return;

    subscribers.callAsync ([bpm, isHostBpm] (Subscriber& s) { s.onBpmUpdated (bpm, isHostBpm); }, except);
}

void PluginContext::setHostSyncEnabled (bool enabled, Subscriber* except)
{
    Lock lock (settingsMutex);

    if (hostSyncEnabled == enabled)
        return;

    hostSyncEnabled = enabled;
    const auto activeBpm = enabled ? hostBpm : manualBpm;

    // Flag and tempo travel in one delivery, so no other change can come between them. The tempo
    // is picked under the lock; before a host tempo has been stored, switching sync on announces
    // 0.
    subscribers.callAsync ([enabled, activeBpm] (Subscriber& s) {
        s.onHostSyncEnabledUpdated (enabled);
        s.onBpmUpdated (activeBpm, enabled);
    },
                           except);
}

void PluginContext::setTooltipsEnabled (bool enabled)
{
    Lock lock (settingsMutex);

    if (tooltipsEnabled == enabled)
        return;

    tooltipsEnabled = enabled;
    subscribers.callAsync ([enabled] (Subscriber& s) { s.onTooltipsEnabledUpdated (enabled); });
}

void PluginContext::setTimeSignature (juce::AudioPlayHead::TimeSignature signature)
{
    // Replaced before the comparison, so 0/4 arriving while 4/4 is stored counts as no change.
    signature = usableTimeSignature (signature);
    Lock lock (settingsMutex);

    if (timeSignature.numerator == signature.numerator && timeSignature.denominator == signature.denominator)
        return;

    timeSignature = signature;
    subscribers.callAsync ([signature] (Subscriber& s) { s.onTimeSignatureUpdated (signature); });
}

// Zoom 12, scrollX -3 and 0 bars become 10, 0 and 1. scrollY has no limit here.
void PluginContext::applyTimelineLimits (flat::TimelineSettingsT& settings)
{
    // Plain comparisons leave a NaN as it is (std::clamp gives no promise for it).
    if (settings.zoom < 0.3)
        settings.zoom = 0.3;
    else if (settings.zoom > 10.0)
        settings.zoom = 10.0;

    if (settings.scrollX < 0.0)
        settings.scrollX = 0.0;

    settings.numBars = std::clamp (settings.numBars, 1, 100);
}

void PluginContext::setTimelineSettings (const flat::TimelineSettingsT& settings)
{
    Lock lock (settingsMutex);

    // Compared before the limits: a record outside them is still stored and announced.
    if (timelineSettings.numBars == settings.numBars
        && timelineSettings.zoom == settings.zoom
        && timelineSettings.scrollX == settings.scrollX
        && timelineSettings.scrollY == settings.scrollY)
        return;

    timelineSettings = settings;
    // With 100 bars stored, a record with 150 passes the comparison, is cut back to 100 and is
    // announced as 100.
    applyTimelineLimits (timelineSettings);
    const auto stored = timelineSettings;
    subscribers.callAsync ([stored] (Subscriber& s) { s.onTimelineSettingsUpdated (stored); });
}

// The edit works in place and under the lock, so it sees the latest values and other threads wait
// until it returns. The limits are applied afterwards, so an edit need not keep to them. The
// synchronous strategy is for the message thread only.
void PluginContext::updateTimelineSettings (const std::function<void (flat::TimelineSettingsT&)>& edit, kdsp::CallbackStrategy strategy)
{
    if (! edit)
        return;

    flat::TimelineSettingsT stored;
    {
        Lock lock (settingsMutex);
        edit (timelineSettings);
        applyTimelineLimits (timelineSettings);
        stored = timelineSettings;

        if (strategy == kdsp::CallbackStrategy::Asynchronous)
            subscribers.callAsync ([stored] (Subscriber& s) { s.onTimelineSettingsUpdated (stored); });
    }

    // Outside the lock: a subscriber may well read the context back.
    if (strategy == kdsp::CallbackStrategy::Synchronous)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        subscribers.call ([&stored] (Subscriber& s) { s.onTimelineSettingsUpdated (stored); });
    }
}

void PluginContext::updateGridSettings (const std::function<void (flat::GridSettingsT&)>& edit)
{
    if (! edit)
        return;

    // May already be held by increaseDivision or decreaseDivision on this thread; the recursive
    // mutex allows that.
    Lock lock (settingsMutex);
    edit (gridSettings);
    const auto stored = gridSettings;
    subscribers.callAsync ([stored] (Subscriber& s) { s.onGridSettingsUpdated (stored); });
}

void PluginContext::increaseDivision()
{
    // Held across the look-up and the step, so a concurrent edit cannot slip in between.
    Lock lock (settingsMutex);
    const auto current = getGridSettings().division;
    // The search stops before the last step, so found + 1 is always a valid element. 8 becomes 16,
    // while 64 and a division outside the list, such as 3, both end the search at end and change
    // nothing.
    const auto end = divisionSteps.end() - 1;
    const auto found = std::find (divisionSteps.begin(), end, current);

    if (found == end)
        return;

    const auto next = *(found + 1);
    updateGridSettings ([next] (flat::GridSettingsT& grid) { grid.division = next; });
}

void PluginContext::decreaseDivision()
{
    Lock lock (settingsMutex);
    const auto current = getGridSettings().division;
    // The mirror case: the search starts at the second step, so found - 1 always exists. 8 becomes
    // 4, while 1 or an unlisted division is not found and stays.
    const auto begin = divisionSteps.begin() + 1;
    const auto found = std::find (begin, divisionSteps.end(), current);

    if (found == divisionSteps.end())
        return;

    const auto previous = *(found - 1);
    updateGridSettings ([previous] (flat::GridSettingsT& grid) { grid.division = previous; });
}

bool PluginContext::isHostSyncEnabled() const
{
    Lock lock (settingsMutex);
    return hostSyncEnabled;
}

double PluginContext::getManualBpm() const
{
    Lock lock (settingsMutex);
    return manualBpm;
}

double PluginContext::getHostBpm() const
{
    Lock lock (settingsMutex);
    return hostBpm;
}

bool PluginContext::isTooltipsEnabled() const
{
    Lock lock (settingsMutex);
    return tooltipsEnabled;
}

juce::AudioPlayHead::TimeSignature PluginContext::getTimeSignature() const
{
    Lock lock (settingsMutex);
    return timeSignature;
}

flat::TimelineSettingsT PluginContext::getTimelineSettings() const
{
    Lock lock (settingsMutex);
    return timelineSettings;
}

flat::GridSettingsT PluginContext::getGridSettings() const
{
    Lock lock (settingsMutex);
    return gridSettings;
}

void PluginContext::replayTo (Subscriber& subscriber) const
{
    double bpm;
    bool sync, tooltips;
    juce::AudioPlayHead::TimeSignature signature;
    flat::GridSettingsT grid;
    flat::TimelineSettingsT timeline;
    {
        // One lock for the whole set, so the values belong together. It is released before the
        // callbacks, which run directly on the calling thread.
        Lock lock (settingsMutex);
        sync = hostSyncEnabled;
        bpm = sync ? hostBpm : manualBpm;
        tooltips = tooltipsEnabled;
        signature = timeSignature;
        grid = gridSettings;
        timeline = timelineSettings;
    }

    subscriber.onBpmUpdated (bpm, sync);
    subscriber.onTimeSignatureUpdated (signature);
    subscriber.onGridSettingsUpdated (grid);
    subscriber.onTimelineSettingsUpdated (timeline);
    subscriber.onHostSyncEnabledUpdated (sync);
    subscriber.onTooltipsEnabledUpdated (tooltips);
}

//==============================================================================
PluginContext::Subscriber::~Subscriber()
{
    context = nullptr;
    subscription.unsubscribe();
}

void PluginContext::Subscriber::subscribe (PluginContext& newContext)
{
    context = &newContext;
    // Dropping the old subscription first lets a subscriber move to another context or subscribe
    // again.
    subscription.unsubscribe();
    // Added before the replay: a change stored between the two steps is still posted to this
    // subscriber, where the reverse order would lose it.
    subscription = newContext.subscribers.add (this);
    newContext.replayTo (*this);
}

PluginContext* PluginContext::Subscriber::getPluginContext() const
{
    return context.get();
}

// False means the edit did not run: it was empty, or there is no context because subscribe was
// never called or the context has been destroyed.
bool PluginContext::Subscriber::updateTimelineSettings (const std::function<void (flat::TimelineSettingsT&)>& edit)
{
    auto* c = getPluginContext();

    if (! edit || c == nullptr)
        return false;

    c->updateTimelineSettings (edit, kdsp::CallbackStrategy::Asynchronous);
    return true;
}
