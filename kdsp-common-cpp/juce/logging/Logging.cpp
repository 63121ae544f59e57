#include "Logging.h"

#include "Log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace Logging
{
namespace
{
struct PeriodicFlushState
{
    std::mutex mutex;
    bool running = false;
};

PeriodicFlushState& getPeriodicFlushState()
{
    static PeriodicFlushState state;
    return state;
}

juce::File getApplicationDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace

const juce::File& getLogsDirectory()
{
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
    auto& state = getPeriodicFlushState();
    std::lock_guard lock (state.mutex);

    if (state.running == enabled)
        return;

    // A zero interval replaces spdlog's worker with an idle one, joining the old thread now rather
    // than in spdlog's static destructor at unload, where joining can hang the host.
    spdlog::flush_every (enabled ? flushInterval : std::chrono::seconds::zero());
    state.running = enabled;

    if (! enabled)
        spdlog::apply_all ([] (std::shared_ptr<spdlog::logger> logger) { logger->flush(); });
}

bool isPeriodicFlushEnabled()
{
    auto& state = getPeriodicFlushState();
    std::lock_guard lock (state.mutex);
    return state.running;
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
    KDSP_LOG_INFO ("Project and build info:\n{}", getBuildInformation());
}
} // namespace Logging
