#pragma once

namespace kdsp
{
/** Counts the plug-in instances alive in this loaded module and logs every change, with the
    wrapper and host the module runs in. Callable from any thread. */
class PluginInstance
{
public:
    static void registerPluginInstance();
    static void unregisterPluginInstance();
    static int getNumInstances();
};
} // namespace kdsp
