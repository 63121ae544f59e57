/*
 * A tap holds offsets rather than absolute values: each sounding value is the global parameter's
 * normalised value plus the tap's offset, converted to real units, so a tap keeps its distance
 * when the global moves. Edits store the offset and then set the entry's bit through markChanged;
 * updateValues later takes the bits and stores the resulting values in the atomics that the
 * entries write to. followMainParameter skips the bits and stores at once. Saved state carries the
 * position and the offsets, not the results, so a restored tap follows the globals it finds. The
 * position stands apart, in bars, and becomes samples only when computeDelayInSamples gets a tempo
 * and time signature.
 */
#include "DelayLine.h"

#include <model/ParameterTypes.h>
#include <model/TimeSignature.h>
#include <model/TypedParameter.h>

#include <cmath>

// The tap's model: its offsets from the global parameters and the values they give, its saved
// state, and the tempo maths that turns its position into a delay. The rendering is in
// DelayLine.cpp.

namespace
{
using TimeSignature = juce::AudioPlayHead::TimeSignature;

// Shared by every instance of the module, so ids stay unique across plug-in instances.
std::atomic<int> nextId { 0 };

// The order here fixes each entry's index in parameters and with it its bit in valuesToUpdate.
// Saved records are matched by type instead, so the order is not part of the format.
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
} // namespace

//==============================================================================
float DelayLine::MainAndGridParameter::getRealValue() const
{
    if (main == nullptr)
        return 0.0f;

    // The sum is not clamped here: a global at 0.8 with an offset of 0.5 hands 1.3 to the
    // conversion.
    return main->convertFrom0to1 (main->getValue() + offset);
}

// Runs the entry's store on the calling thread. The null check also covers the switch stores,
// which dereference main without a check of their own.
void DelayLine::MainAndGridParameter::notify() const
{
    if (main == nullptr)
        return;

    onChange (*this);
}

// Changes the offset only. The caller has to follow with notify or markChanged, or the stored
// value stays the old one.
void DelayLine::MainAndGridParameter::resetOffset()
{
    if (main == nullptr)
        return;

    switch (type)
    {
        // A new tap has no centre or LFE share, whatever the global knobs say.
        case flat::ParameterType::Center:
        case flat::ParameterType::LFE:
            // Cancels a global that stands at 0.5: 0.5 - 0.5 = 0, the start of the range.
            offset = -0.5f;
            break;

        // The filter frequencies start exactly on the global value.
        case flat::ParameterType::HiPass:
        case flat::ParameterType::LowPass:
            offset = 0.0f;
            break;

        default:
            // Spreads a default of 0 to 1 over offsets of -1 to 1: a default of 0.5 gives 0, so
            // the tap starts on the global, while 0.25 gives -0.5.
            offset = 2.0f * main->getDefaultValue() - 1.0f;
            break;
    }
}

//==============================================================================
DelayLine::DelayLine (const juce::Array<juce::AudioProcessorParameter*>& mainParameters)
    : id (++nextId)
{
    createEntries (mainParameters);

    // Not shared yet: this thread may store the values.
    for (auto& entry : parameters)
    {
        entry.resetOffset();
        entry.notify();
    }

    // Sets one bit per entry, with 13 entries 2^13 - 1 = 8191. The first updateValues thus
    // computes every value again and picks up globals that moved after construction.
    valuesToUpdate = static_cast<std::uint32_t> ((1u << parameters.size()) - 1u);
}

DelayLine::DelayLine (const juce::Array<juce::AudioProcessorParameter*>& mainParameters, double positionInBars)
    : DelayLine (mainParameters)
{
    setPosition (positionInBars);
}

DelayLine::~DelayLine() = default;

