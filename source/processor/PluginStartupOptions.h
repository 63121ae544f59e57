#pragma once

#include <juce/StartupOptions.h>

/** The user's options file: ".ormeltdelay" in the home folder. */
juce::File getStartupOptionsFile();

/** Declares every option the plug-in reads, with its description and default. */
void declareStartupOptions (StartupOptions& options);
