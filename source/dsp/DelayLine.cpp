#include "DelayLine.h"

#include <dsp/AddAndPeak.h>

#include <juce/logging/Log.h>

#include <algorithm>
#include <cmath>

// The tap's rendering: prepare, the three steps of a block, the sum into the output and the
// meter. Its model (offsets, values, saved state, tempo maths) is in DelayLineState.cpp.

namespace
{
using TimeSignature = juce::AudioPlayHead::TimeSignature;

float decibelsToGain (float db)
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

struct PitchShifterSettings
{
    int blockLength;
    int interval;
};

int maximumDelayInSamples (double sampleRate)
{
    return juce::roundToInt (sampleRate * DelayLine::maximumDelayMilliseconds / 1000.0);
}

PitchShifterSettings pitchShifterSettings (double sampleRate)
{
    // Rounding the rate to single precision first keeps 44.1 kHz at exactly 4410 and 1764.
    const auto rate = static_cast<double> (static_cast<float> (sampleRate));
    return { static_cast<int> (rate * 0.1), static_cast<int> (rate * 0.04) };
}

float transposeFactor (float semitones)
{
    return std::pow (2.0f, semitones / 12.0f);
}
} // namespace

//==============================================================================
void DelayLine::prepare (juce::dsp::ProcessSpec spec, const kdsp::ChannelConfiguration& configuration, InputHistory* sharedHistory)
{
    const TapLayout target (spec, configuration);
    const auto chain = canReuseChainFor (target, sharedHistory != nullptr) ? TapResources::Chain::reuse : TapResources::Chain::make;
    auto resources = makeResources (target, sharedHistory == nullptr, chain);
    install (*resources, sharedHistory);
}

std::unique_ptr<TapResources> DelayLine::makeResources (const TapLayout& layout, bool withOwnHistory, TapResources::Chain chain)
{
    auto resources = std::make_unique<TapResources> (layout, chain);
    auto& r = *resources;
    const auto numInputs = layout.input.size();
    const auto numOutputs = layout.output.size();
    const auto maximumBlockSize = layout.maximumBlockSize;
    const auto settings = pitchShifterSettings (layout.sampleRate);
    juce::dsp::ProcessSpec spec { layout.sampleRate, static_cast<juce::uint32> (juce::jmax (0, maximumBlockSize)), static_cast<juce::uint32> (numInputs) };

    r.maximumDelay = maximumDelayInSamples (layout.sampleRate);
    r.filters.prepare (spec);

    if (chain == TapResources::Chain::make)
    {
        r.chainOutputBuffer.setSize (numInputs, maximumBlockSize);
        r.chainOutputBuffer.clear();

        if (withOwnHistory)
        {
            r.ownHistory = std::make_unique<InputHistory>();
            r.ownHistory->prepare (numInputs, maximumBlockSize, getHistoryReach (layout.sampleRate, maximumBlockSize));
        }

        // The shifter's delay is the block length wherever it fits; the dry path is aligned to
        // what is reported here, and a tap at 0 semitones plays the filtered input that much later.
        r.pitchShifter = std::make_unique<PitchShifter>();

        if (numInputs > 0 && maximumBlockSize > 0)
            r.pitchShifter->configure (numInputs, settings.blockLength, settings.interval, layout.sampleRate, maximumBlockSize);

        r.pitchLatency = numInputs > 0 && maximumBlockSize > 0 ? r.pitchShifter->getLatencyInSamples() : settings.blockLength;
        r.pitchOutputBuffer.setSize (numInputs, maximumBlockSize);
        r.pitchOutputBuffer.clear();
        r.pannerOutputBuffer.setSize (numOutputs, maximumBlockSize);
        r.pannerOutputBuffer.clear();
    }

    spec.numChannels = static_cast<juce::uint32> (numOutputs);

    if (! r.surroundPanner.prepare (spec, { layout.input, layout.output }))
        KDSP_LOG_ERROR ("Failed to prepare surround panner for {} => {}",
                        layout.input.getDescription().toStdString(),
                        layout.output.getDescription().toStdString());

    return resources;
}

