/*
 * Runs the background log writer and builds the paths and texts that go with the log. One
 * LogWriter, made on first use, serves the whole module: setPeriodicFlushEnabled starts and stops
 * its thread, and wakeLogWriter asks it for an early pass. Each pass goes over spdlog's registered
 * loggers, so a logger has to be registered there to be served. The descriptive texts are made in
 * two steps, a collect function that fills a plain struct and a format function that lays it out,
 * so the layout does not depend on the machine it runs on.
 */
#include "Logging.h"

#include "DeferredWriteLogger.h"
#include "Log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Logging
{
namespace
{
/**
    The thread that writes what other threads queued (see kdsp::DeferredWriteLogger) and flushes
    every logger once a second. It runs only while plug-in instances live: a thread still running
    when the module is unloaded has to be joined by a static destructor, which can hang the host.
*/
class LogWriter
{
public:
    // Destroying a std::thread that is still joinable terminates the process, so it is joined
    // first.
    ~LogWriter() { stop(); }

    void start()
    {
        std::lock_guard lock (mutex);

        // A second start while the thread runs does nothing. After stop has joined it, the thread
        // is no longer joinable and can be started again.
        if (thread.joinable())
            return;

        // An earlier stop leaves this true, and run would then skip its loop.
        stopping = false;
        thread = std::thread ([this] { run(); });
    }

    /** Returns once the writer has written and flushed everything and ended. */
    void stop()
    {
        {
            // Set under the mutex, so the change cannot fall between the writer's test of the flag
            // and its going to sleep, where the notification would be lost.
            std::lock_guard lock (mutex);
            stopping = true;
        }

        condition.notify_all();

        // Joined with the mutex released, because run has to lock it again after a pass before it
        // can see the flag and end.
        if (thread.joinable())
            thread.join();
    }

    bool isRunning()
    {
        std::lock_guard lock (mutex);
        // Turns false as soon as a stop is asked for, even while the thread is still writing its
        // last lines.
        return thread.joinable() && ! stopping;
    }

    /** Any thread, the audio thread included: no lock, no allocation. A wake that arrives just
        before the writer waits is caught by its next periodic pass. */
    void wake() noexcept
    {
        // Set before the notification, so the woken writer finds the request when it tests its
        // condition.
        requested = true;
        condition.notify_one();
    }

private:
    using Clock = std::chrono::steady_clock;

    static void forEachLogger (bool flushAll)
    {
        // Both branches empty a deferred logger's queue, since flush on this marked thread ends in
        // writeQueued. Loggers of other types are touched only when flushAll is true.
        spdlog::apply_all ([flushAll] (std::shared_ptr<spdlog::logger> logger) {
            if (flushAll)
                logger->flush();
            else if (auto* deferred = dynamic_cast<kdsp::DeferredWriteLogger*> (logger.get()))
                deferred->writeQueued();
        });
    }

    void run()
    {
        // Marks the thread before it touches a logger. Without the mark, flush would only set a
        // request and wake this same thread, and the lines would not be written.
        const kdsp::DeferredWriteLogger::ScopedWriterThread writer;
        auto nextFlush = Clock::now() + flushInterval;
        std::unique_lock lock (mutex);

        while (! stopping)
        {
            // Wakes early for a stop or a request, otherwise at nextFlush. A request 0.3 s into
            // the interval gives a pass over the deferred loggers alone; nextFlush stays where it
            // was, so the full flush is still due at 1 s.
            condition.wait_until (lock, nextFlush, [this] { return stopping || requested.load(); });
            // Cleared before the pass, so a wake that comes while lines are being written makes
            // the next wait return at once.
            requested = false;
            const auto periodic = Clock::now() >= nextFlush;

            // The sinks may be slow, so the mutex is not held while they write; start, stop and
            // isRunning can take it meanwhile.
            lock.unlock();
            forEachLogger (periodic);

            // Counted from the end of the pass, so a flush that takes longer than the interval
            // does not leave a row of overdue ones behind it.
            if (periodic)
                nextFlush = Clock::now() + flushInterval;

            lock.lock();
        }

        lock.unlock();
        // Catches lines queued after the last pass, and also the case where stop came before the
        // loop ran even once.
        forEachLogger (true);
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> requested { false };
    bool stopping = false;
    std::thread thread;
};

LogWriter& getLogWriter()
{
    static LogWriter writer;
    return writer;
}

juce::File getApplicationDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace

const juce::File& getLogsDirectory()
{
    // Composed once and then shared by reference. This only builds the path; it does not create
    // the folder.
    static const juce::File directory = getApplicationDataDirectory()
                                            .getChildFile (JucePlugin_Manufacturer)
                                            .getChildFile (JucePlugin_Name)
                                            .getChildFile ("logs");
    return directory;
}

juce::File getLegacyDirectory()
{
    return getApplicationDataDirectory().getChildFile ("Kestrelmoors_DSP");
}

std::string getLogFileName (const juce::File& logsDirectory)
{
    // Only the product name has its spaces replaced: "Ormelt Delay" becomes "Ormelt_Delay.log",
    // while the folder part keeps its own.
    return fmt::format ("{}/{}.log",
                        logsDirectory.getFullPathName().toStdString(),
                        juce::String (JucePlugin_Name).replaceCharacter (' ', '_').toStdString());
}

std::unique_ptr<spdlog::formatter> createFormatter()
{
    return std::make_unique<spdlog::pattern_formatter> (logPattern, spdlog::pattern_time_type::local, lineEnding);
}

void setPeriodicFlushEnabled (bool enabled)
{
    // Serialised, so that racing first and last instances leave the writer in the right state.
    static std::mutex mutex;
    std::lock_guard lock (mutex);

    // The lock is held through the join in stop, so a start that arrives meanwhile waits until the
    // old thread has ended.
    if (enabled)
        getLogWriter().start();
    else
        getLogWriter().stop();
}

bool isPeriodicFlushEnabled()
{
    return getLogWriter().isRunning();
}

void wakeLogWriter() noexcept
{
    getLogWriter().wake();
}

void flushNow()
{
    // Holding the shared pointer keeps the logger alive through the write, even if another thread
    // replaces the default logger.
    const auto logger = spdlog::default_logger();

    if (auto* deferred = dynamic_cast<kdsp::DeferredWriteLogger*> (logger.get()))
        deferred->writeQueued();
    else if (logger != nullptr)
        logger->flush();
}

//==============================================================================
BuildInformation collectBuildInformation()
{
    // The plug-in's version carries the build number as its fourth component.
    const juce::String fullVersion (JucePlugin_VersionString);

    BuildInformation info;
    info.manufacturer = JucePlugin_Manufacturer;
    info.applicationName = JucePlugin_Name;
    info.versionString = "v" + fullVersion.upToLastOccurrenceOf (".", false, false).toStdString();
    info.buildNumber = fullVersion.fromLastOccurrenceOf (".", false, false).toStdString();
    info.bundleId = ORMELT_BUNDLE_ID;
#if JUCE_DEBUG
    info.buildConfig = "Debug";
#else
    info.buildConfig = "Release";
#endif
    return info;
}

UserInformation collectUserInformation()
{
    // The values fill the struct by position, so their order has to match its fields: region,
    // language, display language.
    return { juce::SystemStats::getUserRegion(),
             juce::SystemStats::getUserLanguage(),
             juce::SystemStats::getDisplayLanguage() };
}

SystemInformation collectSystemInformation()
{
    SystemInformation info;
    info.operatingSystem = juce::SystemStats::getOperatingSystemName();
    info.device = juce::SystemStats::getDeviceDescription();
    info.deviceManufacturer = juce::SystemStats::getDeviceManufacturer();
    info.logicalCores = juce::SystemStats::getNumCpus();
    info.physicalCores = juce::SystemStats::getNumPhysicalCpus();
    info.memoryMegabytes = juce::SystemStats::getMemorySizeInMegabytes();
    info.cpuVendor = juce::SystemStats::getCpuVendor();
    info.cpuModel = juce::SystemStats::getCpuModel();
    info.cpuSpeedMegahertz = juce::SystemStats::getCpuSpeedInMegahertz();
    info.juceVersion = juce::SystemStats::getJUCEVersion();
    info.is64Bit = juce::SystemStats::isOperatingSystem64Bit();
    return info;
}

std::string formatBuildInformation (const BuildInformation& info)
{
    // Lines end in a plain "\n" here, while the user and system texts use lineEnding.
    return fmt::format ("Project manufacturer:     {}\n"
                        "Project application name: {}\n"
                        "Project version string:   {}\n"
                        "Project build number:     {}\n"
                        "Project bundle id:        {}\n"
                        "Build config:             {}\n",
                        info.manufacturer,
                        info.applicationName,
                        info.versionString,
                        info.buildNumber,
                        info.bundleId,
                        info.buildConfig);
}

juce::String formatUserInformation (const UserInformation& info)
{
    juce::String text;
    text << "User information: " << lineEnding
         << "  Region:           " << info.region << lineEnding
         << "  Language:         " << info.language << lineEnding
         << "  Display language: " << info.displayLanguage << lineEnding;
    return text;
}

juce::String formatSystemInformation (const SystemInformation& info)
{
    juce::String text;
    text << "System information:    " << lineEnding
         << "  OS:                  " << info.operatingSystem << lineEnding
         << "  Device:              " << info.device << lineEnding
         << "  Device manufacturer: " << info.deviceManufacturer << lineEnding
         << "  CPU logical cores:   " << info.logicalCores << lineEnding
         << "  CPU physical cores:  " << info.physicalCores << lineEnding
         << "  Memory size:         " << info.memoryMegabytes << "MB" << lineEnding
         << "  CPU Vendor:          " << info.cpuVendor << lineEnding
         << "  CPU Model:           " << info.cpuModel << lineEnding
         << "  CPU Speed:           " << info.cpuSpeedMegahertz << "MHz" << lineEnding
         << "  JUCE Version:        " << info.juceVersion << lineEnding
         << "  64bit (OS):          " << (info.is64Bit ? "true" : "false") << lineEnding;
    return text;
}

std::string getBuildInformation()
{
    return formatBuildInformation (collectBuildInformation());
}

juce::String getUserInformation()
{
    return formatUserInformation (collectUserInformation());
}

juce::String getSystemInformation()
{
    return formatSystemInformation (collectSystemInformation());
}

void logBasicBuildInformation()
{
    // The text is passed as an argument, not as part of the format string, so braces in it would
    // be printed as they are.
    KDSP_LOG_INFO ("Project and build info:\n{}", getBuildInformation());
}
} // namespace Logging
