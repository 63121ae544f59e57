#include "PluginInstance.h"

#include <atomic>

namespace kdsp
{
namespace
{
std::atomic<int> instanceCount { 0 };
}

void PluginInstance::registerPluginInstance()
{
    ++instanceCount;
}

void PluginInstance::unregisterPluginInstance()
{
    --instanceCount;
}

int PluginInstance::getNumInstances()
{
    return instanceCount.load();
}
} // namespace kdsp
