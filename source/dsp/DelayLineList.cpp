#include "DelayLineList.h"

#include <juce/logging/Log.h>
#include <model/MainParameter.h>
#include <model/PluginContext.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

//==============================================================================
DelayLineList::Subscriber::~Subscriber()
{
    subscription.unsubscribe();
}

void DelayLineList::Subscriber::subscribe (DelayLineList& list)
{
    JUCE_ASSERT_MESSAGE_THREAD

    subscription.unsubscribe();
    subscription = list.subscribers.add (this);

    // By index: a subscriber may change the list from inside its callback.
    for (int i = 0; i < list.taps.size(); ++i)
        if (auto* tap = list.taps[i])
            onDelayLineUpdated (tap->getId(), tap);

    for (auto* parameter : list.context->getParameters())
        if (auto* main = dynamic_cast<const MainParameter*> (parameter))
            onMainParameterUpdated (*main);
}

namespace
{
double pitchStaggerFor (int index)
{
    const auto turns = index * 0.6180339887498949;
    return turns - std::floor (turns);
}
} // namespace

//==============================================================================
DelayLineList::DelayLineList (PluginContext& contextIn) : context (&contextIn) {}

DelayLineList::~DelayLineList()
{
    // Nothing is told any more: the owner is going too.
    restoreTask.cancel();
    staleTapsTask.cancel();
    restore.reset();
}

void DelayLineList::setLatencyCallback (std::function<void (int)> callback)
{
    latencyCallback = std::move (callback);
}

void DelayLineList::notifyUpdated (int id, const DelayLine* line)
{
    subscribers.call ([id, line] (Subscriber& s) { s.onDelayLineUpdated (id, line); });
}

int DelayLineList::computeLatency() const
{
    int latency = 0;

    for (auto* tap : taps)
        if (tap->isReady())
            latency = juce::jmax (latency, tap->getLatencyInSamples());

    return latency;
}

int DelayLineList::getLatencyInSamples()
{
    // Every tap's switch follows the global one; the taps' own follow it only from the rendering
    // thread's next block, which may be a while when the host is not playing.
    const auto* pitchEnabled = findParameterOfType (context->getParameters(), flat::ParameterType::PitchEnabled);

    if (pitchEnabled == nullptr || ! pitchEnabled->getBoolValue())
        return 0;

    std::lock_guard lock (mutex);
    int latency = 0;

    for (auto* tap : taps)
        if (tap->isReady())
            latency = juce::jmax (latency, tap->getPitchLatencyInSamples());

    return latency;
}

void DelayLineList::updateLatency()
{
    if (latencyCallback)
        latencyCallback (getLatencyInSamples());
}

void DelayLineList::announceLatency()
{
    updateLatency();
}

//==============================================================================
void DelayLineList::addDelayLine (std::unique_ptr<DelayLine>&& line)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (line == nullptr)
        return;

    // The tap's buffers and its pitch shifter are made outside the lock, so the audio thread only
    // ever waits for the append. Its delay memory is the list's shared history.
    for (;;)
    {
        PreparedLayout layout;

        {
            std::lock_guard lock (mutex);
            layout = prepared;
        }

        auto resources = layout.isPrepared() ? DelayLine::makeResources (layout.getTapLayout(), false, TapResources::Chain::make) : nullptr;
        // Declared after the resources, so released before they (the tap's old ones) are freed.
        std::lock_guard lock (mutex);

        // A prepare of the list slipped in meanwhile: the resources are for a layout it no longer
        // has. Made again, outside the lock.
        if (layout.generation != prepared.generation)
            continue;

        // Taps in turn a golden section apart in the spacing of pitch frames, however many there are.
        line->setPitchStagger (pitchStaggerFor (taps.size()));

        if (resources != nullptr)
            line->install (*resources, history.get());

        const auto* tap = taps.add (line.release());
        notifyUpdated (tap->getId(), tap);

        if (taps.size() == 1)
            updateLatency();

        return;
    }
}

void DelayLineList::addDelayLineAtPosition (double bars)
{
    addDelayLine (std::make_unique<DelayLine> (context->getParameters(), bars));
}

void DelayLineList::addDelayLineAtPosition (double bars, flat::ParameterType kind, float normalisedValue)
{
    auto line = std::make_unique<DelayLine> (context->getParameters(), bars);
    line->setNormalisedValue (kind, normalisedValue);
    addDelayLine (std::move (line));
}

