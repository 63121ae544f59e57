/*
 * Keeps two text channels apart: report lines go to a private duplicate of the original stdout
 * once separation has run, errors go to stderr. One file-level stream pointer records the switch
 * and stays null until it succeeds, so reporting works either way.
 */
#include "Report.h"

#include <cstdio>
#include <unistd.h>

namespace ormelt_host
{
namespace
{
FILE* reportStream = nullptr;

FILE* getReportStream()
{
    return reportStream != nullptr ? reportStream : stdout;
}
} // namespace

void separateReportFromPluginOutput()
{
    // Text already buffered has to leave while descriptor 1 still points at the real stdout.
    std::fflush (stdout);
    const int reportFd = dup (STDOUT_FILENO);

    if (reportFd < 0)
        return;

    if (FILE* stream = fdopen (reportFd, "w"))
    {
        reportStream = stream;
        dup2 (STDERR_FILENO, STDOUT_FILENO);
    }
    else
    {
        close (reportFd);
    }
}

void report (const juce::String& line)
{
    auto* stream = getReportStream();
    std::fputs (line.toRawUTF8(), stream);
    std::fputc ('\n', stream);
    std::fflush (stream);
}

void reportError (const juce::String& message)
{
    std::fflush (getReportStream());
    std::fprintf (stderr, "ormelt-host: error: %s\n", message.toRawUTF8());
    std::fflush (stderr);
}
} // namespace ormelt_host
