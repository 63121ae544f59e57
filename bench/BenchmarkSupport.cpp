#include "BenchmarkSupport.h"

#include <model/MainParameter.h>

#include <spdlog/spdlog.h>

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace bench_support
{
void ensureMessageThread()
{
    // Never shut down: at exit JUCE's own statics may already be gone, so its shutdown would crash.
    static auto* juceLifetime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceLifetime);
    static const auto quiet = [] { spdlog::set_level (spdlog::level::warn); return true; }();
    juce::ignoreUnused (quiet);
}

bool pumpUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 20000 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return condition();
}

void setGlobal (MainPluginProcessor& processor, flat::ParameterType kind, float realValue)
{
    if (auto* main = findParameterOfType<MainParameter> (processor.getParameters(), kind))
        main->setValueNotifyingHost (main->convertTo0to1 (realValue));
}

double residentBytes()
{
    // What was freed and is only kept by malloc for reuse does not count.
    malloc_trim (0);

    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE));
}
} // namespace bench_support