int DelayLineList::duplicateDelayLine (int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Only the message thread changes the array, so the source stays put without the lock; the
    // copy is built and prepared before the lock is taken to append it.
    const auto* source = findDelayLine (id);

    if (source == nullptr)
        return -1;

    auto copy = std::make_unique<DelayLine> (context->getParameters());
    copy->fromFlat (source->toFlat());

    const auto copyId = copy->getId();
    addDelayLine (std::move (copy));
    return copyId;
}

bool DelayLineList::removeDelayLine (int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::unique_ptr<DelayLine> removed;

    {
        std::lock_guard lock (mutex);

        int index = -1;

        for (int i = 0; i < taps.size(); ++i)
        {
            if (taps.getUnchecked (i)->getId() == id)
            {
                index = i;
                break;
            }
        }

        if (index < 0)
            return false;

        removed.reset (taps.removeAndReturn (index));
        notifyUpdated (id, nullptr);
    }

    // Freed after the audio thread may run again: it no longer sees the tap.
    return true;
}

void DelayLineList::removeAllDelayLines()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Later than any restore on its way: that one is dropped.
    cancelRestore();
    removeAll();
}

void DelayLineList::removeAll()
{
    juce::OwnedArray<DelayLine> removed;

    {
        std::lock_guard lock (mutex);

        for (int i = 0; i < taps.size(); ++i)
            if (auto* tap = taps[i])
                notifyUpdated (tap->getId(), nullptr);

        removed.swapWith (taps);
    }
}

DelayLine* DelayLineList::findDelayLine (int id) const
{
    for (auto* tap : taps)
        if (tap->getId() == id)
            return tap;

    return nullptr;
}

//==============================================================================
void DelayLineList::setPosition (int id, double bars, flat::ParameterType kind, float normalisedValue)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* tap = findDelayLine (id))
    {
        tap->setPosition (bars);
        tap->setNormalisedValue (kind, normalisedValue);
        notifyUpdated (id, tap);
    }
}

void DelayLineList::setPosition (int id, double bars, flat::ParameterType kind1, float value1, flat::ParameterType kind2, float value2)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* tap = findDelayLine (id))
    {
        tap->setPosition (bars);
        tap->setNormalisedValue (kind1, value1);
        tap->setNormalisedValue (kind2, value2);
        notifyUpdated (id, tap);
    }
}

void DelayLineList::setPosition (int id, double bars, bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* tap = findDelayLine (id))
    {
        tap->setPosition (bars);

        if (notify)
            notifyUpdated (id, tap);
    }
}

void DelayLineList::setTextValue (int id, flat::ParameterType kind, const juce::String& text, bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* tap = findDelayLine (id))
    {
        tap->setValueFromText (kind, text);

        if (notify)
            notifyUpdated (id, tap);
    }
}

void DelayLineList::resetDelayLineParameter (int id, flat::ParameterType kind)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* tap = findDelayLine (id))
    {
        tap->resetParameter (kind);
        notifyUpdated (id, tap);
    }
}

void DelayLineList::notifyUpdatedMainParameter (const MainParameter& parameter)
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        std::lock_guard lock (mutex);

        for (int i = 0; i < taps.size(); ++i)
        {
            if (auto* tap = taps[i])
            {
                tap->mainParameterChanged (parameter);
                notifyUpdated (tap->getId(), tap);
            }
        }

        subscribers.call ([&parameter] (Subscriber& s) { s.onMainParameterUpdated (parameter); });

        if (parameter.getType() == flat::ParameterType::PitchEnabled)
            updateLatency();
    }
}

int DelayLineList::followChanges (const TypedParameter* const* parameters, int numParameters)
{
    std::lock_guard lock (mutex);

    for (int i = 0; i < numParameters; ++i)
        for (auto* tap : taps)
            tap->followMainParameter (*parameters[i]);

    for (auto* tap : taps)
        tap->updateValues();

    return computeLatency();
}

//==============================================================================
void DelayLineList::prepare (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& configuration)
{
    for (auto result = Installed::remake; result == Installed::remake;)
    {
        auto preparation = planPrepare (spec, configuration);
        preparation->makeAll();
        result = install (*preparation);
    }

    prepareStaleTaps();
    updateLatency();
}

