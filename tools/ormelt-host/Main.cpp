/*
 * Picks a command by the first argument, runs it and turns the outcome into the exit code: 2 for a
 * wrong command line, 1 for a failure while running, otherwise what the command returns. Commands
 * signal trouble by throwing, and main prints the message. Help requests and unknown commands are
 * answered before JUCE is initialised.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "Report.h"
#include "X11Support.h"

#include <JuceHeader.h>

namespace
{
using CommandFunction = int (*) (const juce::StringArray&);

CommandFunction findCommand (const juce::String& name)
{
    if (name == "info")
        return ormelt_host::runInfo;
    if (name == "render")
        return ormelt_host::runRender;
    if (name == "save-state")
        return ormelt_host::runSaveState;
    if (name == "load-state")
        return ormelt_host::runLoadState;
    if (name == "snapshot")
        return ormelt_host::runSnapshot;
    // Null tells main that the name is unknown; matching is case-sensitive.
    return nullptr;
}

bool isHelp (const juce::String& argument)
{
    return argument == "--help" || argument == "-h" || argument == "help";
}
} // namespace

int main (int argc, char* argv[])
{
    // Before anything can open a display, and before a plug-in can print to stdout.
    ormelt_host::x11::prepareForThreadsAndErrors();
    ormelt_host::separateReportFromPluginOutput();

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    if (arguments.isEmpty())
    {
        ormelt_host::reportError ("no command given (see 'ormelt-host --help')");
        return 2;
    }

    const auto commandName = arguments[0];
    // With the name removed, the command receives its own options alone.
    arguments.remove (0);

    if (isHelp (commandName))
    {
        ormelt_host::report (ormelt_host::getUsage());
        return 0;
    }

    const auto command = findCommand (commandName);

    if (command == nullptr)
    {
        ormelt_host::reportError ("unknown command '" + commandName + "' (see 'ormelt-host --help')");
        return 2;
    }

    // Checked before the command parses anything, so help works even when required options are
    // absent.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        ormelt_host::report (ormelt_host::getUsage (commandName));
        return 0;
    }

    // Sets up the message manager that commands pump. Declared outside the try block, it outlives
    // everything the command creates, including a loaded plug-in.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        return command (arguments);
    }
    catch (const ormelt_host::UsageError& e)
    {
        ormelt_host::reportError (juce::String (e.what()) + " (see 'ormelt-host " + commandName + " --help')");
        return 2;
    }
    catch (const ormelt_host::CommandFailure& e)
    {
        ormelt_host::reportError (e.what());
        return 1;
    }
    catch (const std::exception& e)
    {
        ormelt_host::reportError (e.what());
        return 1;
    }
}
