/*
 * Loads a plug-in, asks it for its identity, parameters and supported layouts, and prints the
 * answers as JSON or as text. Both forms come from one juce::var tree: the describe functions fill
 * it, and printHumanReadable() reads it back by the same property names, so a renamed key has to
 * change on both sides. The order of the questions matters, because layouts are asked before the
 * plug-in is prepared, latency and tail while it is prepared.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "Layouts.h"
#include "ModuleClassInfo.h"
#include "Parameters.h"
#include "PluginHost.h"
#include "Report.h"

#include <cmath>

namespace ormelt_host
{
namespace
{
// The text output names 48000 Hz in its latency line, so a change here needs one there.
constexpr double probeSampleRate = 48000.0;
constexpr int probeBlockSize = 512;

// JUCE's VST3 wrapper builds a component's class id from this prefix, then the manufacturer
// code and the plug-in code as four characters each.
constexpr juce::uint8 juceComponentIdPrefix[] { 0xab, 0xcd, 0xef, 0x01, 0x91, 0x82, 0xfa, 0xeb };

juce::var makeObject()
{
    return juce::var (new juce::DynamicObject());
}

// The object must come from makeObject(), since getDynamicObject() is null for any other kind of
// var. Copies of a var share the object by reference count, so the property shows up in all of
// them.
void set (juce::var& object, const juce::Identifier& name, const juce::var& value)
{
    object.getDynamicObject()->setProperty (name, value);
}

juce::String hex32 (int value)
{
    // The cast to unsigned gives negative ids their two's complement digits: -1 becomes
    // 0xffffffff, and 255 becomes 0x000000ff.
    return "0x" + juce::String::toHexString (static_cast<juce::uint32> (value)).paddedLeft ('0', 8);
}

juce::var describeIdentity (const LoadedPlugin& loaded, double latencySeconds, int latencySamples, double tailSeconds)
{
    const auto& d = loaded.description;
    auto& plugin = *loaded.instance;
    auto identity = makeObject();

    set (identity, "name", d.name);
    set (identity, "descriptiveName", d.descriptiveName);
    set (identity, "vendor", d.manufacturerName);
    set (identity, "version", d.version);
    set (identity, "category", d.category);
    set (identity, "format", d.pluginFormatName);
    set (identity, "path", loaded.bundle.getFullPathName());
    set (identity, "uniqueId", hex32 (d.uniqueId));
    set (identity, "deprecatedUid", hex32 (d.deprecatedUid));

    // When no class id is found, the keys below are left out rather than set empty;
    // printHumanReadable() checks for them with hasProperty().
    if (const auto classId = findAudioClassId (findModuleBinary (loaded.bundle).getFullPathName().toStdString(),
                                               d.name.toStdString()))
    {
        // A group size of 0 leaves out the spaces, so the 16 bytes become 32 hex digits in a row.
        set (identity, "classId", juce::String::toHexString (classId->data(), 16, 0).toUpperCase());

        // The last eight bytes can be read as codes only if the first eight are this prefix;
        // another id may hold any bytes there.
        if (std::equal (std::begin (juceComponentIdPrefix), std::end (juceComponentIdPrefix), classId->begin()))
        {
            // The four characters have no terminating zero, so the length has to be passed: bytes
            // 8 to 11 here, 12 to 15 for the plug-in code.
            set (identity, "manufacturerCode", juce::String (juce::CharPointer_ASCII (reinterpret_cast<const char*> (classId->data() + 8)), 4));
            set (identity, "pluginCode", juce::String (juce::CharPointer_ASCII (reinterpret_cast<const char*> (classId->data() + 12)), 4));
        }
    }

    set (identity, "isInstrument", d.isInstrument);
    set (identity, "acceptsMidi", plugin.acceptsMidi());
    set (identity, "producesMidi", plugin.producesMidi());
    set (identity, "hasEditor", plugin.hasEditor());
    set (identity, "latencySamples", latencySamples);
    set (identity, "latencyMs", latencySeconds * 1000.0);
    // JSON has no number for infinity, so an endless tail is written as a string and a reader has
    // to expect either type.
    set (identity, "tailSeconds", std::isfinite (tailSeconds) ? juce::var (tailSeconds) : juce::var ("infinite"));

    juce::Array<juce::var> programs;

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        programs.add (plugin.getProgramName (i));

    set (identity, "programs", programs);
    return identity;
}

juce::var describeParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::var> list;

    for (auto* p : plugin.getParameters())
    {
        auto entry = makeObject();
        const auto defaultValue = p->getDefaultValue();

        set (entry, "index", p->getParameterIndex());
        set (entry, "id", getParameterId (*p));
        set (entry, "name", p->getName (1024));
        set (entry, "label", p->getLabel());
        // The default is the normalised value from 0 to 1; defaultText is how the plug-in itself
        // writes that value.
        set (entry, "default", defaultValue);
        set (entry, "defaultText", p->getText (defaultValue, 1024));
        set (entry, "steps", p->getNumSteps());
        set (entry, "discrete", p->isDiscrete());
        set (entry, "automatable", p->isAutomatable());
        // Without a bypass parameter the getter returns null, which equals no entry, so all of
        // them get false.
        set (entry, "bypass", p == plugin.getBypassParameter());
        list.add (entry);
    }

    return list;
}

juce::var describeLayouts (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::var> list;

    for (const auto& in : getNamedChannelSets())
    {
        // Pairs every input set with every output set, refused pairs included, so n named sets
        // give n * n entries.
        for (const auto& out : getNamedChannelSets())
        {
            auto entry = makeObject();
            set (entry, "input", in.name);
            set (entry, "output", out.name);
            set (entry, "supported", plugin.checkBusesLayoutSupported (makeBusesLayout (plugin, { in.set, out.set })));
            list.add (entry);
        }
    }

    return list;
}

void printHumanReadable (const juce::var& info)
{
    const auto& identity = info["plugin"];

    report (identity["name"].toString() + " " + identity["version"].toString() + " by " + identity["vendor"].toString());
    report ("  format:     " + identity["format"].toString() + ", " + identity["path"].toString());
    report ("  category:   " + identity["category"].toString());
    report ("  unique id:  " + identity["uniqueId"].toString() + " (deprecated " + identity["deprecatedUid"].toString() + ")");

    if (identity.hasProperty ("classId"))
        report ("  class id:   " + identity["classId"].toString());

    if (identity.hasProperty ("manufacturerCode"))
        report ("  codes:      manufacturer " + identity["manufacturerCode"].toString() + ", plug-in " + identity["pluginCode"].toString());

    report ("  latency:    " + identity["latencySamples"].toString() + " samples at 48000 Hz");
    report ("  tail:       " + identity["tailSeconds"].toString() + " s");
    report (juce::String ("  MIDI:       ") + (static_cast<bool> (identity["acceptsMidi"]) ? "accepts MIDI" : "no MIDI input"));
    report (juce::String ("  editor:     ") + (static_cast<bool> (identity["hasEditor"]) ? "yes" : "no"));

    // getArray() is null for a var that is not an array. describeIdentity() sets "programs" even
    // when there are none, so the dereference below holds; the same goes for the two lists further
    // down.
    juce::StringArray programs;
    for (const auto& p : *identity["programs"].getArray())
        programs.add (p.toString());
    report ("  programs:   " + (programs.isEmpty() ? juce::String ("none exposed") : programs.joinIntoString (", ")));

    report ("");
    report ("Parameters (index, id, name, default, text of the default, steps):");

    for (const auto& p : *info["parameters"].getArray())
    {
        // The padding lines up the columns but cuts nothing: a name longer than 26 characters
        // pushes the rest of its row to the right.
        report ("  " + juce::String (static_cast<int> (p["index"])).paddedLeft (' ', 3)
                + "  " + p["id"].toString().paddedRight (' ', 11)
                + "  " + p["name"].toString().paddedRight (' ', 26)
                + "  " + juce::String (static_cast<double> (p["default"]), 4).paddedRight (' ', 7)
                + "  " + p["defaultText"].toString().paddedRight (' ', 12)
                + "  " + p["steps"].toString()
                + (static_cast<bool> (p["bypass"]) ? "  (host bypass)" : ""));
    }

    report ("");
    report ("Layouts (input:output):");
    juce::StringArray accepted, rejected;

    // The conditional picks one of the two lists by reference, and the pair is added to that one.
    for (const auto& l : *info["layouts"].getArray())
        (static_cast<bool> (l["supported"]) ? accepted : rejected).add (l["input"].toString() + ":" + l["output"].toString());

    report ("  accepted:   " + accepted.joinIntoString (" "));
    report ("  rejected:   " + rejected.joinIntoString (" "));
}
} // namespace

int runInfo (const juce::StringArray& arguments)
{
    const Options options (arguments, { { "plugin", true }, { "json", false } });
    // require() throws before anything is loaded when --plugin is missing.
    auto loaded = loadPlugin (options.require ("plugin"), probeSampleRate, probeBlockSize);
    auto& plugin = *loaded.instance;

    // Layouts are asked before the plug-in is prepared: an active VST3 processor cannot be.
    const auto layouts = describeLayouts (plugin);
    const auto parameters = describeParameters (plugin);

    // A plug-in may work out its latency and tail for the sample rate when it is prepared, so both
    // are read after this and before releaseResources().
    plugin.prepareToPlay (probeSampleRate, probeBlockSize);
    letPluginSettle();
    const auto latency = plugin.getLatencySamples();
    const auto tail = plugin.getTailLengthSeconds();
    plugin.releaseResources();

    auto info = makeObject();
    // The latency goes in as seconds and as samples: 480 samples at 48000 Hz are 0.01 s, which
    // describeIdentity() writes as 10 ms.
    set (info, "plugin", describeIdentity (loaded, latency / probeSampleRate, latency, tail));
    set (info, "parameters", parameters);
    set (info, "layouts", layouts);

    if (options.has ("json"))
        report (juce::JSON::toString (info));
    else
        printHumanReadable (info);

    return 0;
}
} // namespace ormelt_host
