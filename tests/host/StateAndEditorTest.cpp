/*
 * Drives the plug-in through a separate host run and judges each run by its exit code and by the
 * files it leaves in a scratch folder. The state test feeds the first run's output into a second
 * run, so the plug-in has to restore a state it did not build itself. The editor test reads back
 * the picture the host wrote.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace host_testing;

TEST (HostState, RoundTripsThroughAFreshInstance)
{
    const ScratchFolder scratch;
    const auto bundle = getPluginBundle().getFullPathName();

    // The last value is given as text with its unit, the other two as plain numbers.
    const auto saved = runHost ({ "save-state", "--plugin", bundle, "--output", scratch.path ("first.bin"), "--set", "DryWet=0.25", "--set", "PitchEnabled=1", "--set", "Volume=text:-6 dB" });
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    ASSERT_TRUE (scratch.file ("first.bin").existsAsFile());

    const auto loaded = runHost ({ "load-state", "--plugin", bundle, "--state", scratch.path ("first.bin"), "--output", scratch.path ("second.bin") });
    ASSERT_EQ (loaded.exitCode, 0) << loaded.err;
    ASSERT_TRUE (scratch.file ("second.bin").existsAsFile());

    juce::MemoryBlock first, second;
    ASSERT_TRUE (scratch.file ("first.bin").loadFileAsData (first));
    ASSERT_TRUE (scratch.file ("second.bin").loadFileAsData (second));
    // Equal bytes require that loading loses nothing and that saving the same state twice gives
    // the same output.
    EXPECT_EQ (first, second) << first.getSize() << " bytes saved, " << second.getSize() << " bytes after loading them";
}

TEST (HostEditor, SnapshotShowsTheEditorAtItsDefaultSize)
{
    // An empty DISPLAY names no display either, so it skips like an unset one.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        GTEST_SKIP() << "needs an X display (run under xvfb-run -a)";

    const ScratchFolder scratch;
    const auto run = runHost ({ "snapshot", "--plugin", getPluginBundle().getFullPathName(), "--output", scratch.path ("editor.png") });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto image = juce::ImageFileFormat::loadFrom (scratch.file ("editor.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 900);
    EXPECT_EQ (image.getHeight(), 549);

    // The plug-in drew into its embedded window: not the black of a window nobody painted.
    EXPECT_NE (image.getPixelAt (450, 275).getARGB(), 0xff000000u);
}
