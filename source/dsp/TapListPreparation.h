#pragma once

#include <juce_dsp/juce_dsp.h>

#include <dsp/InputHistory.h>
#include <dsp/TapResources.h>

#include <cstdint>
#include <memory>
#include <vector>

/**
    What a prepare of the tap list allocates, made piece by piece on whichever thread prepares,
    outside every lock the audio thread takes, then installed by the list at once
    (DelayLineList::install).

    It is planned under the list's lock (DelayLineList::planPrepare, planStaleTaps): the layout,
    its place in the order of prepares, and the taps it is for, each with whether its chain can be
    reused. A prepare of the whole list also makes the wet sum and, unless the list's fits
    already, the input history; one for stale taps, which missed an install because they joined
    meanwhile, makes their resources alone.
*/
class TapListPreparation
{
public:
    struct TapPlan
    {
        int id = 0;
        TapResources::Chain chain = TapResources::Chain::make;
        std::unique_ptr<TapResources> resources;
    };

    enum class Scope
    {
        staleTaps, // their resources alone
        wholeList, // the list's input history and wet sum too
        wholeListKeepingHistory // the wet sum, the list's history fitting the layout already
    };

    TapListPreparation (const juce::dsp::ProcessSpec& spec, const TapLayout& layout, std::uint64_t generation, Scope scope, std::vector<TapPlan> taps);

    /** Makes the next piece (the history, or one tap's resources); false once all are made. */
    bool makeNext();
    void makeAll();
    bool isMade() const noexcept { return made; }

    const juce::dsp::ProcessSpec spec;
    const TapLayout layout;
    const std::uint64_t generation;
    const Scope scope;

    std::unique_ptr<InputHistory> history;
    juce::AudioBuffer<float> wetBuffer;
    std::vector<TapPlan> taps;

private:
    size_t nextTap = 0;
    bool listPartMade = false;
    bool made = false;

    JUCE_DECLARE_NON_COPYABLE (TapListPreparation)
};
