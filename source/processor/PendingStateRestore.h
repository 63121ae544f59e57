#pragma once

#include <PluginState_generated.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

/**
    What restores queued for the message thread will write once they have run.

    Hosts save right after loading (for undo and duplication), before the message thread has
    taken the restored taps and settings in. Such a save must write what was restored, so the
    writer takes these values in place of the live ones while they are pending. Each field stands
    in until the restore that set it last has been applied.
*/
class PendingStateRestore
{
public:
    struct Values
    {
        std::optional<bool> snapToGrid;
        std::optional<double> manualBpm;
        std::optional<bool> hostSyncEnabled;
        std::optional<bool> tooltipsEnabled;
        std::optional<flat::GridSettingsT> gridSettings;
        std::optional<flat::TimelineSettingsT> timelineSettings;
        std::shared_ptr<const flat::DelayLineListT> delayLineList;
    };

    using Ticket = std::uint64_t;

    /** Records a restore's values over those of earlier pending restores; returns its ticket. */
    Ticket add (const Values& values);

    /** The restore with this ticket has been applied: the live values hold what it set. */
    void applied (Ticket ticket);

    /** True while some restore's values have not been applied. */
    bool isPending() const;

    Values get() const;

private:
    enum Field
    {
        snapToGridField,
        manualBpmField,
        hostSyncEnabledField,
        tooltipsEnabledField,
        gridSettingsField,
        timelineSettingsField,
        delayLineListField,
        numFields
    };

    mutable std::mutex mutex;
    Values values;
    std::array<Ticket, numFields> owners {};
    Ticket lastTicket = 0;
};
