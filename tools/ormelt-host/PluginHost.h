#pragma once

#include <JuceHeader.h>

#include <memory>

namespace ormelt_host
{
struct LoadedPlugin
{
    juce::File bundle;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/**
    Loads the first plug-in of a VST3 bundle. Throws CommandFailure with the reason when the
    path does not exist or holds no loadable VST3 plug-in.
*/
LoadedPlugin loadPlugin (const juce::String& path, double sampleRate, int blockSize);

/** Runs the message loop for a while: the plug-in's deferred work runs there. */
void pumpMessages (int milliseconds);

/**
    Gives the plug-in time to run what it posts to the message thread after construction,
    a state load or a prepare (its default state, its latency report).
*/
void letPluginSettle();

/** The module's shared library inside a bundle (the .so under Contents/<arch>-linux); empty when absent. */
juce::File findModuleBinary (const juce::File& bundle);
} // namespace ormelt_host
