#include "DelayLineList.h"

#include <juce/logging/Log.h>
#include <model/MainParameter.h>
#include <model/PluginContext.h>

#include <algorithm>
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

//==============================================================================
DelayLineList::DelayLineList (PluginContext& contextIn) : context (&contextIn) {}

DelayLineList::~DelayLineList()
{
    // Before anything it prepares for goes.
    pitchPreparation.stop();
}

void DelayLineList::setLatencyCallback (std::function<void (int)> callback)
{
    latencyCallback = std::move (callback);
}

void DelayLineList::notifyUpdated (int id, const DelayLine* line)
{
    subscribers.call ([id, line] (Subscriber& s) { s.onDelayLineUpdated (id, line); });
}

void DelayLineList::requestPitchPreparation (const DelayLine& tap)
{
    // A tap's new pitch may need a shifted input of its own, with pitch on or off (switching it
    // on must find it ready).
    if (tap.getPitchFactorWhenOn() != 1.0f || tap.isPitchWanted())
        pitchPreparation.request();
}

int DelayLineList::computeLatency() const
{
    int latency = 0;

    for (auto* tap : taps)
        latency = juce::jmax (latency, tap->getLatencyInSamples());

    return latency;
}

void DelayLineList::updateLatency()
{
    if (latencyCallback)
        latencyCallback (computeLatency());
}

//==============================================================================
void DelayLineList::addDelayLine (std::unique_ptr<DelayLine>&& line)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (line == nullptr)
        return;

    // The tap's buffers are allocated outside the lock, so the audio thread only ever waits for
    // the append. Its delay memory is the list's shared history.
    PreparedLayout layout;

    {
        std::lock_guard lock (mutex);
        layout = prepared;
    }

    if (layout.isPrepared())
        line->prepare (layout.spec, layout.configuration, &history, &pitchSupport);

    const DelayLine* tap = nullptr;

    {
        std::lock_guard lock (mutex);

        // A prepare of the list slipped in meanwhile: the tap would run with the old layout. Rare
        // enough to prepare it again here, which also guarantees progress against a stream of them.
        if (layout.generation != prepared.generation && prepared.isPrepared())
            line->prepare (prepared.spec, prepared.configuration, &history, &pitchSupport);

        tap = taps.add (line.release());
        notifyUpdated (tap->getId(), tap);

        if (taps.size() == 1)
            updateLatency();
    }

    // Outside the lock, which the preparation thread takes: it may be stopping meanwhile.
    requestPitchPreparation (*tap);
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
        requestPitchPreparation (*tap);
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
        requestPitchPreparation (*tap);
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

        requestPitchPreparation (*tap);
    }
}

void DelayLineList::resetDelayLineParameter (int id, flat::ParameterType kind)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* tap = findDelayLine (id))
    {
        tap->resetParameter (kind);
        notifyUpdated (id, tap);
        requestPitchPreparation (*tap);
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
                tap->followMainParameter (parameter);
                notifyUpdated (tap->getId(), tap);
            }
        }

        subscribers.call ([&parameter] (Subscriber& s) { s.onMainParameterUpdated (parameter); });

        if (parameter.getType() == flat::ParameterType::PitchEnabled)
            updateLatency();

        if (parameter.getType() == flat::ParameterType::Pitch)
            globalPitchMoved = true;
    }

    // What pitch needs is made ready on the preparation thread; the taps never wait for it.
    if (parameter.getType() == flat::ParameterType::PitchEnabled || parameter.getType() == flat::ParameterType::Pitch)
        pitchPreparation.request();
}

std::optional<int> DelayLineList::followMainParameters (const TypedParameter* const* parameters, int numParameters)
{
    std::lock_guard lock (mutex);

    bool pitchSwitch = false;

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& parameter = *parameters[i];

        for (auto* tap : taps)
            tap->followMainParameter (parameter);

        pitchSwitch = pitchSwitch || parameter.getType() == flat::ParameterType::PitchEnabled;
        globalPitchMoved = globalPitchMoved || parameter.getType() == flat::ParameterType::Pitch;
    }

    if (pitchSwitch)
        return computeLatency();

    return std::nullopt;
}

