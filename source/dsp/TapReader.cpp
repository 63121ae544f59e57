/*
 * Produces one tap's block from one of four sources and crossfades when the source changes. render
 * lets the playing slots follow the tap's delay, borrows or gives back the tap's own shifter,
 * picks the desired source, runs the shifter, then mixes current with target. prepare has to come
 * first, since it sizes the buffers that the shifter and the crossfade write to. Slots hold raw
 * pointers to shifted inputs, so these must outlive their use here or be dropped through
 * leaveShiftedInputs.
 */
#include "TapReader.h"

#include <dsp/PitchShifterPool.h>
#include <dsp/ShiftedInput.h>

void TapReader::prepare (int numInputs, int maximumBlockSize, int pitchLatency)
{
    latency = juce::jmax (0, pitchLatency);
    ownInput.setSize (numInputs, maximumBlockSize);
    ownOutput.setSize (numInputs, maximumBlockSize);
    scratch.setSize (numInputs, maximumBlockSize);
    own.reset();
    reset();
}

// Leaves a borrowed shifter in place; with ownWanted false and both slots unpitched, the next
// render that has a pool gives it back.
void TapReader::reset() noexcept
{
    current = {};
    target = {};
    fading = false;
    fadePosition = 0;
    ownWanted = false;
    ownAge = 0;
    lastPitchOn = false;
    lastFactor = 1.0f;
    started = false;
}

// Switches in place, without a crossfade, because the input may not be read again. A fade under
// way carries on from its position.
void TapReader::leaveShiftedInputs() noexcept
{
    for (auto* slot : { &current, &target })
        if (slot->source == Source::shared)
            *slot = { Source::plain, nullptr, {} };
}

float TapReader::getFilterFactor() const noexcept
{
    const auto& playing = fading ? target : current;

    switch (playing.source)
    {
        case Source::own: return ownFactor;
        case Source::shared: return playing.input != nullptr ? playing.input->getFactor() : 1.0f;
        case Source::unpitched:
        case Source::plain:
        default: return 1.0f;
    }
}

ShiftedInput* TapReader::getInputInUse (int index) const noexcept
{
    const auto& slot = index == 0 ? current : target;

    if (slot.source != Source::shared || (index == 1 && ! fading))
        return nullptr;

    return slot.input;
}

void TapReader::prefetch (const InputHistory& history, const BlockDelayLine::Delay& delay, int numSamples) const noexcept
{
    for (const auto* slot : { &current, &target })
    {
        if (slot == &target && ! fading)
            break;

        // A shared slot is fetched at its own delay, which may be held short of the tap's; a plain
        // one lies one latency further back.
        if (slot->source == Source::shared && slot->input != nullptr)
            slot->input->getHistory().prefetch (slot->delay.whole, numSamples);
        else
            history.prefetch (delay.whole + (slot->source == Source::plain ? latency : 0), numSamples);
    }
}

void TapReader::followSharedDelay (Slot& slot, const Block& block, bool shifting) noexcept
{
    // Moved further back than the shifted input reaches, the tap reads it on at the last delay it
    // reached, as the echo in flight would go on, until another source takes over.
    if (slot.source != Source::shared)
        return;

    if (slot.input->covers (block.delay.whole))
        slot.delay = block.delay;
    else if (shifting)
        ownWanted = true;
}

void TapReader::giveBackOwnShifter (PitchShifterPool* pool) noexcept
{
    if (own == nullptr)
        return;

    if (pool != nullptr)
        pool->giveBack (std::move (own));

    // Without a pool it stays: freeing it here would be the audio thread's work.
}

