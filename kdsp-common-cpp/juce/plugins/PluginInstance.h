#pragma once

namespace kdsp
{
/** Counts the plug-in instances alive in this loaded module. */
class PluginInstance
{
public:
    static void registerPluginInstance();
    static void unregisterPluginInstance();
    static int getNumInstances();
};
} // namespace kdsp
