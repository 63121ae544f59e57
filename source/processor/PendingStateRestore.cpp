/*
 * Keeps, for each setting, the newest value a queued restore has still to write, together with the
 * ticket of the restore that set it. A restore passes through add() when it is queued and
 * applied() when it is finished, and get() returns a copy of what is left in between. One mutex
 * covers values and tickets, so no reader sees half of a restore.
 */
#include "PendingStateRestore.h"

namespace
{
template <typename T>
bool isSet (const std::optional<T>& v)
{
    // An optional that holds false counts as set: a restore can switch a setting off.
    return v.has_value();
}

template <typename T>
bool isSet (const std::shared_ptr<T>& v)
{
    return v != nullptr;
}

template <typename T>
void clear (T& v)
{
    v = {};
}
} // namespace

PendingStateRestore::Ticket PendingStateRestore::add (const Values& incoming)
{
    std::lock_guard lock (mutex);
    // Counting before use makes the first ticket 1, which leaves 0 in owners free to mean that
    // nothing is pending.
    const auto ticket = ++lastTicket;

    const auto take = [&] (auto& field, const auto& value, Field index) {
        if (! isSet (value))
            return;

        field = value;
        owners[static_cast<std::size_t> (index)] = ticket;
    };

    take (values.snapToGrid, incoming.snapToGrid, snapToGridField);
    take (values.manualBpm, incoming.manualBpm, manualBpmField);
    take (values.hostSyncEnabled, incoming.hostSyncEnabled, hostSyncEnabledField);
    take (values.tooltipsEnabled, incoming.tooltipsEnabled, tooltipsEnabledField);
    take (values.gridSettings, incoming.gridSettings, gridSettingsField);
    take (values.timelineSettings, incoming.timelineSettings, timelineSettingsField);
    take (values.delayLineList, incoming.delayLineList, delayLineListField);
    return ticket;
}

void PendingStateRestore::applied (Ticket ticket)
{
    std::lock_guard lock (mutex);

    const auto release = [&] (auto& field, Field index) {
        auto& owner = owners[static_cast<std::size_t> (index)];

        // A later restore has taken the field over: if tickets 1 and 2 both set manualBpm, applied
        // (1) leaves it for applied (2) to clear.
        if (owner != ticket)
            return;

        clear (field);
        owner = 0;
    };

    release (values.snapToGrid, snapToGridField);
    release (values.manualBpm, manualBpmField);
    release (values.hostSyncEnabled, hostSyncEnabledField);
    release (values.tooltipsEnabled, tooltipsEnabledField);
    release (values.gridSettings, gridSettingsField);
    release (values.timelineSettings, timelineSettingsField);
    release (values.delayLineList, delayLineListField);
}

bool PendingStateRestore::isPending() const
{
    std::lock_guard lock (mutex);

    for (auto owner : owners)
        if (owner != 0)
            return true;

    return false;
}

PendingStateRestore::Values PendingStateRestore::get() const
{
    std::lock_guard lock (mutex);
    return values;
}