std::unique_ptr<TapListPreparation> DelayLineList::planPrepare (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& configuration)
{
    if (! PitchShifter::isSupportedSampleRate (spec.sampleRate) && spec.sampleRate > 0.0 && unsupportedRateLogged.exchange (spec.sampleRate) != spec.sampleRate)
        KDSP_LOG_WARN ("Pitch shift works from {} to {} Hz, not at {} Hz: taps with pitch on sound unshifted, delayed by the latency",
                       PitchShifter::minimumSampleRate,
                       PitchShifter::maximumSampleRate,
                       spec.sampleRate);

    const TapLayout layout (spec, configuration);
    std::vector<TapListPreparation::TapPlan> plans;
    std::uint64_t generation = 0;
    auto scope = TapListPreparation::Scope::wholeList;

    {
        std::lock_guard lock (mutex);
        generation = ++lastPlannedGeneration;

        // The same history again (a host's prepare at every start of its transport) is only
        // cleared: its memory has been written already, which a new one's first writes cost.
        if (historyFits (layout))
            scope = TapListPreparation::Scope::wholeListKeepingHistory;

        plans.reserve (static_cast<size_t> (taps.size()));

        // A tap whose chain fits already keeps it: a host that prepares again at every start of
        // its transport costs no shifter.
        for (auto* tap : taps)
            plans.push_back ({ tap->getId(), tap->canReuseChainFor (layout, true) ? TapResources::Chain::reuse : TapResources::Chain::make, nullptr });
    }

    return std::make_unique<TapListPreparation> (spec, layout, generation, scope, std::move (plans));
}

bool DelayLineList::isCurrent (const DelayLine& tap, const TapLayout& current) const
{
    // Every install hands each tap either resources for the list's history or detaches it, and an
    // addition installs only for the generation it sees: a tap that renders reads this history.
    return tap.isReady() && tap.getLayout() == current;
}

bool DelayLineList::historyFits (const TapLayout& layout) const
{
    if (! layout.isPrepared())
        return false;

    const auto maximumBlockSize = layout.maximumBlockSize;
    return history->isPrepared() && history->getNumChannels() == layout.input.size() && history->getMaximumBlockSize() == maximumBlockSize
        && history->getMaximumDelayInSamples() == DelayLine::getHistoryReach (layout.sampleRate, maximumBlockSize);
}

DelayLineList::Installed DelayLineList::install (TapListPreparation& preparation)
{
    jassert (preparation.isMade());

    const auto findPlan = [&preparation] (int id) -> TapListPreparation::TapPlan* {
        for (auto& plan : preparation.taps)
            if (plan.id == id)
                return &plan;

        return nullptr;
    };

    std::lock_guard lock (mutex);

    if (preparation.scope != TapListPreparation::Scope::staleTaps)
    {
        if (preparation.generation <= prepared.generation)
            return Installed::superseded;

        if (preparation.scope == TapListPreparation::Scope::wholeList)
            std::swap (history, preparation.history);
        else if (historyFits (preparation.layout))
            history->reset();
        else
            return Installed::remake;

        std::swap (wetBuffer, preparation.wetBuffer);
        prepared = { preparation.spec, { preparation.layout.input, preparation.layout.output }, preparation.generation };

        for (int i = 0; i < taps.size(); ++i)
        {
            auto* tap = taps.getUnchecked (i);
            auto* plan = findPlan (tap->getId());
            tap->setPitchStagger (pitchStaggerFor (i));

            if (plan == nullptr || plan->resources == nullptr || ! tap->install (*plan->resources, history.get()))
                tap->detach();
        }

        return Installed::yes;
    }

    if (preparation.generation != prepared.generation)
        return Installed::superseded;

    const auto current = prepared.getTapLayout();

    for (auto* tap : taps)
        if (! isCurrent (*tap, current))
            if (auto* plan = findPlan (tap->getId()); plan != nullptr && plan->resources != nullptr)
                tap->install (*plan->resources, history.get());

    return Installed::yes;
}

std::unique_ptr<TapListPreparation> DelayLineList::planStaleTaps()
{
    std::lock_guard lock (mutex);

    if (! prepared.isPrepared())
        return nullptr;

    const auto current = prepared.getTapLayout();
    std::vector<TapListPreparation::TapPlan> plans;

    for (auto* tap : taps)
        if (! isCurrent (*tap, current))
            plans.push_back ({ tap->getId(), tap->canReuseChainFor (current, true) ? TapResources::Chain::reuse : TapResources::Chain::make, nullptr });

    if (plans.empty())
        return nullptr;

    return std::make_unique<TapListPreparation> (prepared.spec, current, prepared.generation, TapListPreparation::Scope::staleTaps, std::move (plans));
}