void TapReader::render (const Block& block, juce::AudioBuffer<float>& output) noexcept
{
    // A factor of exactly 1 counts as not shifting, so 0 semitones takes the plain path and needs
    // no shifter.
    const auto shifting = block.pitchOn && block.canShift && block.factor != 1.0f;

    // Going from factor 1.0 to 1.5 with pitch already on asks for an own shifter. Switching pitch
    // on does not, as lastPitchOn is still false then.
    if (! shifting)
        ownWanted = false;
    else if (lastPitchOn && block.factor != lastFactor)
        ownWanted = true;

    // Comes before the offer is checked, so that an offered input reaching the new delay can
    // cancel the wish raised here.
    followSharedDelay (current, block, shifting);

    if (fading)
        followSharedDelay (target, block, shifting);

    const auto offeredCovers = shifting && block.offered != nullptr && block.offered->covers (block.delay.whole);

    if (offeredCovers)
        ownWanted = false;

    // A shifter of its own only while it is wanted or heard; it warms up unheard first.
    const auto ownHeard = current.source == Source::own || (fading && target.source == Source::own);

    if ((ownWanted || ownHeard) && own == nullptr && block.pool != nullptr)
    {
        // If the pool has none to lend, ownWanted stays set and the next block tries again.
        if ((own = block.pool->borrow (block.offline)) != nullptr)
        {
            own->setTransposeFactor (block.factor);
            own->reset();
            ownFactor = block.factor;
            ownAge = 0;
        }
    }
    else if (! ownWanted && ! ownHeard)
    {
        // A shifter that was fading out comes here in the block after its fade ends at the
        // earliest, since ownHeard is taken before the mix.
        giveBackOwnShifter (block.pool);
    }

    // With a latency of 2048 the shifter must have run 2048 + 4096 = 6144 samples: in blocks of
    // 512 it has done so after 12 and may be chosen in the 13th.
    const auto ownWhole = own != nullptr && ownAge >= static_cast<std::int64_t> (own->getLatencyInSamples()) + ownSettleSamples;

    Slot desired;

    // In order of preference: a shared input that reaches the delay beats the own shifter, which
    // counts only once warmed up. With neither ready, an unpitched tap goes to plain to take on
    // the latency, and others keep what they play.
    if (! block.pitchOn)
        desired = { Source::unpitched, nullptr, {} };
    else if (! shifting)
        desired = { Source::plain, nullptr, {} };
    else if (offeredCovers)
        desired = { Source::shared, block.offered, block.delay };
    else if (ownWhole)
        desired = { Source::own, nullptr, {} };
    else if (current.source == Source::unpitched)
        desired = { Source::plain, nullptr, {} };
    else
        desired = current;

    // A tap that starts (or starts over) has nothing to crossfade from.
    if (! started)
    {
        current = desired;
        started = true;
    }
    else if (! fading && ! desired.isSameAs (current))
    {
        // isSameAs ignores the delay, so a new delay alone starts no fade. desired is worked out
        // afresh each block, so a move passed over during a fade is taken up afterwards if it
        // still applies.
        target = desired;
        fading = true;
        fadePosition = 0;
    }

    // Has to run before renderSlot, which only copies ownOutput.
    if (own != nullptr)
        runOwnShifter (block);

    renderSlot (current, block, output);

    if (fading)
    {
        renderSlot (target, block, scratch);
        const auto step = 1.0f / static_cast<float> (fadeSamples);
        // In blocks of 480 the fade covers 480, 480 and then 64 samples; the remaining 416 of the
        // third block are copied from the incoming source.
        const auto ramp = juce::jmin (block.numSamples, fadeSamples - fadePosition);

        for (int ch = 0; ch < block.numInputs; ++ch)
        {
            auto* out = output.getWritePointer (ch);
            const auto* incoming = scratch.getReadPointer (ch);
            auto gain = static_cast<float> (fadePosition) * step;

            for (int i = 0; i < ramp; ++i)
            {
                // Raised before use, so the first sample gets 1/1024 and the last exactly 1,
                // leaving no step at the end.
                gain += step;
                out[i] += gain * (incoming[i] - out[i]);
            }

            std::copy (incoming + ramp, incoming + block.numSamples, out + ramp);
        }

        fadePosition += ramp;

        if (fadePosition >= fadeSamples)
        {
            current = target;
            target = {};
            fading = false;
        }
    }

    lastPitchOn = block.pitchOn;
    lastFactor = block.factor;
}

void TapReader::runOwnShifter (const Block& block) noexcept
{
    // The own shifter reads the tap's delayed input and runs even while unheard, to warm up.
    for (int ch = 0; ch < block.numInputs; ++ch)
        block.history->read (ch, block.delay.whole, block.delay.fraction, block.gain, block.heardSince, ownInput.getWritePointer (ch), block.numSamples);

    // The pointers passed on cover every prepared channel, so unfilled ones are silenced rather
    // than left with an earlier block's samples.
    for (int ch = block.numInputs; ch < ownInput.getNumChannels(); ++ch)
        ownInput.clear (ch, 0, block.numSamples);

    // Fading out after pitch went off or to 0 semitones, it keeps the pitch it faded out with.
    if (block.pitchOn && block.canShift && block.factor != 1.0f)
        ownFactor = block.factor;

    own->setTransposeFactor (ownFactor);
    own->process (ownInput.getArrayOfReadPointers(), ownOutput.getArrayOfWritePointers(), block.numSamples);
    ownAge += block.numSamples;
}

void TapReader::renderSlot (const Slot& slot, const Block& block, juce::AudioBuffer<float>& destination) noexcept
{
    const auto n = block.numSamples;

    switch (slot.source)
    {
        case Source::own:
            // Delay and gain are already in this signal, applied when ownInput was read.
            for (int ch = 0; ch < block.numInputs; ++ch)
                destination.copyFrom (ch, 0, ownOutput, ch, 0, n);
            return;

        case Source::shared:
        {
            const auto& shifted = slot.input->getHistory();

            for (int ch = 0; ch < block.numInputs; ++ch)
                shifted.read (ch, slot.delay.whole, slot.delay.fraction, block.gain, slot.input->getHeardSince(), destination.getWritePointer (ch), n);
            return;
        }

        case Source::plain:
        {
            // The same fraction one latency further back, so that at 0 semitones the tap is,
            // to the bit, what it is without pitch, later by the latency.
            auto later = block.delay;
            later.whole += latency;
            later.samples += static_cast<float> (latency);

            // With a maximum of 96000, a delay of 95000 plus a latency of 2048 would be 97048, so
            // it is held at 96000.
            if (later.whole > block.history->getMaximumDelayInSamples())
                later.set (static_cast<float> (block.history->getMaximumDelayInSamples()), block.history->getMaximumDelayInSamples());

            for (int ch = 0; ch < block.numInputs; ++ch)
                block.history->read (ch, later.whole, later.fraction, block.gain, block.heardSince, destination.getWritePointer (ch), n);
            return;
        }

        case Source::unpitched:
        default:
            for (int ch = 0; ch < block.numInputs; ++ch)
                block.history->read (ch, block.delay.whole, block.delay.fraction, block.gain, block.heardSince, destination.getWritePointer (ch), n);
            return;
    }
}