DelayLineList::PitchNeeds DelayLineList::countPitchNeeds() const
{
    if (! pitchSupport.canShift)
        return {};

    int numFactors = 0;
    bool pitchOn = false;

    for (int i = 0; i < taps.size(); ++i)
    {
        const auto* tap = taps.getUnchecked (i);
        pitchOn = pitchOn || tap->isPitchWanted();
        const auto factor = tap->getPitchFactorWhenOn();
        bool counted = factor == 1.0f;

        for (int j = 0; j < i && ! counted; ++j)
            counted = taps.getUnchecked (j)->getPitchFactorWhenOn() == factor;

        numFactors += counted ? 0 : 1;
    }

    if (numFactors == 0)
        return {};

    // One input for each pitch, so that switching pitch on finds them all; with pitch on one to
    // spare for a pitch that joins, and shifters for taps whose pitch is being changed.
    return { pitchOn ? numFactors + 1 : numFactors, pitchOn ? PitchShifterPool::maximumLentInRealTime : 0 };
}

void DelayLineList::preparePitchObjects (PitchPreparation& thread)
{
    // Prepared without the lock, which the audio thread only waits for while they are handed
    // over; made for one layout, they are dropped if a prepare for another came meanwhile.
    while (! thread.shouldStop())
    {
        std::uint64_t generation = 0;
        ShiftedInputs::Layout inputLayout;
        PitchShifterPool::Layout shifterLayout;
        int missingInputs = 0, missingShifters = 0;
        std::vector<std::unique_ptr<ShiftedInput>> unwantedInputs;
        std::vector<std::unique_ptr<PitchShifter>> unwantedShifters;

        {
            std::lock_guard lock (mutex);

            if (! prepared.isPrepared())
                return;

            generation = prepared.generation;
            inputLayout = shiftedInputs.getLayout();
            shifterLayout = shifterPool.getLayout();
            const auto needs = countPitchNeeds();

            // Used inputs and shifters are renewed: Rubber Band's reset does not bring back how it
            // was built, and an offline render starts only fresh ones.
            unwantedInputs = shiftedInputs.takeUsed();
            const auto running = shiftedInputs.countRunning();
            auto surplus = shiftedInputs.removeIdle (juce::jmax (0, needs.numInputs - running));
            std::move (surplus.begin(), surplus.end(), std::back_inserter (unwantedInputs));
            missingInputs = juce::jmax (0, needs.numInputs - running - shiftedInputs.countPristine());

            unwantedShifters = shifterPool.takeIdle (needs.numShifters);
            missingShifters = juce::jmax (0, needs.numShifters - shifterPool.countPristine());

            shiftedInputs.clearShort();
            shifterPool.clearShort();
        }

        // Freed outside the lock.
        unwantedInputs.clear();
        unwantedShifters.clear();

        if (missingInputs == 0 && missingShifters == 0)
            return;

        // One at a time, so that a prepare, or the end, never waits for more than one.
        std::vector<std::unique_ptr<ShiftedInput>> inputs;
        std::vector<std::unique_ptr<PitchShifter>> shifters;

        if (missingInputs > 0)
            inputs.push_back (ShiftedInputs::make (inputLayout));
        else
            shifters.push_back (PitchShifterPool::make (shifterLayout));

        // A layout nothing can be made for ends the round.
        if ((! inputs.empty() && (inputs.front() == nullptr || ! inputs.front()->isPrepared())) || (! shifters.empty() && shifters.front() == nullptr))
            return;

        std::lock_guard lock (mutex);

        if (generation == prepared.generation)
        {
            shiftedInputs.add (inputs);
            shifterPool.add (shifters);
        }
    }
}