bool DelayLine::install (TapResources& r, InputHistory* sharedHistory) noexcept
{
    if (r.chain == TapResources::Chain::reuse)
    {
        // Another install may have changed the chain since the resources were made for it.
        if (! canReuseChainFor (r.layout, sharedHistory != nullptr))
            return false;

        pitchShifter->reset();
        chainOutputBuffer.clear();
        pitchOutputBuffer.clear();
        pannerOutputBuffer.clear();

        if (ownHistory != nullptr)
            ownHistory->reset();
    }
    else
    {
        std::swap (chainOutputBuffer, r.chainOutputBuffer);
        std::swap (pitchOutputBuffer, r.pitchOutputBuffer);
        std::swap (pannerOutputBuffer, r.pannerOutputBuffer);
        std::swap (pitchShifter, r.pitchShifter);
        // With a shared history the resources bring none, and the tap's own goes with the old ones.
        std::swap (ownHistory, r.ownHistory);
        pitchLatency = r.pitchLatency;
    }

    // Made or reset before the tap's place in the list was known; nothing has gone through it yet.
    pitchShifter->setStagger (pitchStagger);

    std::swap (filters, r.filters);
    std::swap (surroundPanner, r.surroundPanner);
    layout = r.layout;
    sampleRate = r.layout.sampleRate;
    maximumDelay = r.maximumDelay;
    history = sharedHistory != nullptr ? sharedHistory : ownHistory.get();

    // Whatever the tap heard and rendered before belongs to the old layout.
    listening = false;
    blockLatched = false;
    delay.set (delay.samples, maximumDelay);
    pitchMix = 0.0f;
    pitchStarted = false;
    pending = {};
    renderedSamples = 0;
    mixedSource = nullptr;

    levelMeter.prepareToPlay (layout.output.size());
    return true;
}

void DelayLine::setPitchStagger (double fraction) noexcept
{
    pitchStagger = fraction;

    if (pitchShifter != nullptr)
        pitchShifter->setStagger (fraction);
}

int DelayLine::getHistoryReach (double sampleRate, int maximumBlockSize)
{
    return maximumDelayInSamples (sampleRate) + maximumBlockSize + 2;
}

int DelayLine::getPitchLatency (double sampleRate, int numInputs)
{
    const auto blockLength = pitchShifterSettings (sampleRate).blockLength;
    return numInputs > 0 ? PitchShifter::getLatencyFor (numInputs, blockLength, sampleRate) : blockLength;
}

float DelayLine::limitCutOff (float hz) const
{
    // The filter is unstable at or above Nyquist, where a 20 kHz low-pass lies below 40 kHz.
    const auto upper = static_cast<float> (sampleRate.load() * 0.49);
    return std::isfinite (hz) ? juce::jlimit (1.0f, upper, hz) : upper;
}

void DelayLine::process (const juce::dsp::AudioBlock<float>& block, double bpm, const TimeSignature& timeSignature)
{
    updateValues();

    if (! startBlock (block, bpm, timeSignature))
        return;

    if (auto job = getFilterJob())
        filters.process (job->block);

    finishBlock();
}

bool DelayLine::startBlock (const juce::dsp::AudioBlock<float>& block, double bpm, const TimeSignature& timeSignature)
{
    renderedSamples = 0;
    mixedSource = nullptr;
    pending = {};

    const auto blockSamples = juce::jmin (static_cast<int> (block.getNumSamples()), chainOutputBuffer.getNumSamples());
    const auto numChainChannels = chainOutputBuffer.getNumChannels();
    // A tap prepared for a wider layout than the block carries reads only what is there.
    const auto numInputs = juce::jmin (numChainChannels, static_cast<int> (block.getNumChannels()));

    if (blockSamples <= 0 || numInputs <= 0 || pannerOutputBuffer.getNumChannels() == 0 || history == nullptr)
    {
        blockLatched = false;
        return false;
    }

    if (ownHistory != nullptr)
        ownHistory->write (juce::dsp::AudioBlock<const float> (block).getSubBlock (0, static_cast<size_t> (blockSamples)));

    // Shared, the history holds the block as its owner wrote it, never longer than prepared.
    const auto numSamples = juce::jmin (blockSamples, history->getBlockLength());

    if (numSamples <= 0)
    {
        blockLatched = false;
        return false;
    }

    if (! listening)
    {
        heardSince = history->getBlockStart();
        listening = true;
    }

    if (! blockLatched)
        latchBlock (bpm, timeSignature);

    blockLatched = false;
    delay = latchedDelay;

    const auto filtersOn = hiPassLowPassEnabled.load();
    const auto gain = volumeEnabled.load() ? decibelsToGain (volumeDb.load()) : 1.0f;

    for (int ch = 0; ch < numInputs; ++ch)
        history->read (ch, delay.whole, delay.fraction, gain, heardSince, chainOutputBuffer.getWritePointer (ch), numSamples);

    // The filters come before the shift, so their cut-offs are the tap's own at every pitch.
    if (filtersOn)
        filters.setCutoffFrequencies (limitCutOff (hiPassHz.load()), limitCutOff (lowPassHz.load()));

    surroundPanner.setEnabled (panEnabled.load());
    surroundPanner.setPan (pan.load() / 100.0f);
    surroundPanner.setTopBottom (topBottom.load() / 100.0f);
    surroundPanner.setFrontRear (frontRear.load() / 100.0f);
    surroundPanner.setCenter (center.load() / 100.0f);
    surroundPanner.setLfe (decibelsToGain (lfeDb.load()));

    pending = { numSamples, numInputs, filtersOn };
    return true;
}

