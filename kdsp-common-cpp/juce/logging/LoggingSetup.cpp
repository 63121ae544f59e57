#include "LoggingSetup.h"

#include "DebuggerOutputSink.h"
#include "DeferredWriteLogger.h"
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

namespace
{
bool isSpdlogsInitialLogger (const spdlog::logger& logger)
{
    return logger.name().empty() && logger.sinks().size() == 1
        && std::dynamic_pointer_cast<spdlog::sinks::stdout_color_sink_mt> (logger.sinks().front()) != nullptr;
}

/** spdlog's own default logger writes to standard output, which plug-in scanners and bridges
    read as their conversation with the host. Whatever is logged before our logger exists goes
    to standard error instead. */
void moveInitialLoggerToStandardError()
{
    if (auto current = spdlog::default_logger(); current != nullptr && isSpdlogsInitialLogger (*current))
        spdlog::set_default_logger (std::make_shared<spdlog::logger> ("", std::make_shared<spdlog::sinks::stderr_color_sink_mt>()));
}
} // namespace

void LoggingSetup::start (const Options& options)
{
    moveInitialLoggerToStandardError();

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

    // Standard error, never standard output (see above). With the file open, the console only
    // carries warnings and errors, so that loading the plug-in prints nothing; without it, the
    // console is the log.
    auto consoleSink = std::make_shared<spdlog::sinks::stderr_color_sink_mt> (spdlog::color_mode::automatic);
    consoleSink->set_level (fileSink != nullptr ? spdlog::level::warn : spdlog::level::trace);
    sinks.push_back (consoleSink);

    // Hosts call in from their realtime threads: those only queue their lines (see the class).
    logger = std::make_shared<kdsp::DeferredWriteLogger> ("default", std::move (sinks));
    logger->setWakeWriter ([] { Logging::wakeLogWriter(); });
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

    // The log writer may already be gone with the last instance; nothing may stay queued or
    // buffered. Written here, on whatever thread unloads us: spdlog's registry may be gone already.
    if (logger != nullptr)
        logger->writeQueued();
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