// Makes one entry per kind, even where the global parameter is missing: such an entry keeps the
// indices aligned with tapKinds, while findEntry and notify pass over it.
void DelayLine::createEntries (const juce::Array<juce::AudioProcessorParameter*>& mainParameters)
{
    // The returned function keeps a reference to a member of this tap, so the entries are usable
    // only while the tap stays at its address.
    const auto storeReal = [] (std::atomic<float>& target) {
        return [&target] (const MainAndGridParameter& e) { target = e.getRealValue(); };
    };

    // Switches take the global's state alone; an offset stored for such a kind has no effect on
    // the value rendered.
    const auto storeSwitch = [] (std::atomic<bool>& target) {
        return [&target] (const MainAndGridParameter& e) { target = e.main->getBoolValue(); };
    };

    static_assert (std::size (tapKinds) < 32, "one bit of valuesToUpdate per entry");
    parameters.reserve (std::size (tapKinds));

    for (const auto kind : tapKinds)
    {
        MainAndGridParameter entry;
        entry.main = findParameterOfType (mainParameters, kind);
        entry.type = kind;
        entry.inverted = entry.main != nullptr && entry.main->isInverted();

        switch (kind)
        {
            case flat::ParameterType::Volume: entry.onChange = storeReal (volumeDb); break;
            case flat::ParameterType::Center: entry.onChange = storeReal (center); break;
            case flat::ParameterType::LFE: entry.onChange = storeReal (lfeDb); break;
            case flat::ParameterType::VolumeEnabled: entry.onChange = storeSwitch (volumeEnabled); break;
            case flat::ParameterType::Pan: entry.onChange = storeReal (pan); break;
            case flat::ParameterType::FrontRear: entry.onChange = storeReal (frontRear); break;
            case flat::ParameterType::TopBottom: entry.onChange = storeReal (topBottom); break;
            case flat::ParameterType::PanEnabled: entry.onChange = storeSwitch (panEnabled); break;
            case flat::ParameterType::HiPass: entry.onChange = storeReal (hiPassHz); break;
            case flat::ParameterType::LowPass: entry.onChange = storeReal (lowPassHz); break;
            case flat::ParameterType::HiPassLowPassEnabled: entry.onChange = storeSwitch (hiPassLowPassEnabled); break;
            case flat::ParameterType::Pitch: entry.onChange = storeReal (pitchSemitones); break;
            case flat::ParameterType::PitchEnabled: entry.onChange = storeSwitch (pitchEnabled); break;
            case flat::ParameterType::DryWet:
            default:
                break;
        }

        // Lookups by a parameter's own getType must find this entry, so the type is taken from the
        // parameter that was found.
        if (entry.main != nullptr)
            entry.type = entry.main->getType();

        parameters.push_back (std::move (entry));
    }
}

// Gives null for a kind without an entry and for one whose global parameter is missing, so callers
// may dereference main on any result.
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

// The entry must be the element inside parameters, not a copy, since its index is worked out from
// its address.
void DelayLine::markChanged (const MainAndGridParameter& entry) noexcept
{
    // Released after the offset: whoever takes the bit reads the offset stored with it, or a newer one.
    const auto index = static_cast<std::uint32_t> (&entry - parameters.data());
    valuesToUpdate.fetch_or (1u << index, std::memory_order_release);
}

void DelayLine::updateValues() noexcept
{
    // Takes all the bits in one step: an edit that lands afterwards sets its bit again and waits
    // for the next call, and several edits of one entry before it cost a single store. Bits 101 in
    // binary notify entries 0 and 2.
    auto bits = valuesToUpdate.exchange (0, std::memory_order_acquire);

    for (size_t i = 0; bits != 0; ++i, bits >>= 1)
        if ((bits & 1u) != 0)
            parameters[i].notify();
}

//==============================================================================
float DelayLine::getNormalisedValue (flat::ParameterType kind) const
{
    const auto* entry = findEntry (kind);

    if (entry == nullptr)
        return 0.0f;

    // May lie outside 0 to 1 when the global has moved since the offset was set.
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
    markChanged (*entry);
}

// Leaves the offset alone and defers the new value to the next updateValues, unlike
// followMainParameter.
void DelayLine::mainParameterChanged (const TypedParameter& parameter)
{
    if (auto* entry = findEntry (parameter.getType()))
        markChanged (*entry);
}

