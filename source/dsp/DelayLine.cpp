#include "DelayLine.h"

#include <dsp/AddAndPeak.h>
#include <dsp/ShiftedInput.h>

#include <juce/logging/Log.h>
#include <plugin/ParameterTypes.h>
#include <plugin/TypedParameter.h>

#include <algorithm>
#include <cmath>

namespace
{
using TimeSignature = juce::AudioPlayHead::TimeSignature;

// Shared by every instance of the module, so ids stay unique across plug-in instances.
std::atomic<int> nextId { 0 };

constexpr flat::ParameterType tapKinds[] {
    flat::ParameterType::Volume,
    flat::ParameterType::Center,
    flat::ParameterType::LFE,
    flat::ParameterType::VolumeEnabled,
    flat::ParameterType::Pan,
    flat::ParameterType::FrontRear,
    flat::ParameterType::TopBottom,
    flat::ParameterType::PanEnabled,
    flat::ParameterType::HiPass,
    flat::ParameterType::LowPass,
    flat::ParameterType::HiPassLowPassEnabled,
    flat::ParameterType::Pitch,
    flat::ParameterType::PitchEnabled,
};

float decibelsToGain (float db)
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

TimeSignature usableTimeSignature (const TimeSignature& ts)
{
    return ts.numerator > 0 && ts.denominator > 0 ? ts : TimeSignature {};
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

// How long a tap takes to go over between its own shifter and a shifted input.
constexpr int sharedCrossfadeSamples = 1024;

// After a start the own shifter's first frames see the silence before it; its window is shorter.
constexpr int ownSettleSamples = 4096;
} // namespace

//==============================================================================
float DelayLine::MainAndGridParameter::getRealValue() const
{
    if (main == nullptr)
        return 0.0f;

    return main->convertFrom0to1 (main->getValue() + offset);
}

void DelayLine::MainAndGridParameter::notify() const
{
    if (main == nullptr)
        return;

    onChange (*this);
}

void DelayLine::MainAndGridParameter::resetOffset()
{
    if (main == nullptr)
        return;

    switch (type)
    {
        // A new tap has no centre or LFE share, whatever the global knobs say.
        case flat::ParameterType::Center:
        case flat::ParameterType::LFE:
            offset = -0.5f;
            break;

        case flat::ParameterType::HiPass:
        case flat::ParameterType::LowPass:
            offset = 0.0f;
            break;

        default:
            offset = 2.0f * main->getDefaultValue() - 1.0f;
            break;
    }

    notify();
}

//==============================================================================
DelayLine::DelayLine (const juce::Array<juce::AudioProcessorParameter*>& mainParameters)
    : id (++nextId)
{
    createEntries (mainParameters);

    for (auto& entry : parameters)
    {
        entry.resetOffset();
        entry.notify();
    }
}

DelayLine::DelayLine (const juce::Array<juce::AudioProcessorParameter*>& mainParameters, double positionInBars)
    : DelayLine (mainParameters)
{
    setPosition (positionInBars);
}

DelayLine::~DelayLine() = default;

void DelayLine::createEntries (const juce::Array<juce::AudioProcessorParameter*>& mainParameters)
{
    const auto storeReal = [] (std::atomic<float>& target)
    {
        return [&target] (const MainAndGridParameter& e) { target = e.getRealValue(); };
    };

    const auto storeSwitch = [] (std::atomic<bool>& target)
    {
        return [&target] (const MainAndGridParameter& e) { target = e.main->getBoolValue(); };
    };

    parameters.reserve (std::size (tapKinds));

    for (const auto kind : tapKinds)
    {
        MainAndGridParameter entry;
        entry.main = findParameterOfType (mainParameters, kind);
        entry.type = kind;
        entry.inverted = entry.main != nullptr && entry.main->isInverted();

        switch (kind)
        {
            case flat::ParameterType::Volume:               entry.onChange = storeReal (volumeDb); break;
            case flat::ParameterType::Center:               entry.onChange = storeReal (center); break;
            case flat::ParameterType::LFE:                  entry.onChange = storeReal (lfeDb); break;
            case flat::ParameterType::VolumeEnabled:        entry.onChange = storeSwitch (volumeEnabled); break;
            case flat::ParameterType::Pan:                  entry.onChange = storeReal (pan); break;
            case flat::ParameterType::FrontRear:            entry.onChange = storeReal (frontRear); break;
            case flat::ParameterType::TopBottom:            entry.onChange = storeReal (topBottom); break;
            case flat::ParameterType::PanEnabled:           entry.onChange = storeSwitch (panEnabled); break;
            case flat::ParameterType::HiPass:               entry.onChange = storeReal (hiPassHz); break;
            case flat::ParameterType::LowPass:              entry.onChange = storeReal (lowPassHz); break;
            case flat::ParameterType::HiPassLowPassEnabled: entry.onChange = storeSwitch (hiPassLowPassEnabled); break;
            case flat::ParameterType::Pitch:                entry.onChange = storeReal (pitchSemitones); break;
            case flat::ParameterType::PitchEnabled:         entry.onChange = storeSwitch (pitchEnabled); break;
            case flat::ParameterType::DryWet:
            default:
                break;
        }

        if (entry.main != nullptr)
            entry.type = entry.main->getType();

        parameters.push_back (std::move (entry));
    }
}

DelayLine::MainAndGridParameter* DelayLine::findEntry (flat::ParameterType kind)
{
    for (auto& entry : parameters)
        if (entry.main != nullptr && entry.type == kind)
            return &entry;

    return nullptr;
}

const DelayLine::MainAndGridParameter* DelayLine::findEntry (flat::ParameterType kind) const
{
    return const_cast<DelayLine*> (this)->findEntry (kind);
}

//==============================================================================
float DelayLine::getNormalisedValue (flat::ParameterType kind) const
{
    const auto* entry = findEntry (kind);

    if (entry == nullptr)
        return 0.0f;

    const auto value = entry->main->getValue() + entry->offset;
    return entry->inverted ? 1.0f - value : value;
}

void DelayLine::setNormalisedValue (flat::ParameterType kind, float value)
{
    auto* entry = findEntry (kind);

    if (entry == nullptr)
        return;

    auto v = juce::jlimit (0.0f, 1.0f, value);

    if (entry->inverted)
        v = 1.0f - v;

    entry->offset = v - entry->main->getValue();
    entry->notify();
}

void DelayLine::mainParameterChanged (const TypedParameter& parameter)
{
    // The shifter first: pitch must not come on before it can sound.
    if (parameter.getType() == flat::ParameterType::PitchEnabled && parameter.getBoolValue()
        && pitchShifter == nullptr && preparedSpec.sampleRate > 0.0)
        pitchShifter = makePitchShifter (preparedSpec, preparedConfiguration);

    followMainParameter (parameter);
}

void DelayLine::followMainParameter (const TypedParameter& parameter) noexcept
{
    if (auto* entry = findEntry (parameter.getType()))
        entry->notify();
}

void DelayLine::resetParameter (flat::ParameterType kind)
{
    if (auto* entry = findEntry (kind))
        entry->resetOffset();
}

juce::String DelayLine::getValueText (flat::ParameterType kind) const
{
    const auto* entry = findEntry (kind);
    return entry != nullptr ? juce::String (entry->getRealValue(), 1) : juce::String();
}

void DelayLine::setValueFromText (flat::ParameterType kind, const juce::String& text)
{
    auto* entry = findEntry (kind);

    if (entry == nullptr)
        return;

    entry->offset = entry->main->getValueForText (text) - entry->main->getValue();
    entry->notify();
}

float DelayLine::getRealValue (flat::ParameterType kind) const
{
    const auto* entry = findEntry (kind);
    return entry != nullptr ? entry->getRealValue() : 0.0f;
}

float DelayLine::getOffset (flat::ParameterType kind) const
{
    const auto* entry = findEntry (kind);
    return entry != nullptr ? static_cast<float> (entry->offset) : 0.0f;
}

//==============================================================================
void DelayLine::prepare (juce::dsp::ProcessSpec spec, const kdsp::ChannelConfiguration& configuration, InputHistory* sharedHistory)
{
    sampleRate = spec.sampleRate;

    const auto numInputs = configuration.input.size();
    const auto numOutputs = configuration.output.size();
    const auto maximumBlockSize = static_cast<int> (spec.maximumBlockSize);

    spec.numChannels = static_cast<juce::uint32> (numInputs);
    chainOutputBuffer.setSize (numInputs, maximumBlockSize);
    chainOutputBuffer.clear();

    if (sharedHistory != nullptr)
    {
        ownHistory.reset();
        history = sharedHistory;
    }
    else
    {
        if (ownHistory == nullptr)
            ownHistory = std::make_unique<InputHistory>();

        ownHistory->prepare (numInputs, maximumBlockSize, maximumDelayInSamples (spec.sampleRate));
        history = ownHistory.get();
    }

    listening = false;
    // From the spec, not the history: a shared one may be in use on the audio thread meanwhile.
    delay.set (delay.samples, maximumDelayInSamples (spec.sampleRate));
    filters.prepare (spec);
    shiftedFilters.prepare (spec);
    sharedOutputBuffer.setSize (numInputs, maximumBlockSize);
    leaveShiftedInput();
    chainRan = true;

    pitchOutputBuffer.setSize (numInputs, maximumBlockSize);
    pitchOutputBuffer.clear();

    preparedSpec = spec;
    preparedConfiguration = configuration;

    const auto settings = pitchShifterSettings (spec.sampleRate);

    if (numInputs > 0 && maximumBlockSize > 0)
    {
        // The shifter's real delay: the block length, except at the few rates where its window
        // needs more. The dry path is aligned to what is reported here, shifter or not.
        pitchLatency = PitchShifter::getLatencyFor (numInputs, settings.blockLength, spec.sampleRate);

        // Without pitch there is no shifter to prepare: it comes when pitch does.
        if (isPitchWanted())
        {
            if (pitchShifter == nullptr)
                pitchShifter = std::make_unique<PitchShifter>();

            pitchShifter->configure (numInputs, settings.blockLength, settings.interval, spec.sampleRate, maximumBlockSize);
        }
        else
        {
            pitchShifter.reset();
        }
    }
    else
    {
        pitchLatency = settings.blockLength;
        pitchShifter.reset();
    }
    pitchWasRunning = false;

    spec.numChannels = static_cast<juce::uint32> (numOutputs);
    pannerOutputBuffer.setSize (numOutputs, maximumBlockSize);
    pannerOutputBuffer.clear();
    renderedSamples = 0;
    mixedSource = nullptr;

    if (! surroundPanner.prepare (spec, configuration))
        KDSP_LOG_ERROR ("Failed to prepare surround panner for {} => {}",
                        configuration.input.getDescription().toStdString(),
                        configuration.output.getDescription().toStdString());

    levelMeter.prepareToPlay (numOutputs);
}

double DelayLine::computeDelayInSamples (double bpm, const TimeSignature& timeSignature) const
{
    // A NaN position or tempo would become a NaN read index; the tap treats a missing tempo as
    // the slowest possible one, which is what a tempo of 0 gives through the formula.
    auto bars = position.load();

    if (std::isnan (bars))
        bars = 0.0;

    double milliseconds = 0.0;

    if (bars > 0.0)
    {
        if (std::isfinite (bpm) && bpm > 0.0)
            milliseconds = positionToMilliseconds (bars, bpm, usableTimeSignature (timeSignature));
        else
            milliseconds = maximumDelayMilliseconds;
    }

    if (! (milliseconds >= 0.0))
        milliseconds = 0.0;

    const auto samples = sampleRate.load() * juce::jmin (milliseconds, maximumDelayMilliseconds) / 1000.0;
    return juce::jlimit (0.0, static_cast<double> (history->getMaximumDelayInSamples()), samples);
}

float DelayLine::limitCutOff (float hz) const
{
    // The filter is unstable at or above Nyquist, where a 20 kHz low-pass lies below 40 kHz.
    const auto upper = static_cast<float> (sampleRate.load() * 0.49);
    return std::isfinite (hz) ? juce::jlimit (1.0f, upper, hz) : upper;
}

void DelayLine::process (const juce::dsp::AudioBlock<float>& block, double bpm, const TimeSignature& timeSignature)
{
    if (! startBlock (block, bpm, timeSignature))
        return;

    if (auto job = getFilterJob())
        filters.process (job->block);

    if (auto job = getShiftedFilterJob())
        shiftedFilters.process (job->block);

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
        return false;

    if (ownHistory != nullptr)
        ownHistory->write (juce::dsp::AudioBlock<const float> (block).getSubBlock (0, static_cast<size_t> (blockSamples)));

    // Shared, the history holds the block as its owner wrote it, never longer than prepared.
    const auto numSamples = juce::jmin (blockSamples, history->getBlockLength());

    if (numSamples <= 0)
        return false;

    if (! listening)
    {
        heardSince = history->getBlockStart();
        listening = true;
    }

    const auto gainOn = volumeEnabled.load();
    const auto filtersOn = hiPassLowPassEnabled.load();

    if (! pitchLatched)
        latchPitch();

    pitchLatched = false;
    const auto pitchOn = latchedPitchOn;

    delay.set (static_cast<float> (computeDelayInSamples (bpm, timeSignature)), history->getMaximumDelayInSamples());
    const auto gain = gainOn ? decibelsToGain (volumeDb.load()) : 1.0f;

    // A shifted input is read only where it reaches back as far as the tap's delay, and only the
    // one the tap reads already until it has left it.
    bool sharedTarget = false;

    if (sharedInput != nullptr && (! pitchOn || ! sharedInput->isRunning()))
        leaveShiftedInput();

    if (pitchOn && offeredInput != nullptr && offeredInput->covers (delay.whole) && (sharedInput == nullptr || sharedInput == offeredInput))
    {
        if (sharedInput == nullptr)
        {
            sharedInput = offeredInput;
            sharedMix = 0.0f;
            shiftedFilters.reset();
        }

        sharedTarget = true;
    }

    offeredInput = nullptr;
    const auto sharedRuns = sharedInput != nullptr;
    const auto ownRuns = ! sharedRuns || ! sharedTarget || sharedMix < 1.0f;

    // Moved further back than the shifted input reaches, the tap reads it on at the last delay it
    // reached until its own shifter takes over: the echo in flight goes on, as it would in the
    // tap's own shifter, instead of falling silent.
    if (sharedRuns && sharedInput->covers (delay.whole))
        sharedDelay = delay;

    // The chain's filters and shifter pick up from silence after resting.
    if (ownRuns && ! chainRan)
        filters.reset();

    chainRan = ownRuns;

    if (filtersOn)
        filters.setCutoffFrequencies (limitCutOff (hiPassHz.load()), limitCutOff (lowPassHz.load()));

    // After the shift the same filters sit at cut-offs moved by the factor, as the spectrum is.
    if (filtersOn && sharedRuns)
        shiftedFilters.setCutoffFrequencies (limitCutOff (hiPassHz.load() * sharedInput->getFactor()),
                                             limitCutOff (lowPassHz.load() * sharedInput->getFactor()));

    surroundPanner.setEnabled (panEnabled.load());
    surroundPanner.setPan (pan.load() / 100.0f);
    surroundPanner.setTopBottom (topBottom.load() / 100.0f);
    surroundPanner.setFrontRear (frontRear.load() / 100.0f);
    surroundPanner.setCenter (center.load() / 100.0f);
    surroundPanner.setLfe (decibelsToGain (lfeDb.load()));

    if (pitchShifter != nullptr)
        pitchShifter->setTransposeFactor (latchedFactor);

    if (ownRuns)
        for (int ch = 0; ch < numInputs; ++ch)
            history->read (ch, delay.whole, delay.fraction, gain, heardSince, chainOutputBuffer.getWritePointer (ch), numSamples);

    if (sharedRuns)
    {
        const auto& shifted = sharedInput->getHistory();

        for (int ch = 0; ch < numInputs; ++ch)
            shifted.read (ch, sharedDelay.whole, sharedDelay.fraction, gain, sharedInput->getHeardSince(), sharedOutputBuffer.getWritePointer (ch), numSamples);
    }

    pending = { numSamples, numInputs, filtersOn, pitchOn, ownRuns, sharedRuns, sharedTarget };
    return true;
}

float DelayLine::latchPitch() noexcept
{
    latchedPitchOn = pitchEnabled.load();
    latchedFactor = transposeFactor (pitchSemitones.load());
    pitchLatched = true;
    return getLatchedFactor();
}

float DelayLine::getPitchFactor() const
{
    return isPitchWanted() ? transposeFactor (pitchSemitones.load()) : 0.0f;
}

void DelayLine::leaveShiftedInput() noexcept
{
    sharedInput = nullptr;
    offeredInput = nullptr;
    sharedMix = 0.0f;
}

int DelayLine::getPitchBlockLength (double sampleRate)
{
    return pitchShifterSettings (sampleRate).blockLength;
}

std::optional<HighLowPassFilter::Job> DelayLine::getFilterJob() noexcept
{
    // Switched off, the filters pass the signal and keep their state.
    if (! pending.filtersOn || ! pending.ownRuns || pending.numSamples <= 0)
        return std::nullopt;

    auto chainOutput = juce::dsp::AudioBlock<float> (chainOutputBuffer)
                           .getSubsetChannelBlock (0, static_cast<size_t> (pending.numInputs))
                           .getSubBlock (0, static_cast<size_t> (pending.numSamples));
    return HighLowPassFilter::Job { &filters, chainOutput };
}

std::optional<HighLowPassFilter::Job> DelayLine::getShiftedFilterJob() noexcept
{
    if (! pending.filtersOn || ! pending.sharedRuns || pending.numSamples <= 0)
        return std::nullopt;

    auto shifted = juce::dsp::AudioBlock<float> (sharedOutputBuffer)
                       .getSubsetChannelBlock (0, static_cast<size_t> (pending.numInputs))
                       .getSubBlock (0, static_cast<size_t> (pending.numSamples));
    return HighLowPassFilter::Job { &shiftedFilters, shifted };
}

void DelayLine::finishBlock()
{
    const auto numSamples = pending.numSamples;
    const auto numChainChannels = chainOutputBuffer.getNumChannels();
    const auto pitchOn = pending.pitchOn;
    const auto n = static_cast<size_t> (numSamples);

    if (numSamples <= 0)
        return;

    for (int ch = pending.numInputs; ch < numChainChannels; ++ch)
    {
        chainOutputBuffer.clear (ch, 0, numSamples);
        sharedOutputBuffer.clear (ch, 0, numSamples);
    }

    const auto shifterRuns = pitchOn && pending.ownRuns && pitchShifter != nullptr;

    if (shifterRuns)
    {
        if (! pitchWasRunning)
        {
            pitchShifter->reset();
            ownWarmUp = pitchShifter->getLatencyInSamples() + ownSettleSamples;
        }

        pitchShifter->process (chainOutputBuffer.getArrayOfReadPointers(), pitchOutputBuffer.getArrayOfWritePointers(), numSamples);
    }
    else if (pitchOn && pending.ownRuns)
    {
        // Switched on before the shifter was ready: silent, as the shifter's first block length
        // would be, and it starts from silence once it comes.
        pitchOutputBuffer.clear (0, numSamples);
    }

    pitchWasRunning = shifterRuns;

    if (pitchOn && pending.sharedRuns)
        blendSharedInput (numSamples);
    else if (shifterRuns)
        ownWarmUp = juce::jmax (0, ownWarmUp - numSamples);

    auto& source = ! pitchOn ? chainOutputBuffer : (pending.ownRuns ? pitchOutputBuffer : sharedOutputBuffer);
    const auto sourceBlock = juce::dsp::AudioBlock<float> (source).getSubBlock (0, n);
    auto destination = juce::dsp::AudioBlock<float> (pannerOutputBuffer).getSubBlock (0, n);

    // While no pan gain moves, the panner only gives its gains, and addTo mixes the source into
    // the output in one pass per channel instead of the panner rendering stage after stage.
    mixedSource = surroundPanner.processOrGetGains (sourceBlock, destination, n, outputGains) ? &source : nullptr;
    renderedSamples = numSamples;
    measureSourcePeaks();
    pending = {};
}

void DelayLine::blendSharedInput (int numSamples) noexcept
{
    // Going over to the shifted input, or back once the own shifter's output is whole again;
    // every channel takes the same ramp.
    const auto step = 1.0f / static_cast<float> (sharedCrossfadeSamples);
    auto mix = sharedMix;
    auto warmUp = ownWarmUp;

    if (pending.ownRuns)
    {
        for (int ch = 0; ch < pending.numInputs; ++ch)
        {
            auto* own = pitchOutputBuffer.getWritePointer (ch);
            const auto* shared = sharedOutputBuffer.getReadPointer (ch);
            mix = sharedMix;
            warmUp = ownWarmUp;

            for (int i = 0; i < numSamples; ++i)
            {
                if (warmUp > 0)
                    --warmUp;

                if (pending.sharedTarget)
                    mix = juce::jmin (1.0f, mix + step);
                else if (warmUp == 0)
                    mix = juce::jmax (0.0f, mix - step);

                own[i] += mix * (shared[i] - own[i]);
            }
        }
    }

    sharedMix = mix;
    ownWarmUp = warmUp;

    if (! pending.sharedTarget && sharedMix == 0.0f)
        sharedInput = nullptr;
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
        history->prefetch (delay.whole, numSamples);
}

void DelayLine::reset()
{
    // What the history holds from before is not heard: the tap starts from silence again.
    listening = false;
    filters.reset();
    shiftedFilters.reset();
    leaveShiftedInput();
    chainOutputBuffer.clear();
    pannerOutputBuffer.clear();
    mixedSource = nullptr;
    surroundPanner.reset();

    if (pitchShifter != nullptr)
        pitchShifter->reset();
}

int DelayLine::getLatencyInSamples() const noexcept
{
    return pitchEnabled.load() ? pitchLatency.load() : 0;
}

bool DelayLine::isPitchWanted() const
{
    if (pitchEnabled.load())
        return true;

    // The global switch may be on already while the tap has not heard of it yet.
    const auto* entry = findEntry (flat::ParameterType::PitchEnabled);
    return entry != nullptr && entry->main->getBoolValue();
}

std::unique_ptr<PitchShifter> DelayLine::makePitchShifter (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& configuration)
{
    const auto numInputs = configuration.input.size();
    const auto maximumBlockSize = static_cast<int> (spec.maximumBlockSize);

    if (numInputs <= 0 || maximumBlockSize <= 0)
        return nullptr;

    const auto settings = pitchShifterSettings (spec.sampleRate);
    auto shifter = std::make_unique<PitchShifter>();
    shifter->configure (numInputs, settings.blockLength, settings.interval, spec.sampleRate, maximumBlockSize);
    return shifter;
}

std::unique_ptr<PitchShifter> DelayLine::exchangePitchShifter (std::unique_ptr<PitchShifter> shifter) noexcept
{
    std::swap (pitchShifter, shifter);
    pitchWasRunning = false;
    return shifter;
}

sbkt::Subscription DelayLine::subscribeToLevelMeter (LevelMeter::Subscriber* subscriber)
{
    return levelMeter.subscribe (subscriber);
}

//==============================================================================
std::unique_ptr<flat::DelayLineT> DelayLine::toFlat() const
{
    auto state = std::make_unique<flat::DelayLineT>();
    state->position = getPosition();

    for (const auto& entry : parameters)
    {
        auto record = std::make_unique<flat::ParameterValueT>();
        record->type = entry.type;

        // The format keeps a magnitude in the kind's units and a sign: offsets so small that the
        // skewed range maps them onto its start come back as 0.
        const float offset = entry.offset;
        const auto magnitude = std::isfinite (offset) ? juce::jmin (std::abs (offset), 1.0f) : 0.0f;
        record->value = getParameterRange (entry.type).convertFrom0to1 (magnitude);
        record->negative = offset < 0.0f;
        state->parameterValues.push_back (std::move (record));
    }

    return state;
}

bool DelayLine::fromFlat (const std::unique_ptr<flat::DelayLineT>& state)
{
    if (state == nullptr)
        return false;

    // A damaged state must not put a NaN or infinite position on the timeline.
    setPosition (std::isfinite (state->position) ? state->position : 0.0);

    for (const auto& record : state->parameterValues)
    {
        if (record == nullptr)
            continue;

        auto* entry = findEntry (record->type);

        if (entry == nullptr)
            continue;

        const auto normalised = std::isfinite (record->value) ? getParameterRange (record->type).convertTo0to1 (record->value) : 0.0f;
        const auto magnitude = juce::jlimit (0.0f, 1.0f, normalised);
        entry->offset = record->negative ? -magnitude : magnitude;
        entry->notify();
    }

    return true;
}

//==============================================================================
double DelayLine::positionToMilliseconds (double bars, double bpm, const TimeSignature& timeSignature)
{
    if (bars <= 0.0)
        return 0.0;

    return (4.0 / timeSignature.denominator) * (timeSignature.numerator * bars) * (60000.0 / bpm);
}

double DelayLine::millisecondsToPosition (double milliseconds, double bpm, const TimeSignature& timeSignature)
{
    return milliseconds / ((4.0 / timeSignature.denominator) * timeSignature.numerator * (60000.0 / bpm));
}
