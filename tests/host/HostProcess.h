#pragma once

#include <JuceHeader.h>

#include <initializer_list>

namespace host_testing
{
/** What one run of the command-line host left behind. */
struct HostRun
{
    int exitCode = -1;
    juce::String out; // the host's own report
    juce::String err; // errors, and whatever the plug-in printed
};

/** The command-line host and the plug-in bundle this build made. */
juce::File getHostBinary();
juce::File getPluginBundle();

/** Runs the host with these arguments and waits for it to end. */
HostRun runHost (const juce::StringArray& arguments);

/** Parses the host's --json report; fails the test when it is not a JSON object. */
juce::var parseReport (const HostRun& run);

/** A WAV file as the host wrote it. */
struct WavFile
{
    double sampleRate = 0.0;
    unsigned bitsPerSample = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> audio;
};

/** Reads a WAV file; fails the test (and returns an empty one) when it is not one. */
WavFile readWav (const juce::File& file);

/** A folder of its own for one test's files, removed at the end of the test. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

private:
    juce::File folder;
};
} // namespace host_testing
