#pragma once

#include <JuceHeader.h>

// Each sub-command takes the arguments after its name and returns the exit code; a wrong
// command line throws UsageError, a failure to do the job throws CommandFailure.
namespace ormelt_host
{
int runInfo (const juce::StringArray& arguments);
int runRender (const juce::StringArray& arguments);
int runSaveState (const juce::StringArray& arguments);
int runLoadState (const juce::StringArray& arguments);
int runSnapshot (const juce::StringArray& arguments);

/** The usage text of one command, or of all of them for an unknown name. */
juce::String getUsage (const juce::String& command = {});
} // namespace ormelt_host
