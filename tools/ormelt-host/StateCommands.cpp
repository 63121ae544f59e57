/*
 * Runs the two commands that move a plug-in's state between a new instance and a binary file.
 * Saving loads the plug-in, applies any --set values and then reads the state; loading hands the
 * file's bytes to an instance and can write out what that instance then returns.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "Parameters.h"
#include "PluginHost.h"
#include "Report.h"
#include "StateFile.h"

namespace ormelt_host
{
namespace
{
constexpr double loadSampleRate = 48000.0;
constexpr int loadBlockSize = 512;
} // namespace

int runSaveState (const juce::StringArray& arguments)
{
    const Options options (arguments, { { "plugin", true }, { "output", true }, { "set", true, true } });
    const auto outputPath = options.require ("output");

    auto loaded = loadPlugin (options.require ("plugin"), loadSampleRate, loadBlockSize);

    if (options.has ("set"))
    {
        applyAssignments (*loaded.instance, options.getAll ("set"));
        letPluginSettle();
    }

    const auto state = getPluginState (*loaded.instance);
    const auto file = writeBinaryFile (outputPath, state);
    report ("Saved " + juce::String (state.getSize()) + " bytes of " + loaded.description.name + " state to " + file.getFullPathName());
    return 0;
}

int runLoadState (const juce::StringArray& arguments)
{
    const Options options (arguments, { { "plugin", true }, { "state", true }, { "output", true } });
    // Read before the plug-in is loaded, so a missing or unreadable file ends the command without
    // starting one.
    const auto state = readBinaryFile (options.require ("state"));

    auto loaded = loadPlugin (options.require ("plugin"), loadSampleRate, loadBlockSize);
    setPluginState (*loaded.instance, state);
    letPluginSettle();
    report ("Loaded " + juce::String (state.getSize()) + " bytes of state into " + loaded.description.name);

    if (options.has ("output"))
    {
        // Asked of the instance rather than copied from the input, so the saved bytes show what
        // the plug-in made of the state and may differ from it.
        const auto again = getPluginState (*loaded.instance);
        const auto file = writeBinaryFile (options.require ("output"), again);
        report ("Saved " + juce::String (again.getSize()) + " bytes of state to " + file.getFullPathName());
    }

    return 0;
}
} // namespace ormelt_host
