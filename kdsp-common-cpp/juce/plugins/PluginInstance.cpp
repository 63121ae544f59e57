#include "PluginInstance.h"

#include <juce/logging/Log.h>
#include <juce/logging/Logging.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

namespace kdsp
{
namespace
{
std::atomic<int> instanceCount { 0 };

// spdlog's flush thread is otherwise only joined by its static destructors when the module is
// unloaded, which can hang the host: run it only while an instance is alive. Deciding under a
// lock from the current count keeps racing first/last instances from leaving it in the wrong state.
void updatePeriodicFlush()
{
    static std::mutex mutex;
    std::lock_guard lock (mutex);
    Logging::setPeriodicFlushEnabled (instanceCount.load() > 0);
}

void logRunningEnvironment()
{
    const juce::PluginHostType host;
    const auto hostPath = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName().toStdString();
    const auto wrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;

    if (wrapperType == juce::AudioProcessor::wrapperType_Undefined)
    {
        KDSP_LOG_INFO ("Running as standalone");
    }
    else if (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        KDSP_LOG_INFO ("Running inside standalone JUCE plugin host ({})", hostPath);
    }
    else
    {
        const auto* wrapperName = juce::AudioProcessor::getWrapperTypeDescription (wrapperType);
        KDSP_LOG_INFO ("Running as {} inside host \"{}\" ({})",
                       wrapperName != nullptr ? wrapperName : "Unknown",
                       host.getHostDescription(),
                       hostPath);
    }
}
} // namespace

void PluginInstance::registerPluginInstance()
{
    const auto count = ++instanceCount;
    KDSP_LOG_INFO ("Added plugin instance (now {} total)", count);
    updatePeriodicFlush();
    logRunningEnvironment();
}

void PluginInstance::unregisterPluginInstance()
{
    const auto count = --instanceCount;
    KDSP_LOG_INFO ("Removed plugin instance ({} left)", count);
    updatePeriodicFlush();
}

int PluginInstance::getNumInstances()
{
    return instanceCount.load();
}
} // namespace kdsp
