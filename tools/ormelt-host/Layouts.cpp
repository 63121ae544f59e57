/*
 * Translates between channel layouts and the short names used on the command line, with one table
 * serving both directions. parseLayoutPair looks up both halves of IN:OUT there, toString writes a
 * pair back in the same form, and makeBusesLayout turns a pair into a layout that the caller can
 * offer to a plug-in.
 */
#include "Layouts.h"

#include "CommandLine.h"

namespace ormelt_host
{
const std::vector<NamedChannelSet>& getNamedChannelSets()
{
    static const std::vector<NamedChannelSet> sets {
        { "mono", juce::AudioChannelSet::mono() },
        { "stereo", juce::AudioChannelSet::stereo() },
        { "5.1", juce::AudioChannelSet::create5point1() },
        { "7.1.2", juce::AudioChannelSet::create7point1point2() },
        { "7.1.4", juce::AudioChannelSet::create7point1point4() },
    };

    return sets;
}

std::optional<juce::AudioChannelSet> findChannelSet (const juce::String& name)
{
    for (const auto& named : getNamedChannelSets())
        if (named.name.equalsIgnoreCase (name.trim()))
            return named.set;

    return {};
}

juce::String getChannelSetName (const juce::AudioChannelSet& set)
{
    for (const auto& named : getNamedChannelSets())
        if (named.set == set)
            return named.name;

    if (set.isDisabled())
        return "disabled";

    // A set outside the table falls back to JUCE's description, which findChannelSet may not
    // recognise.
    return set.getDescription();
}

juce::String LayoutPair::toString() const
{
    return getChannelSetName (input) + ":" + getChannelSetName (output);
}

LayoutPair parseLayoutPair (const juce::String& text)
{
    if (! text.containsChar (':'))
        throw UsageError ("--layout must be IN:OUT (e.g. stereo:7.1.4), not '" + text.toStdString() + "'");

    // The first colon splits the text, so "stereo:7.1.4" gives "stereo" and "7.1.4". An empty half
    // matches no name and is rejected below.
    const auto in = findChannelSet (text.upToFirstOccurrenceOf (":", false, false));
    const auto out = findChannelSet (text.fromFirstOccurrenceOf (":", false, false));

    if (! in || ! out)
        throw UsageError ("unknown channel layout in '" + text.toStdString() + "' (known: mono, stereo, 5.1, 7.1.2, 7.1.4)");

    return { *in, *out };
}

juce::AudioProcessor::BusesLayout makeBusesLayout (const juce::AudioPluginInstance& plugin, const LayoutPair& pair)
{
    // This is a copy: the plug-in keeps its layout until the caller applies the returned one.
    auto layout = plugin.getBusesLayout();

    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        throw CommandFailure ("the plug-in has no main input and output bus");

    layout.inputBuses.getReference (0) = pair.input;
    layout.outputBuses.getReference (0) = pair.output;
    return layout;
}
} // namespace ormelt_host