//==============================================================================
void DelayLineList::prepare (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& configuration)
{
    {
        // Locked: the message thread may be appending a tap, and the bypass path resetting them.
        std::lock_guard lock (mutex);

        prepared.spec = spec;
        prepared.configuration = configuration;
        ++prepared.generation;

        const auto numInputs = configuration.input.size();
        const auto maximumBlockSize = static_cast<int> (spec.maximumBlockSize);
        const auto blockLength = DelayLine::getPitchBlockLength (spec.sampleRate);
        pitchLatency = numInputs > 0 && maximumBlockSize > 0 ? PitchShifter::getLatencyFor (numInputs, blockLength, spec.sampleRate) : blockLength;
        const auto reach = DelayLine::getHistoryReach (spec.sampleRate, maximumBlockSize, pitchLatency);

        wetBuffer.setSize (static_cast<int> (spec.numChannels), maximumBlockSize, false, false, true);
        history.prepare (numInputs, maximumBlockSize, reach);
        shiftableSince = 0;

        pitchSupport.canShift = numInputs > 0 && PitchShifter::isSupportedSampleRate (spec.sampleRate);
        pitchSupport.pool = &shifterPool;
        pitchSupport.offline = false;

        if (! PitchShifter::isSupportedSampleRate (spec.sampleRate) && spec.sampleRate > 0.0 && unsupportedRateLogged != spec.sampleRate)
        {
            unsupportedRateLogged = spec.sampleRate;
            KDSP_LOG_WARN ("Pitch shift works from {} to {} Hz, not at {} Hz: taps with pitch on sound unshifted, delayed by the latency",
                           PitchShifter::minimumSampleRate,
                           PitchShifter::maximumSampleRate,
                           spec.sampleRate);
        }

        // What was prepared for the same layout is kept; the preparation thread renews it.
        shiftedInputs.prepare ({ spec, numInputs, reach, blockLength });
        shifterPool.prepare ({ numInputs, blockLength, spec.sampleRate, maximumBlockSize });

        for (auto* tap : taps)
            tap->prepare (spec, configuration, &history, &pitchSupport);

        updateLatency();
    }

    pitchPreparation.request();
}