void DelayLineList::prepareStaleTaps()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || ! mm->isThisTheMessageThread())
    {
        while (auto preparation = planStaleTaps())
        {
            preparation->makeAll();

            if (install (*preparation) != Installed::yes)
                break;
        }

        return;
    }

    staleTapsTask.start ([this, preparation = std::shared_ptr<TapListPreparation>()]() mutable {
        try
        {
            if (preparation == nullptr)
                preparation = planStaleTaps();

            if (preparation == nullptr)
                return false;

            if (! preparation->makeNext())
            {
                // Taps may have joined meanwhile: plan again until none is left.
                const auto installed = install (*preparation) == Installed::yes;
                preparation.reset();
                return installed;
            }

            return true;
        }
        catch (const std::exception& e)
        {
            KDSP_LOG_ERROR ("Failed to prepare delay lines: {}", e.what());
            return false;
        }
    });
}

void DelayLineList::finishPreparations()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The restore goes first: taps it brings in for another layout are left stale.
    restoreTask.finish();
    staleTapsTask.finish();
}

void DelayLineList::process (juce::dsp::AudioBlock<float>& block, double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature)
{
    std::lock_guard lock (mutex);

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    // Edits that came since the caller's followChanges, if it made one.
    for (auto* tap : taps)
        tap->updateValues();

    // The input once for all taps; they read it at their own delays.
    history->write (juce::dsp::AudioBlock<const float> (block));

    if (numChannels > static_cast<size_t> (wetBuffer.getNumChannels()) || numSamples > static_cast<size_t> (wetBuffer.getNumSamples()))
    {
        // Larger than prepared for: every tap renders first, since the block is also the output.
        for (auto* tap : taps)
            tap->process (block, bpm, timeSignature);

        block.clear();

        for (auto* tap : taps)
            tap->addTo (block);

        return;
    }

    // Every tap reads the unchanged input; the sum goes to the side and replaces it at the end.
    auto wet = juce::dsp::AudioBlock<float> (wetBuffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
    wet.clear();

    const auto numTaps = taps.size();

    for (auto* tap : taps)
        tap->latchBlock (bpm, timeSignature);

    if (numTaps > 0)
        taps.getUnchecked (0)->prefetch (static_cast<int> (numSamples));

    // Eight taps at a time, so that their filters run side by side in one pass while their
    // outputs are still in cache for the sum.
    constexpr int group = 8;

    for (int first = 0; first < numTaps; first += group)
    {
        const auto end = juce::jmin (numTaps, first + group);
        bool started[group] {};
        HighLowPassFilter::Job jobs[group];
        int numJobs = 0;

        for (int i = first; i < end; ++i)
        {
            // The next tap's delay memory arrives while this one renders.
            if (i + 1 < numTaps)
                taps.getUnchecked (i + 1)->prefetch (static_cast<int> (numSamples));

            auto* tap = taps.getUnchecked (i);
            started[i - first] = tap->startBlock (block, bpm, timeSignature);

            if (started[i - first])
                if (auto job = tap->getFilterJob())
                    jobs[numJobs++] = *job;
        }

        HighLowPassFilter::processTogether (jobs, numJobs);

        for (int i = first; i < end; ++i)
            if (started[i - first])
                taps.getUnchecked (i)->finishBlock();

        addGroupTo (wet, first, end);
    }

    block.copyFrom (wet);
}

void DelayLineList::addGroupTo (juce::dsp::AudioBlock<float>& wet, int first, int end)
{
    static_assert (maximumMixTerms >= 8);
    constexpr int maximumChannels = GroupSum::maximumChannels;
    const auto numChannels = static_cast<int> (wet.getNumChannels());
    const auto numSamples = static_cast<int> (wet.getNumSamples());
    const auto numInGroup = end - first;
    GroupSum::ChannelTerms terms[maximumChannels];
    bool together = numChannels <= maximumChannels && numInGroup <= maximumMixTerms;

    // The wet sum was cleared just before the first group.
    if (first == 0 && numChannels <= maximumChannels)
        groupSum.begin (numChannels);

    for (int i = first; i < end && together; ++i)
    {
        MixTerm byChannel[maximumChannels];
        together = taps.getUnchecked (i)->getMixTerms (numChannels, numSamples, byChannel);

        for (int ch = 0; together && ch < numChannels; ++ch)
            terms[ch][static_cast<size_t> (i - first)] = byChannel[ch];
    }

    if (! together)
    {
        if (numChannels <= maximumChannels)
            groupSum.finish (wet);

        for (int i = first; i < end; ++i)
            taps.getUnchecked (i)->addTo (wet);

        return;
    }

    // One pass per output channel for the whole group, each tap's mix added in tap order;
    // channels that the group reaches alike share one pass.
    GroupSum::ChannelPeaks peaks[maximumChannels];
    groupSum.add (wet, terms, numInGroup, peaks);

    if (end == taps.size())
        groupSum.finish (wet);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numInGroup; ++i)
            taps.getUnchecked (first + i)->pushLevel (ch, peaks[ch][static_cast<size_t> (i)]);
}

