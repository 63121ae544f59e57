#pragma once

#include "SpdlogLogger.h"

#include <cstddef>
#include <memory>

#include <spdlog/logger.h>

/** The module's one logging setup: spdlog's default logger over the rotating log file, the
    debugger output and the console, with JUCE's own messages routed into it. */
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
    std::shared_ptr<spdlog::logger> logger;

    JUCE_DECLARE_NON_COPYABLE (LoggingSetup)
};
