/*
 * Repairs an unpacked state in place, before the processor applies any of it. sanitise() goes
 * through user settings, grid settings and preset, skipping sections that are absent, and hands
 * the preset's timeline and delay lines to the helpers above it. Single bad fields are overwritten
 * with a default, while bad parameter records are removed, which leaves it to the code that
 * applies them to reset those parameters.
 */
#include "PluginStateValidation.h"

#include <model/ParameterTypes.h>

#include <juce/logging/Log.h>

#include <algorithm>
#include <cmath>

namespace
{
std::string kindName (flat::ParameterType type)
{
    const auto id = getParameterId (type);
    // A type without an id is logged by its number, so the warning still tells which one it was.
    return id.isNotEmpty() ? id.toStdString() : std::to_string (static_cast<int> (type));
}

/** Drops records whose value is not a number; a parameter without a record takes its default. */
template <typename Describe>
void dropNonFiniteRecords (std::vector<std::unique_ptr<flat::ParameterValueT>>& records, Describe&& describe)
{
    // Null records are dropped too, but without a warning, as they have no type or value to
    // report.
    const auto bad = [] (const std::unique_ptr<flat::ParameterValueT>& r) { return r == nullptr || ! std::isfinite (r->value); };

    // The warnings come before the erase, because remove_if moves records over the bad ones and
    // their values would be gone.
    for (const auto& record : records)
        if (record != nullptr && ! std::isfinite (record->value))
            KDSP_LOG_WARN ("Invalid value {} for parameter {} of {} in state information, using the default", record->value, kindName (record->type), describe());

    records.erase (std::remove_if (records.begin(), records.end(), bad), records.end());
}

void sanitiseTimeline (flat::TimelineSettingsT& timeline)
{
    // A freshly constructed object carries the default of every field.
    const flat::TimelineSettingsT defaults;

    const auto check = [] (double& value, double fallback, const char* name) {
        if (std::isfinite (value))
            return;

        KDSP_LOG_WARN ("Invalid timeline {} {} in state information, using {}", name, value, fallback);
        value = fallback;
    };

    check (timeline.zoom, defaults.zoom, "zoom");
    check (timeline.scrollX, defaults.scrollX, "horizontal scroll position");
    check (timeline.scrollY, defaults.scrollY, "vertical scroll position");
}

void sanitiseDelayLines (flat::DelayLineListT& list)
{
    auto& lines = list.delayLines;

    // The count includes null entries, since they are removed only afterwards: of 1030 entries the
    // first 1024 stay and 6 are dropped, even if some of those kept turn out to be null.
    if (lines.size() > PluginStateValidation::maxDelayLines)
    {
        KDSP_LOG_WARN ("State information holds {} delay lines, restoring the first {} and dropping {}",
                       lines.size(),
                       PluginStateValidation::maxDelayLines,
                       lines.size() - PluginStateValidation::maxDelayLines);
        lines.resize (PluginStateValidation::maxDelayLines);
    }

    // Nulls must go before the loop below, which dereferences every entry. The indices it logs
    // therefore count the remaining lines, not the entries of the saved list.
    lines.erase (std::remove (lines.begin(), lines.end(), nullptr), lines.end());

    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        auto& line = *lines[i];

        if (! std::isfinite (line.position))
        {
            KDSP_LOG_WARN ("Invalid position {} of delay line {} in state information, using 0", line.position, i);
            line.position = 0.0;
        }

        dropNonFiniteRecords (line.parameterValues, [i] { return "delay line " + std::to_string (i); });
    }
}
} // namespace

bool PluginStateValidation::isValidDivision (int division)
{
    // Only the powers of two from 1 to 64 pass, so 0, negative numbers and values such as 3 are
    // refused.
    for (auto d : { 1, 2, 4, 8, 16, 32, 64 })
        if (division == d)
            return true;

    return false;
}

bool PluginStateValidation::isValidNoteType (flat::NoteType noteType)
{
    // An enum read from a buffer can hold a number that no enumerator has, so the range is checked
    // on the plain integer.
    const auto n = static_cast<int> (noteType);
    return n >= static_cast<int> (flat::NoteType::MIN) && n <= static_cast<int> (flat::NoteType::MAX);
}

void PluginStateValidation::sanitise (flat::PluginStateT& state, const Defaults& defaults)
{
    if (auto* user = state.userSettings.get())
    {
        // Infinity passes the comparison with 0, so the finite check is needed as well; 0 and
        // negative tempos fail the second half.
        if (! (std::isfinite (user->manualBpm) && user->manualBpm > 0.0))
        {
            KDSP_LOG_WARN ("Invalid manual tempo {} in state information, using {}", user->manualBpm, defaults.manualBpm);
            user->manualBpm = defaults.manualBpm;
        }
    }

    if (auto* grid = state.gridSettings.get())
    {
        const flat::GridSettingsT gridDefaults;

        if (! isValidDivision (grid->division))
        {
            KDSP_LOG_WARN ("Invalid grid division {} in state information, using {}", grid->division, gridDefaults.division);
            grid->division = gridDefaults.division;
        }

        if (! isValidNoteType (grid->noteType))
        {
            KDSP_LOG_WARN ("Invalid grid note type {} in state information, using {}", static_cast<int> (grid->noteType), static_cast<int> (gridDefaults.noteType));
            grid->noteType = gridDefaults.noteType;
        }
    }

    auto* preset = state.preset.get();

    // User and grid settings are already repaired at this point, so they stay usable in a state
    // without a preset.
    if (preset == nullptr)
        return;

    if (! std::isfinite (preset->dryWet))
    {
        KDSP_LOG_WARN ("Invalid dry/wet value {} in state information, using {}", preset->dryWet, defaults.dryWet);
        preset->dryWet = defaults.dryWet;
    }

    dropNonFiniteRecords (preset->parameterValues, [] { return std::string ("the preset"); });

    if (preset->timelineSettings != nullptr)
        sanitiseTimeline (*preset->timelineSettings);

    if (preset->delayLineList != nullptr)
        sanitiseDelayLines (*preset->delayLineList);
}