void DelayLineList::reset()
{
    std::lock_guard lock (mutex);

    for (auto* tap : taps)
        tap->reset();
}

//==============================================================================
std::unique_ptr<flat::DelayLineListT> DelayLineList::toFlat()
{
    std::lock_guard lock (mutex);

    auto state = std::make_unique<flat::DelayLineListT>();

    for (auto* tap : taps)
        state->delayLines.push_back (tap->toFlat());

    return state;
}

bool DelayLineList::fromFlat (const flat::DelayLineListT* state, std::function<void (bool)> onFinished)
{
    if (state == nullptr)
        return false;

    JUCE_ASSERT_MESSAGE_THREAD

    cancelRestore();

    // The taps are built at once; their resources, the slow part, are made a slice at a time.
    auto next = std::make_shared<Restore>();
    next->onFinished = std::move (onFinished);

    for (const auto& record : state->delayLines)
    {
        auto tap = std::make_unique<DelayLine> (context->getParameters());

        if (tap->fromFlat (record))
            next->taps.push_back (std::move (tap));
    }

    restore = next;
    restoreTask.start ([this, next] {
        try
        {
            return continueRestore (*next);
        }
        catch (const std::exception& e)
        {
            KDSP_LOG_ERROR ("Failed to restore delay lines: {}", e.what());

            if (restore == next)
                restore.reset();

            if (next->onFinished)
                next->onFinished (false);

            return false;
        }
    });

    return true;
}

bool DelayLineList::continueRestore (Restore& r)
{
    if (! r.planned)
    {
        {
            std::lock_guard lock (mutex);
            r.layout = prepared;
        }

        r.resources.clear();
        r.resources.resize (r.taps.size());
        r.next = 0;
        r.planned = true;
    }

    if (r.layout.isPrepared() && r.next < r.taps.size())
    {
        r.resources[r.next] = DelayLine::makeResources (r.layout.getTapLayout(), false, TapResources::Chain::make);
        ++r.next;
        return true;
    }

    {
        // A prepare slipped in while they were made: make them again for it.
        std::lock_guard lock (mutex);

        if (r.layout.generation != prepared.generation)
        {
            r.planned = false;
            return true;
        }
    }

    commitRestore (r);
    return false;
}

void DelayLineList::commitRestore (Restore& r)
{
    // Taken off first: the callback may start another restore.
    restore.reset();
    removeAll();
    bool stale = false;

    for (size_t i = 0; i < r.taps.size(); ++i)
    {
        std::lock_guard lock (mutex);
        auto& tap = r.taps[i];
        tap->setPitchStagger (pitchStaggerFor (taps.size()));

        // Only a prepare from another thread can come between the last check and here.
        if (r.layout.isPrepared() && (r.layout.generation != prepared.generation || ! tap->install (*r.resources[i], history.get())))
            stale = true;

        const auto* added = taps.add (tap.release());
        notifyUpdated (added->getId(), added);

        if (taps.size() == 1)
            updateLatency();
    }

    if (stale)
        prepareStaleTaps();

    if (r.onFinished)
        r.onFinished (true);
}

void DelayLineList::cancelRestore()
{
    if (restore == nullptr)
        return;

    const auto dropped = restore;
    restore.reset();
    restoreTask.cancel();

    if (dropped->onFinished)
        dropped->onFinished (true);
}

sbkt::Subscription DelayLineList::subscribeToLevelMeter (int id, LevelMeter::Subscriber* subscriber)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* tap = findDelayLine (id))
        return tap->subscribeToLevelMeter (subscriber);

    return {};
}
