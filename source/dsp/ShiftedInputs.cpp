/*
 * Keeps a pool of shifted inputs and lends out one per pitch factor. acquire returns the input
 * already running at a factor or starts an idle one, process feeds those that run, and
 * stopUnwanted puts the unmarked ones back to idle and closes the block. Idle inputs that have
 * already shifted leave through takeUsed, and fresh ones from make come in through add. The lists
 * of asked factors carry requests from one block to the next, so each block must end exactly once.
 */
#include "ShiftedInputs.h"

#include <algorithm>
#include <limits>

void ShiftedInputs::prepare (const Layout& newLayout)
{
    // Equal layouts keep the prepared inputs, so only a change of layout pays for preparing new
    // ones.
    if (! (newLayout == layout))
        inputs.clear();

    layout = newLayout;
    stopAll();
}

std::unique_ptr<ShiftedInput> ShiftedInputs::make (const Layout& layout)
{
    auto input = std::make_unique<ShiftedInput>();
    input->prepare (layout.spec, layout.numInputs, layout.maximumDelayInSamples, layout.blockLength);
    return input;
}

void ShiftedInputs::add (std::vector<std::unique_ptr<ShiftedInput>>& newInputs)
{
    // Accepted entries are moved out and leave null behind; unprepared ones stay with the caller.
    for (auto& input : newInputs)
        if (input != nullptr && input->isPrepared())
            inputs.push_back (std::move (input));
}

std::vector<std::unique_ptr<ShiftedInput>> ShiftedInputs::takeUsed()
{
    std::vector<std::unique_ptr<ShiftedInput>> used;

    for (auto it = inputs.begin(); it != inputs.end();)
    {
        if (! (*it)->isRunning() && ! (*it)->isPristine())
        {
            used.push_back (std::move (*it));
            it = inputs.erase (it);
        }
        else
        {
            ++it;
        }
    }

    return used;
}

std::vector<std::unique_ptr<ShiftedInput>> ShiftedInputs::removeIdle (int numToKeep)
{
    std::vector<std::unique_ptr<ShiftedInput>> removed;
    int idle = 0;

    for (auto it = inputs.begin(); it != inputs.end();)
    {
        // The count rises only for idle inputs, as && stops at a running one. With five idle and
        // numToKeep 2, the first two stay and the last three go.
        if (! (*it)->isRunning() && ++idle > numToKeep)
        {
            removed.push_back (std::move (*it));
            it = inputs.erase (it);
        }
        else
        {
            ++it;
        }
    }

    return removed;
}

int ShiftedInputs::countRunning() const noexcept
{
    return static_cast<int> (std::count_if (inputs.begin(), inputs.end(), [] (const auto& input) { return input->isRunning(); }));
}

int ShiftedInputs::countPristine() const noexcept
{
    return static_cast<int> (std::count_if (inputs.begin(), inputs.end(), [] (const auto& input) { return input->isPristine(); }));
}

ShiftedInput* ShiftedInputs::find (float factor) const noexcept
{
    // The comparison is exact: factors that differ in the last bit count as two pitches.
    for (auto& input : inputs)
        if (input->isRunning() && input->getFactor() == factor)
            return input.get();

    return nullptr;
}

ShiftedInput* ShiftedInputs::acquire (float factor, std::int64_t firstSample, bool offline)
{
    if (auto* running = find (factor))
        return running;

    const auto askedBeforeToo = std::find (askedBefore.begin(), askedBefore.begin() + numAskedBefore, factor) != askedBefore.begin() + numAskedBefore;

    // Noted even if asked for before, so that a pitch still waiting for an idle input qualifies
    // again in the next block. Once the list is full, further factors are dropped and cannot start
    // then.
    if (std::find (askedNow.begin(), askedNow.begin() + numAskedNow, factor) == askedNow.begin() + numAskedNow && numAskedNow < maximumAsked)
        askedNow[static_cast<size_t> (numAskedNow++)] = factor;

    if (! askedBeforeToo)
        return nullptr;

    ShiftedInput* chosen = nullptr;

    for (auto& input : inputs)
    {
        if (input->isRunning() || ! input->isPrepared() || (offline && ! input->isPristine()))
            continue;

        // A pristine one first: a used one is only there until the preparation thread renews it.
        if (chosen == nullptr || (input->isPristine() && ! chosen->isPristine()))
            chosen = input.get();
    }

    if (chosen == nullptr && offline && layout.numInputs > 0)
    {
        // Offline the render may wait: it must not depend on how far the thread has come.
        inputs.push_back (make (layout));
        chosen = inputs.back()->isPrepared() ? inputs.back().get() : nullptr;
    }

    if (chosen == nullptr)
    {
        shortOfInputs = true;
        return nullptr;
    }

    chosen->start (factor, firstSample);
    return chosen;
}

void ShiftedInputs::process (const InputHistory& input, bool offline) noexcept
{
    // In real time the inputs catch up on the past one after the other, together never more
    // than a quarter of a block's worth of shifting beyond their own blocks.
    auto budget = offline ? std::numeric_limits<int>::max() / 2 : input.getBlockLength() / catchUpDivisor;

    for (auto& shifted : inputs)
    {
        if (! shifted->isRunning())
            continue;

        // For a block of 512 the budget is 128 samples. The first input found behind gets all of
        // it, even if it needs less, and later ones get none until another block.
        const auto behind = shifted->isCaughtUp() ? 0 : budget;
        shifted->process (input, behind);

        if (! offline && behind > 0)
            budget = 0;
    }
}

void ShiftedInputs::stopUnwanted() noexcept
{
    for (auto& input : inputs)
    {
        // Nothing in this class sets wanted, so a user must mark its input in every block or lose
        // it here.
        if (! input->wanted)
            input->stop();

        input->wanted = false;
    }

    endBlock();
}

void ShiftedInputs::stopAll() noexcept
{
    for (auto& input : inputs)
    {
        input->stop();
        input->wanted = false;
    }

    endBlock();
}

void ShiftedInputs::endBlock() noexcept
{
    // A factor asked for in blocks 1 and 3 but not 2 does not start, since only one block is
    // remembered.
    askedBefore = askedNow;
    numAskedBefore = numAskedNow;
    numAskedNow = 0;
}
