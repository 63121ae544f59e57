#pragma once

#include <juce_core/juce_core.h>

#include <spdlog/formatter.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

/** The log file's place and format, and the texts that describe the build, the user and the machine. */
namespace Logging
{
/** The line layout of every sink. spdlog caps pad widths at 64, so the message is padded to 64. */
inline constexpr const char* logPattern = "%Y-%m-%d %T.%f%z tid=%t [%^%=L%$] %-100v (%s:%#)";
inline constexpr const char* lineEnding = "\r\n";
inline constexpr std::size_t defaultMaxFileSize = 5 * 1024 * 1024;
inline constexpr std::size_t defaultMaxFiles = 10;
inline constexpr std::chrono::seconds flushInterval { 1 };

/** application data / "Kestrelmoors DSP" / "Ormelt Delay" / "logs". */
const juce::File& getLogsDirectory();

/** The folder that older versions left behind: application data / "Kestrelmoors_DSP". */
juce::File getLegacyDirectory();

/** "{logs folder}/{product name with underscores}.log", always with a forward slash. */
std::string getLogFileName (const juce::File& logsDirectory);

/** A formatter for the pattern above, in local time, with "\r\n" line ends. */
std::unique_ptr<spdlog::formatter> createFormatter();

/** Starts or stops the log writer: the thread that writes the lines other threads queued and
    flushes every logger once a second. Stopping writes and flushes everything once. */
void setPeriodicFlushEnabled (bool enabled);
bool isPeriodicFlushEnabled();

/** Asks the log writer to write what is queued now. Any thread; never blocks. */
void wakeLogWriter() noexcept;

/** Writes what the default logger has queued and flushes it, on the calling thread, whichever it
    is (a plain flush off the message thread only asks the log writer to). For threads that may
    wait for a file, never the audio thread. */
void flushNow();

//==============================================================================
struct BuildInformation
{
    std::string manufacturer;
    std::string applicationName;
    std::string versionString;
    std::string buildNumber;
    std::string bundleId;
    std::string buildConfig;
};

struct UserInformation
{
    juce::String region;
    juce::String language;
    juce::String displayLanguage;
};

struct SystemInformation
{
    juce::String operatingSystem;
    juce::String device;
    juce::String deviceManufacturer;
    int logicalCores = 0;
    int physicalCores = 0;
    int memoryMegabytes = 0;
    juce::String cpuVendor;
    juce::String cpuModel;
    int cpuSpeedMegahertz = 0;
    juce::String juceVersion;
    bool is64Bit = false;
};

BuildInformation collectBuildInformation();
UserInformation collectUserInformation();
SystemInformation collectSystemInformation();

std::string formatBuildInformation (const BuildInformation& info);
juce::String formatUserInformation (const UserInformation& info);
juce::String formatSystemInformation (const SystemInformation& info);

std::string getBuildInformation();
juce::String getUserInformation();
juce::String getSystemInformation();

/** Logs "Project and build info:" followed by the build information, at info. */
void logBasicBuildInformation();
} // namespace Logging