void DelayLine::followMainParameter (const TypedParameter& parameter) noexcept
{
    if (auto* entry = findEntry (parameter.getType()))
        entry->notify();
}

void DelayLine::resetParameter (flat::ParameterType kind)
{
    if (auto* entry = findEntry (kind))
    {
        entry->resetOffset();
        markChanged (*entry);
    }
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

    // Text is read on the parameter's own scale, as getValueText writes it, so inverted plays no
    // part here.
    entry->offset = entry->main->getValueForText (text) - entry->main->getValue();
    markChanged (*entry);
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
        // The sign is stored apart because the range conversion takes 0 to 1. On a linear range of
        // 0 to 100, an offset of -0.25 is saved as 25 with negative set. A NaN or infinite offset
        // is saved as magnitude 0.
        const auto magnitude = std::isfinite (offset) ? juce::jmin (std::abs (offset), 1.0f) : 0.0f;
        record->value = getParameterRange (entry.type).convertFrom0to1 (magnitude);
        record->negative = offset < 0.0f;
        state->parameterValues.push_back (std::move (record));
    }

    return state;
}

// Kinds the state has no record for keep their present offset, and of two records for one kind the
// later wins. A null state leaves the tap as it was.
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

        // Undoes the conversion in toFlat; the limit after it keeps a value outside the kind's
        // range from giving an offset beyond -1 to 1.
        const auto normalised = std::isfinite (record->value) ? getParameterRange (record->type).convertTo0to1 (record->value) : 0.0f;
        const auto magnitude = juce::jlimit (0.0f, 1.0f, normalised);
        entry->offset = record->negative ? -magnitude : magnitude;
        markChanged (*entry);
    }

    return true;
}

//==============================================================================
double DelayLine::computeDelayInSamples (double bpm, const TimeSignature& timeSignature) const
{
    // A NaN position or tempo would become a NaN read index; the tap treats a missing tempo as
    // the slowest possible one, which is what a tempo of 0 gives through the formula.
    auto bars = position.load();

    if (std::isnan (bars))
        bars = 0.0;

    double milliseconds = 0.0;

    // A position at or before 0 has no delay, even when the tempo is missing.
    if (bars > 0.0)
    {
        if (std::isfinite (bpm) && bpm > 0.0)
            milliseconds = positionToMilliseconds (bars, bpm, usableTimeSignature (timeSignature));
        else
            milliseconds = maximumDelayMilliseconds;
    }

    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0.
    if (! (milliseconds >= 0.0))
        milliseconds = 0.0;

    // Capped twice: in time, which also catches an infinite position or a tiny tempo, then in
    // samples by maximumDelay. At 48000 Hz, 500 ms gives 24000 samples.
    const auto samples = sampleRate.load() * juce::jmin (milliseconds, maximumDelayMilliseconds) / 1000.0;
    return juce::jlimit (0.0, static_cast<double> (maximumDelay), samples);
}

double DelayLine::positionToMilliseconds (double bars, double bpm, const TimeSignature& timeSignature)
{
    if (bars <= 0.0)
        return 0.0;

    // The tempo counts quarter notes. Half a bar of 6/8 at 120 is 0.5 * (6 * 0.5) = 1.5 quarters
    // of 500 ms, so 750 ms. Tempo and denominator must not be 0; computeDelayInSamples checks the
    // tempo before calling.
    return (4.0 / timeSignature.denominator) * (timeSignature.numerator * bars) * (60000.0 / bpm);
}

double DelayLine::millisecondsToPosition (double milliseconds, double bpm, const TimeSignature& timeSignature)
{
    // Divides by the length of one bar: 750 ms in 6/8 at 120 is 750 / 1500 = 0.5 bars. Negative
    // times give negative positions, where positionToMilliseconds would stop at 0.
    return milliseconds / ((4.0 / timeSignature.denominator) * timeSignature.numerator * (60000.0 / bpm));
}
