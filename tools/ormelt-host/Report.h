#pragma once

#include <JuceHeader.h>

namespace ormelt_host
{
/**
    Sends whatever a loaded plug-in prints on stdout to stderr, so that stdout carries only the
    host's own report (and --json output stays parseable). Call once, before loading anything.
*/
void separateReportFromPluginOutput();

/** Writes one line of the host's report to stdout. */
void report (const juce::String& line);

/** Writes an error message to stderr. */
void reportError (const juce::String& message);
} // namespace ormelt_host
