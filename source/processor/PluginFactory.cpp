#include "MainPluginProcessor.h"

#include <juce/logging/Log.h>
#include <juce/logging/LoggingSetup.h>

#include <new>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Nothing may escape into the host: a failure here is logged and reported as no plug-in.
    try
    {
        static LoggingSetup loggingSetup;
        return new (std::nothrow) MainPluginProcessor();
    }
    catch (const std::exception& e)
    {
        KDSP_LOG_ERROR ("Failed to create the plug-in: {}", e.what());
    }
    catch (...)
    {
        KDSP_LOG_ERROR ("Caught unknown exception");
    }

    return nullptr;
}
