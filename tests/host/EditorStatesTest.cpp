// The host's named editor states: every state is drawn, the default one at the editor's opening
// size, the large ones grown to show every row.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace host_testing;

namespace
{
// An empty DISPLAY counts as none, the same as an unset one.
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != '\0';
}

/** The state names that `snapshot --list` gives, one per line, first word. */
juce::StringArray listStates()
{
    const auto run = runHost ({ "snapshot", "--list" });
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    // After a failed run the caller's check for known names stops the test.
    EXPECT_EQ (run.exitCode, 0) << run.err;
    juce::StringArray names;

    // Trimming first drops the final line break, which could otherwise add an empty name.
    for (const auto& line : juce::StringArray::fromLines (run.out.trim()))
        names.add (line.upToFirstOccurrenceOf (" ", false, false));

    return names;
}
} // namespace

TEST (HostEditorStates, EveryStateIsDrawn)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run -a)";

    const auto names = listStates();
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_TRUE (names.contains ("default") && names.contains ("taps-16") && names.contains ("channel-popup")) << names.joinIntoString (", ");

    const ScratchFolder scratch;
    const auto run = runHost ({ "snapshot", "--all", "--output-dir", scratch.path ("shots") });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // Ties the two commands together: as many states must be saved as were listed.
    EXPECT_TRUE (run.out.contains ("Saved " + juce::String (names.size()) + " editor states to ")) << run.out;

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        const auto file = scratch.file ("shots").getChildFile (name + ".png");
        ASSERT_TRUE (file.existsAsFile()) << run.out;

        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid());
        // 0xff000000 is opaque black, which in the middle of the picture would suggest that the
        // editor was not painted.
        EXPECT_NE (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getARGB(), 0xff000000u);

        if (name == "default")
        {
            EXPECT_EQ (juce::Point<int> (image.getWidth(), image.getHeight()), juce::Point<int> (900, 549));
        }

        if (name == "taps-16" || name == "surround-7.1.4")
        {
            EXPECT_GT (image.getHeight(), 549) << "every row of 7.1.4 needs a taller window";
        }
    }
}

TEST (HostEditorStates, AnUnknownStateIsAWrongCommandLine)
{
    const ScratchFolder scratch;
    const auto run = runHost ({ "snapshot", "--state", "no-such-state", "--output", scratch.path ("x.png") });
    // The code has to be exactly 2, so a run that fails in another way doesn't pass for a rejected
    // command line.
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_TRUE (run.err.contains ("unknown state 'no-such-state'")) << run.err;
    // A refused state must leave no file behind.
    EXPECT_FALSE (scratch.file ("x.png").exists());
}