void DelayLineList::process (juce::dsp::AudioBlock<float>& block, double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature, bool offline)
{
    std::lock_guard lock (mutex);

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    pitchSupport.offline = offline;

    // The input once for all taps; they read it at their own delays.
    history.write (juce::dsp::AudioBlock<const float> (block));

    if (numChannels > static_cast<size_t> (wetBuffer.getNumChannels()) || numSamples > static_cast<size_t> (wetBuffer.getNumSamples()))
    {
        // Larger than prepared for: every tap renders first, since the block is also the output,
        // without shifted inputs.
        shiftedInputs.stopAll();

        for (auto* tap : taps)
        {
            tap->leaveShiftedInput();
            tap->process (block, bpm, timeSignature);
        }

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

    offerShiftedInputs (offline);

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

    // A shifted input runs on while a tap still reads it, even one that is leaving it.
    for (auto* tap : taps)
        for (int index = 0; index < 2; ++index)
            if (auto* input = tap->getShiftedInputInUse (index))
                input->wanted = true;

    shiftedInputs.stopUnwanted();
    block.copyFrom (wet);
}

std::int64_t DelayLineList::chooseShiftStart (float factor, bool offline) const
{
    // How far back the taps of this pitch read. Offline the input is shifted from there at once,
    // so that every tap sounds shifted from the start. In real time catching up gains a part of
    // a block per block (catchUpDivisor): a tap of delay d is served after the later of
    // (reach - d) / rate, while the input catches up to it, and d + warmUp - reach, while its
    // window settles on the input that reaches it. The reach that serves the shortest and the
    // longest delays at once serves every delay between them.
    std::int64_t shortest = std::numeric_limits<int>::max(), longest = 0;

    for (auto* tap : taps)
    {
        if (tap->getLatchedFactor() != factor)
            continue;

        shortest = juce::jmin (shortest, static_cast<std::int64_t> (tap->getLatchedDelay()));
        longest = juce::jmax (longest, static_cast<std::int64_t> (tap->getLatchedDelay()));
    }

    const std::int64_t warmUp = pitchLatency + ShiftedInput::settleSamples;
    const std::int64_t rate = ShiftedInputs::catchUpDivisor;
    const auto reach = offline ? longest + warmUp + 1 : (longest + warmUp + rate * shortest) / (1 + rate);
    const auto oldest = history.getEnd() - history.getMaximumDelayInSamples();
    return std::max ({ shiftableSince, oldest, history.getBlockStart() - reach - history.getBlockLength() });
}

void DelayLineList::offerShiftedInputs (bool offline)
{
    int numLent = 0;
    bool anyShifted = false;

    for (auto* tap : taps)
    {
        numLent += tap->holdsOwnShifter() ? 1 : 0;
        const auto factor = tap->getLatchedFactor();
        anyShifted = anyShifted || (factor != 0.0f && factor != 1.0f);
    }

    shifterPool.setNumLent (numLent);

    // Taps at exactly 1 read the input one latency later, which costs next to nothing; taps
    // that left a shifted input still read it while they crossfade away (it was kept running).
    if (anyShifted && pitchSupport.canShift)
    {
        if (globalPitchMoved)
            retuneShiftedInputs();

        for (auto* tap : taps)
        {
            const auto factor = tap->getLatchedFactor();

            if (factor == 0.0f || factor == 1.0f)
                continue;

            auto* input = shiftedInputs.find (factor);

            if (input == nullptr)
                input = shiftedInputs.acquire (factor, chooseShiftStart (factor, offline), offline);

            if (input != nullptr)
            {
                input->wanted = true;
                tap->offerShiftedInput (input);
            }
        }
    }

    globalPitchMoved = false;
    shiftedInputs.process (history, offline);
}

void DelayLineList::retuneShiftedInputs()
{
    // When the global pitch moves and every tap that reads an input moves with it to one new
    // pitch, the input glides there with them instead of each tap taking a shifter of its own:
    // automation costs nothing more than the pitch it moves, and each echo follows it once the
    // input played after the move reaches it.
    for (auto* tap : taps)
    {
        auto* input = tap->getShiftedInputInUse (0);
        const auto factor = tap->getLatchedFactor();

        if (input == nullptr || factor == input->getFactor() || factor == 0.0f || factor == 1.0f || shiftedInputs.find (factor) != nullptr)
            continue;

        bool together = true;

        for (auto* other : taps)
            for (int index = 0; index < 2 && together; ++index)
                if (other->getShiftedInputInUse (index) == input && other->getLatchedFactor() != factor)
                    together = false;

        if (together)
            input->retune (factor);
    }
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
    shiftedInputs.stopAll();

    // Nothing from before the reset is heard again, shifted or not.
    shiftableSince = history.getEnd();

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

bool DelayLineList::fromFlat (const flat::DelayLineListT* state)
{
    if (state == nullptr)
        return false;

    removeAllDelayLines();

    for (const auto& record : state->delayLines)
    {
        auto tap = std::make_unique<DelayLine> (context->getParameters());

        if (tap->fromFlat (record))
            addDelayLine (std::move (tap));
    }

    return true;
}

sbkt::Subscription DelayLineList::subscribeToLevelMeter (int id, LevelMeter::Subscriber* subscriber)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* tap = findDelayLine (id))
        return tap->subscribeToLevelMeter (subscriber);

    return {};
}

int DelayLineList::getNumShiftedInputs()
{
    std::lock_guard lock (mutex);
    return shiftedInputs.size();
}

bool DelayLineList::isPitchPrepared()
{
    std::lock_guard lock (mutex);
    const auto needs = countPitchNeeds();
    return shiftedInputs.countRunning() + shiftedInputs.countPristine() >= needs.numInputs && shifterPool.countPristine() >= needs.numShifters;
}