void DelayLine::latchBlock (double bpm, const TimeSignature& timeSignature) noexcept
{
    latchedPitchOn = pitchEnabled.load();
    latchedFactor = transposeFactor (pitchSemitones.load());
    latchedDelay.set (static_cast<float> (computeDelayInSamples (bpm, timeSignature)), maximumDelay);
    blockLatched = true;
}

std::optional<HighLowPassFilter::Job> DelayLine::getFilterJob() noexcept
{
    // Switched off, the filters pass the signal and keep their state.
    if (! pending.filtersOn || pending.numSamples <= 0)
        return std::nullopt;

    auto chainOutput = juce::dsp::AudioBlock<float> (chainOutputBuffer)
                           .getSubsetChannelBlock (0, static_cast<size_t> (pending.numInputs))
                           .getSubBlock (0, static_cast<size_t> (pending.numSamples));
    return HighLowPassFilter::Job { &filters, chainOutput };
}

void DelayLine::finishBlock()
{
    const auto numSamples = pending.numSamples;
    const auto n = static_cast<size_t> (numSamples);

    if (numSamples <= 0)
        return;

    for (int ch = pending.numInputs; ch < chainOutputBuffer.getNumChannels(); ++ch)
        chainOutputBuffer.clear (ch, 0, numSamples);

    auto& source = renderPitch (numSamples);
    const auto sourceBlock = juce::dsp::AudioBlock<float> (source).getSubBlock (0, n);
    auto destination = juce::dsp::AudioBlock<float> (pannerOutputBuffer).getSubBlock (0, n);

    // While no pan gain moves, the panner only gives its gains, and addTo mixes the source into
    // the output in one pass per channel instead of the panner rendering stage after stage.
    mixedSource = surroundPanner.processOrGetGains (sourceBlock, destination, n, outputGains) ? &source : nullptr;
    renderedSamples = numSamples;
    measureSourcePeaks();
    pending = {};
}

juce::AudioBuffer<float>& DelayLine::renderPitch (int numSamples) noexcept
{
    const auto target = latchedPitchOn ? 1.0f : 0.0f;

    if (! pitchStarted)
    {
        pitchMix = target;
        pitchStarted = true;
    }

    // Off and settled, the shifter only keeps the input, so that switching on finds the delay
    // one latency back already filled.
    if (pitchMix == 0.0f && target == 0.0f)
    {
        pitchShifter->skip (chainOutputBuffer.getArrayOfReadPointers(), numSamples);
        return chainOutputBuffer;
    }

    // At a rate the shifter does not support a tap plays the delayed input, unshifted.
    pitchShifter->setTransposeFactor (PitchShifter::isSupportedSampleRate (sampleRate.load()) ? latchedFactor : 1.0f);
    pitchShifter->process (chainOutputBuffer.getArrayOfReadPointers(), pitchOutputBuffer.getArrayOfWritePointers(), numSamples);

    if (pitchMix == target)
        return pitchOutputBuffer;

    // A switch crossfades between the unshifted chain and the shifter, whose output trails it by
    // the latency: the dry path makes the same move.
    const auto step = 1.0f / static_cast<float> (pitchSwitchFadeSamples);
    auto mixAfter = pitchMix;

    for (int ch = 0; ch < pitchOutputBuffer.getNumChannels(); ++ch)
    {
        auto* out = pitchOutputBuffer.getWritePointer (ch);
        const auto* unpitched = chainOutputBuffer.getReadPointer (ch);
        auto mix = pitchMix;

        for (int i = 0; i < numSamples; ++i)
        {
            mix = target > mix ? juce::jmin (target, mix + step) : juce::jmax (target, mix - step);
            out[i] = unpitched[i] + mix * (out[i] - unpitched[i]);
        }

        mixAfter = mix;
    }

    pitchMix = mixAfter;
    return pitchOutputBuffer;
}

