#pragma once

#include "SpdlogLogger.h"

#include <cstddef>
#include <memory>

#include <spdlog/logger.h>

namespace kdsp
{
class DeferredWriteLogger;
}

/** The module's one logging setup: spdlog's default logger over the rotating log file, the
    debugger output and the console (standard error, warnings and errors only while the file is
    open), with JUCE's own messages routed into it. Lines logged off the message thread reach the
    sinks through the log writer's thread (see kdsp::DeferredWriteLogger). */
class LoggingSetup
{
public:
    struct Options
    {
        juce::File logsDirectory;
        juce::File legacyDirectory;
        std::size_t maxFileSize = 0;
        std::size_t maxFiles = 0;

        /** The user's log folder, the legacy folder, 5 MiB per file and 10 rotated files. */
        static Options getDefault();
    };

    LoggingSetup();
    explicit LoggingSetup (const Options& options);
    ~LoggingSetup();

private:
    void start (const Options& options);
    void doMaintenance (const juce::File& legacyDirectory);

    kdsp::SpdlogLogger juceLogger;
    std::shared_ptr<kdsp::DeferredWriteLogger> logger;

    JUCE_DECLARE_NON_COPYABLE (LoggingSetup)
};
