#pragma once

#include <JuceHeader.h>

namespace ormelt_host
{
/**
    The plug-in's own state, as its component wrote it: JUCE's host wraps it in an XML record
    and JUCE's plug-in wrapper appends a private block (its bypass flag); both are removed, so
    the bytes are what the plug-in's getStateInformation produced.
*/
juce::MemoryBlock getPluginState (juce::AudioPluginInstance& plugin);

/** Hands the plug-in a state of its own, as a host restoring a project would. */
void setPluginState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state);

/** Removes the private block that JUCE's VST3 wrapper appends to a component state, if present. */
juce::MemoryBlock stripWrapperPrivateData (const juce::MemoryBlock& componentState);

/** Throws CommandFailure when the file cannot be read. */
juce::MemoryBlock readBinaryFile (const juce::String& path);

/** Throws CommandFailure when the file cannot be written. */
juce::File writeBinaryFile (const juce::String& path, const juce::MemoryBlock& data);
} // namespace ormelt_host