void DelayLine::measureSourcePeaks() noexcept
{
    sourcePeaks = { -1.0f, -1.0f };

    if (mixedSource == nullptr)
        return;

    // Measuring a source costs one read of it; it pays where it spares measuring more outputs.
    // Outputs fed alike are summed and measured once (GroupSum), so only distinct gains count.
    const auto numSources = std::min<int> (static_cast<int> (outputGains.numInputs), std::min (mixedSource->getNumChannels(), 2));
    std::array<std::array<float, 2>, 3> distinct {};
    int numFedFromOne = 0;

    for (size_t ch = 0; ch < outputGains.numOutputs && numFedFromOne <= numSources; ++ch)
    {
        const std::array<float, 2> gains { outputGains.gains[ch][0], numSources > 1 ? outputGains.gains[ch][1] : 0.0f };

        if ((gains[0] == 0.0f) == (gains[1] == 0.0f))
            continue;

        if (std::find (distinct.begin(), distinct.begin() + numFedFromOne, gains) == distinct.begin() + numFedFromOne)
            distinct[static_cast<size_t> (numFedFromOne++)] = gains;
    }

    if (numFedFromOne <= numSources)
        return;

    for (int ch = 0; ch < numSources; ++ch)
        sourcePeaks[static_cast<size_t> (ch)] = findPeak (mixedSource->getReadPointer (ch), renderedSamples);
}

bool DelayLine::getMixTerms (int numChannels, int numSamples, MixTerm* terms) const noexcept
{
    if (renderedSamples != numSamples || numSamples <= 0 || pannerOutputBuffer.getNumChannels() != numChannels)
        return false;

    if (mixedSource != nullptr)
    {
        if (static_cast<int> (outputGains.numOutputs) != numChannels)
            return false;

        const auto* first = mixedSource->getReadPointer (0);
        const auto* second = outputGains.numInputs > 1 && mixedSource->getNumChannels() > 1 ? mixedSource->getReadPointer (1) : nullptr;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& gains = outputGains.gains[static_cast<size_t> (ch)];
            terms[ch] = { first, gains[0], second, gains[1], sourcePeaks[0], second != nullptr ? sourcePeaks[1] : -1.0f };
        }

        return true;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        terms[ch] = { pannerOutputBuffer.getReadPointer (ch), 1.0f, nullptr, 0.0f };

    return true;
}

void DelayLine::addTo (juce::dsp::AudioBlock<float>& block)
{
    // The meter is fed here, in the same pass as the sum, and with only the samples the last
    // process wrote: the rest of the buffer still holds an older, longer block.
    const auto n = juce::jmin (static_cast<int> (block.getNumSamples()), renderedSamples);
    const auto numChannels = juce::jmin (static_cast<int> (block.getNumChannels()), pannerOutputBuffer.getNumChannels());

    if (mixedSource != nullptr)
    {
        const auto* first = mixedSource->getReadPointer (0);
        const auto* second = outputGains.numInputs > 1 && mixedSource->getNumChannels() > 1 ? mixedSource->getReadPointer (1) : nullptr;

        for (int ch = 0; ch < static_cast<int> (outputGains.numOutputs); ++ch)
        {
            const auto& gains = outputGains.gains[static_cast<size_t> (ch)];
            const auto peak = ch < numChannels ? addMixAndFindPeak (block.getChannelPointer (static_cast<size_t> (ch)), first, gains[0], second, gains[1], n)
                                               : addMixAndFindPeak (nullptr, first, gains[0], second, gains[1], renderedSamples);
            levelMeter.push ({ ch, static_cast<double> (peak) });
        }

        return;
    }

    for (int ch = 0; ch < pannerOutputBuffer.getNumChannels(); ++ch)
    {
        const auto* source = pannerOutputBuffer.getReadPointer (ch);
        const auto peak = ch < numChannels ? addAndFindPeak (block.getChannelPointer (static_cast<size_t> (ch)), source, n)
                                           : findPeak (source, renderedSamples);
        levelMeter.push ({ ch, static_cast<double> (peak) });
    }
}

void DelayLine::prefetch (int numSamples) const noexcept
{
    if (history != nullptr)
        history->prefetch ((blockLatched ? latchedDelay : delay).whole, numSamples);
}

void DelayLine::reset()
{
    // What the history holds from before is not heard: the tap starts from silence again.
    listening = false;
    blockLatched = false;
    filters.reset();

    if (pitchShifter != nullptr)
        pitchShifter->reset();

    pitchMix = 0.0f;
    pitchStarted = false;
    chainOutputBuffer.clear();
    pannerOutputBuffer.clear();
    mixedSource = nullptr;
    surroundPanner.reset();
}

int DelayLine::getLatencyInSamples() const noexcept
{
    return pitchEnabled.load() ? pitchLatency.load() : 0;
}

sbkt::Subscription DelayLine::subscribeToLevelMeter (LevelMeter::Subscriber* subscriber)
{
    return levelMeter.subscribe (subscriber);
}
