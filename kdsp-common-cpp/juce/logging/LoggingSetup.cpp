#include "LoggingSetup.h"

#include "DebuggerOutputSink.h"
#include "Log.h"
#include "Logging.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <vector>

LoggingSetup::Options LoggingSetup::Options::getDefault()
{
    return { Logging::getLogsDirectory(),
             Logging::getLegacyDirectory(),
             Logging::defaultMaxFileSize,
             Logging::defaultMaxFiles };
}

LoggingSetup::LoggingSetup()
    : LoggingSetup (Options::getDefault())
{
}

LoggingSetup::LoggingSetup (const Options& options)
{
    juce::Logger::setCurrentLogger (&juceLogger);

    // Should anything still throw, JUCE must not keep a pointer to the logger that dies with us.
    try
    {
        start (options);
    }
    catch (...)
    {
        juce::Logger::setCurrentLogger (nullptr);
        throw;
    }
}

void LoggingSetup::start (const Options& options)
{
    // The file logger does not exist yet, so this goes to whatever logger was the default.
    if (options.logsDirectory.createDirectory().failed())
        KDSP_LOG_ERROR ("Failed to create logfiles folder");

    const auto logFileName = Logging::getLogFileName (options.logsDirectory);

    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back (std::make_shared<kdsp::DebuggerOutputSink_mt>());

    std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> fileSink;
    std::string fileError;

    // spdlog throws when the file cannot be opened (read-only or full folder, a folder in its
    // place). That must never reach the host: log to the remaining sinks instead.
    try
    {
        fileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt> (logFileName, options.maxFileSize, options.maxFiles, false);
        sinks.push_back (fileSink);
    }
    catch (const std::exception& e)
    {
        fileError = e.what();
    }

    sinks.push_back (std::make_shared<spdlog::sinks::stdout_color_sink_mt> (spdlog::color_mode::automatic));

    logger = std::make_shared<spdlog::logger> ("default", sinks.begin(), sinks.end());
    spdlog::set_default_logger (logger);
    spdlog::set_formatter (Logging::createFormatter());
    spdlog::flush_on (spdlog::level::warn);
    spdlog::set_level (spdlog::level::trace);
    Logging::setPeriodicFlushEnabled (true);

    KDSP_LOG_INFO ("==================== Starting new log on {} ====================",
                   juce::SystemStats::getOperatingSystemName().toStdString());

    if (fileSink != nullptr)
        KDSP_LOG_INFO ("Logging to: ({})", fileSink->filename());
    else
        KDSP_LOG_ERROR ("Failed to open log file ({}), logging without it: {}", logFileName, fileError);

    Logging::logBasicBuildInformation();
    doMaintenance (options.legacyDirectory);
}

LoggingSetup::~LoggingSetup()
{
    if (juce::Logger::getCurrentLogger() == &juceLogger)
        juce::Logger::setCurrentLogger (nullptr);

    // The periodic flusher may already be gone with the last instance; nothing may stay buffered.
    // Our own reference is flushed: spdlog's registry may be destroyed before us at exit.
    if (logger != nullptr)
        logger->flush();
}

void LoggingSetup::doMaintenance (const juce::File& legacyDirectory)
{
    if (! legacyDirectory.exists())
        return;

    const auto path = legacyDirectory.getFullPathName().toStdString();

    // Links inside may point at the user's own files: remove the links, never what they point at.
    if (legacyDirectory.deleteRecursively (false))
        KDSP_LOG_INFO ("Removed \"{}\" as part of maintenance", path);
    else
        KDSP_LOG_INFO ("Failed to delete \"{}\" as part of maintenance", path);
}
