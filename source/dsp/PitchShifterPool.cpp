/*
 * Lends shifters out of a list and takes them back, counting how many are out. prepare sets the
 * layout from which an offline borrow builds when nothing suitable is idle; add fills the list,
 * and takeIdle removes used and surplus shifters from it. A returned shifter joins the same list,
 * so borrow checks isPristine when the render is offline.
 */
#include "PitchShifterPool.h"

#include <algorithm>

namespace
{
// Room for more shifters than taps borrow at once, so that giving one back never allocates.
constexpr size_t reservedSlots = 256;
} // namespace

void PitchShifterPool::prepare (const Layout& newLayout)
{
    // Compared before layout is overwritten: idle shifters were configured for the old one.
    if (! (newLayout == layout))
        idle.clear();

    layout = newLayout;
    idle.reserve (reservedSlots);
}

std::unique_ptr<PitchShifter> PitchShifterPool::make (const Layout& layout)
{
    if (layout.numInputs <= 0 || layout.maximumBlockSize <= 0)
        return nullptr;

    auto shifter = std::make_unique<PitchShifter>();
    shifter->configure (layout.numInputs, layout.blockLength, 0, layout.sampleRate, layout.maximumBlockSize);
    return shifter;
}

std::unique_ptr<PitchShifter> PitchShifterPool::borrow (bool offline)
{
    // With a limit of 2, a count of 0 or 1 passes and 2 gives null. This refusal leaves
    // shortOfShifters alone: the flag tells of an empty list, not of a reached limit.
    if (! offline && lent >= maximumLentInRealTime)
        return nullptr;

    auto found = std::find_if (idle.begin(), idle.end(), [offline] (const auto& s) { return ! offline || s->isPristine(); });

    if (found == idle.end())
    {
        if (! offline)
        {
            shortOfShifters = true;
            return nullptr;
        }

        // Offline the render may wait: it must not depend on how far the thread has come.
        ++lent;
        return make (layout);
    }

    auto shifter = std::move (*found);
    idle.erase (found);
    ++lent;
    return shifter;
}

void PitchShifterPool::giveBack (std::unique_ptr<PitchShifter> shifter)
{
    // A null shifter lowers the count too. It stops at 0, as setNumLent may have replaced the
    // count since the loan.
    lent = std::max (0, lent - 1);

    if (shifter != nullptr)
        idle.push_back (std::move (shifter));
}

void PitchShifterPool::add (std::vector<std::unique_ptr<PitchShifter>>& shifters)
{
    for (auto& shifter : shifters)
        if (shifter != nullptr)
            idle.push_back (std::move (shifter));
}

std::vector<std::unique_ptr<PitchShifter>> PitchShifterPool::takeIdle (int numPristineToKeep)
{
    std::vector<std::unique_ptr<PitchShifter>> taken;
    int kept = 0;

    for (auto it = idle.begin(); it != idle.end();)
    {
        // With 2 to keep, a list of used, new, new, new gives up the first and the last.
        if ((*it)->isPristine() && kept < numPristineToKeep)
        {
            ++kept;
            ++it;
            continue;
        }

        taken.push_back (std::move (*it));
        it = idle.erase (it);
    }

    return taken;
}

int PitchShifterPool::countPristine() const noexcept
{
    return static_cast<int> (std::count_if (idle.begin(), idle.end(), [] (const auto& s) { return s->isPristine(); }));
}
