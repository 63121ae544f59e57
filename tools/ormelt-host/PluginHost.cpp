/*
 * Loads a VST3 plug-in from a path and keeps the message loop turning so that its deferred work
 * gets done. loadPlugin checks the path, scans the bundle, creates the first plug-in found and
 * lets it settle before handing it over. The caller owns the instance through LoadedPlugin.
 */
#include "PluginHost.h"

#include "CommandLine.h"

namespace ormelt_host
{
namespace
{
constexpr int settleMilliseconds = 200;

juce::File resolvePath (const juce::String& path)
{
    // getChildFile returns an absolute path unchanged, so only relative ones are taken from the
    // working directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

LoadedPlugin loadPlugin (const juce::String& path, double sampleRate, int blockSize)
{
    const auto bundle = resolvePath (path);

    if (! bundle.exists())
        throw CommandFailure ("no such plug-in: " + bundle.getFullPathName().toStdString());

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    // The manager was empty, so index 0 is the format just added; the manager owns it.
    auto& vst3 = *formats.getFormat (0);

    if (! vst3.fileMightContainThisPluginType (bundle.getFullPathName()))
        throw CommandFailure ("not a VST3 bundle: " + bundle.getFullPathName().toStdString());

    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        throw CommandFailure ("no VST3 plug-in could be loaded from " + bundle.getFullPathName().toStdString());

    LoadedPlugin loaded;
    loaded.bundle = bundle;
    loaded.description = *found.getFirst();

    juce::String error;
    loaded.instance = formats.createPluginInstance (loaded.description, sampleRate, blockSize, error);

    if (loaded.instance == nullptr)
        throw CommandFailure ("the plug-in '" + loaded.description.name.toStdString() + "' failed to load"
                              + (error.isNotEmpty() ? ": " + error.toStdString() : std::string()));

    letPluginSettle();
    return loaded;
}

void pumpMessages (int milliseconds)
{
    // Must be called on the message thread, and blocks the caller while messages are dispatched.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void letPluginSettle()
{
    pumpMessages (settleMilliseconds);
}

juce::File findModuleBinary (const juce::File& bundle)
{
    // Returns the first library found in the first matching folder that has one.
    for (const auto& dir : bundle.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false, "*-linux"))
        for (const auto& so : dir.findChildFiles (juce::File::findFiles, false, "*.so"))
            return so;

    return {};
}
} // namespace ormelt_host
