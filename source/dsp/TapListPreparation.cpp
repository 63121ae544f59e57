/*
 * Builds what a tap list needs piece by piece, so that a caller can spread the work over many
 * calls. The constructor settles whether the list's own buffers are due; each makeNext then makes
 * either those or one tap's resources, and makeAll repeats it to the end.
 */
#include "TapListPreparation.h"

#include <dsp/DelayLine.h>

TapListPreparation::TapListPreparation (const juce::dsp::ProcessSpec& specIn, const TapLayout& layoutIn, std::uint64_t generationIn, Scope scopeIn, std::vector<TapPlan> tapsIn)
    : spec (specIn),
      layout (layoutIn),
      generation (generationIn),
      scope (scopeIn),
      taps (std::move (tapsIn))
{
    listPartMade = scope == Scope::staleTaps;
    made = listPartMade && taps.empty();
}

bool TapListPreparation::makeNext()
{
    if (made)
        return false;

    if (! listPartMade)
    {
        const auto maximumBlockSize = juce::jmax (0, layout.maximumBlockSize);

        // Ten seconds of every input channel, mapped as it is made: the largest piece by far.
        if (scope == Scope::wholeList)
        {
            history = std::make_unique<InputHistory>();

            if (layout.isPrepared())
                history->prepare (layout.input.size(), maximumBlockSize, DelayLine::getHistoryReach (layout.sampleRate, maximumBlockSize));
        }

        wetBuffer.setSize (static_cast<int> (spec.numChannels), maximumBlockSize);
        listPartMade = true;
    }
    else if (nextTap < taps.size())
    {
        auto& tap = taps[nextTap++];

        if (layout.isPrepared())
            tap.resources = DelayLine::makeResources (layout, false, tap.chain);
    }

    // A whole list with three taps takes four calls, the last of which returns false; with no taps
    // the first call already does.
    made = nextTap >= taps.size();
    return ! made;
}

void TapListPreparation::makeAll()
{
    while (makeNext())
    {
    }
}
