/*
 * Finds plug-in parameters from what a user types and sets them from ID=VALUE texts. Each text is
 * split by parseAssignment, which resolves the key through findParameter and turns the value into
 * a normalised float. applyAssignments does this for the whole list before it touches the plug-in.
 */
#include "Parameters.h"

#include "CommandLine.h"

namespace ormelt_host
{
juce::uint32 getVst3IdForStringId (const juce::String& parameterId)
{
    // Clearing the top bit keeps the id within 0 to 2147483647: a hash of -1 (0xffffffff) becomes
    // 0x7fffffff.
    return static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
}

juce::String getParameterId (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return juce::String (parameter.getParameterIndex());
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
{
    const auto& parameters = plugin.getParameters();

    // Reported ids are tried first, then hashed string IDs, then names, so a name can never hide
    // an id. Within each pass the first match wins.
    for (auto* p : parameters)
        if (getParameterId (*p) == key)
            return p;

    const auto hashed = juce::String (getVst3IdForStringId (key));

    for (auto* p : parameters)
        if (getParameterId (*p) == hashed)
            return p;

    // The large length limit keeps long names from being cut short before the exact comparison.
    for (auto* p : parameters)
        if (p->getName (1024) == key)
            return p;

    return nullptr;
}

ParameterAssignment parseAssignment (juce::AudioPluginInstance& plugin, const juce::String& assignment)
{
    if (! assignment.containsChar ('='))
        throw UsageError ("--set needs ID=VALUE, not '" + assignment.toStdString() + "'");

    // Splitting at the first equals sign leaves later ones in the value: "Mode=text:a=b" passes
    // "a=b" on. Only the key is trimmed.
    const auto key = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = assignment.fromFirstOccurrenceOf ("=", false, false);

    auto* parameter = findParameter (plugin, key);

    if (parameter == nullptr)
        throw UsageError ("the plug-in has no parameter '" + key.toStdString() + "' (see the ids listed by 'info')");

    ParameterAssignment result;
    result.parameter = parameter;

    if (valueText.startsWith ("text:"))
    {
        result.normalisedValue = parameter->getValueForText (valueText.fromFirstOccurrenceOf ("text:", false, false));
        return result;
    }

    const auto number = parseNumber (valueText);

    if (! number || *number < 0.0 || *number > 1.0)
        throw UsageError ("the value of '" + key.toStdString() + "' must be a normalised number from 0 to 1 or text:..., not '"
                          + valueText.toStdString() + "'");

    result.normalisedValue = static_cast<float> (*number);
    return result;
}

std::vector<ParameterAssignment> applyAssignments (juce::AudioPluginInstance& plugin, const juce::StringArray& assignments)
{
    std::vector<ParameterAssignment> parsed;

    // All are checked before any is applied, so a typo changes nothing.
    for (const auto& assignment : assignments)
        parsed.push_back (parseAssignment (plugin, assignment));

    // Assignments run in the order given, so when a parameter is listed twice the last value
    // stands.
    for (const auto& a : parsed)
    {
        a.parameter->beginChangeGesture();
        a.parameter->setValueNotifyingHost (a.normalisedValue);
        a.parameter->endChangeGesture();
    }

    return parsed;
}
} // namespace ormelt_host
