/*
 * Starts the host as a child process and turns what it leaves behind into values a test can check.
 * runHost gives the exit code and both output streams; parseReport reads the stdout of such a run,
 * and readWav reads a file the host wrote, usually into a ScratchFolder. Both readers record a
 * non-fatal test failure on bad content and still return, so the calling test carries on.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace host_testing
{
namespace
{
// Inside single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'. An empty argument becomes '' and so still
// counts as one.
juce::String quoteForShell (const juce::String& argument)
{
    return "'" + argument.replace ("'", "'\\''") + "'";
}
} // namespace

juce::File getHostBinary()
{
    return juce::File (ORMELT_HOST_BINARY);
}

juce::File getPluginBundle()
{
    return juce::File (ORMELT_VST3_BUNDLE);
}

HostRun runHost (const juce::StringArray& arguments)
{
    // Through the shell so that stdout and stderr land in separate files: the report must stay
    // apart from what the plug-in prints.
    const auto outFile = juce::File::createTempFile (".out");
    const auto errFile = juce::File::createTempFile (".err");

    juce::String command = quoteForShell (getHostBinary().getFullPathName());

    for (const auto& argument : arguments)
        command << " " << quoteForShell (argument);

    command << " >" << quoteForShell (outFile.getFullPathName()) << " 2>" << quoteForShell (errFile.getFullPathName());

    const auto status = std::system (command.toRawUTF8());

    HostRun run;
    // The value from std::system is a wait status, not an exit code. Death by a signal maps to 128
    // plus its number, so signal 11 gives 139, apart from the host's own 0, 1 and 2.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    outFile.deleteFile();
    errFile.deleteFile();
    return run;
}

juce::var parseReport (const HostRun& run)
{
    juce::var report;
    const auto result = juce::JSON::parse (run.out, report);
    EXPECT_TRUE (result.wasOk() && report.isObject()) << "not a JSON report:\n"
                                                      << run.out << "\nstderr:\n"
                                                      << run.err;
    return report;
}

WavFile readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // release() gives up the stream because the reader takes ownership of it; the true has it
    // deleted as well when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    WavFile result;

    if (reader == nullptr)
    {
        ADD_FAILURE() << "not a WAV file: " << file.getFullPathName();
        return result;
    }

    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = reader->bitsPerSample;
    result.isFloat = reader->usesFloatingPointData;
    result.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&result.audio, 0, result.audio.getNumSamples(), 0, true, true);
    return result;
}

// Test processes run in parallel: a name checked for absence could be taken by two of them.
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ormelt-host-test-" + juce::Uuid().toString()))
{
    // file() and path() only build names, so the folder has to be created here before anything
    // writes into it.
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}
} // namespace host_testing
