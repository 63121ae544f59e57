/*
 * Starts a save from the menu in the plugin's editor and then closes the editor around it.
 * SaveSetup holds the folders, a slowed disk and callbacks that record what the save asks for;
 * startFromTheMenu brings up the dialog, and the test then calls choose and pumps messages until
 * the moment it wants. One test closes the editor and the processor during the write, the other
 * closes the editor while the result box is open. Both declare the setup before the plugin,
 * because the save's callbacks refer to the setup and it has to live longer.
 */
#include "SlowDisk.h"

#include <gui/components/RootView.h>
#include <gui/components/SecretMenu.h>
#include <gui/components/header/HeaderView.h>
#include <gui/lookandfeel/DelayLookAndFeel.h>
#include <juce/DiagnosticsFileList.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace testing_support;
using namespace diagnostics_test;

namespace
{
/** A logs folder with one large log, a target with old bytes, and dialogs that record what they were asked. */
struct SaveSetup
{
    SaveSetup()
    {
        // Creating a folder in JUCE also creates its missing parents, so the common folder needs
        // no call of its own.
        logs.createDirectory();
        out.createDirectory();
        const auto log = incompressibleBytes (2 * 1024 * 1024);
        logs.getChildFile ("Ormelt_Delay.log").replaceWithData (log.getData(), log.getSize());
        target.replaceWithText (oldBytes);
    }

    kdsp::DiagnosticsFile::Options makeOptions()
    {
        kdsp::DiagnosticsFile::Options options;
        options.productName = "Ormelt Delay";
        options.logsDirectory = logs;
        options.diagnosticsDirectory = folder.getChildFile ("diagnostics");
        options.suggestedFile = target;
        options.buildInformation = "build\n";
        options.userInformation = "user\n";
        options.systemInformation = "system\n";
        // The output goes through SlowDisk, whose write count and pause let a test act in the
        // middle of a write.
        options.openOutputFile = disk.opener();
        options.launchFileChooser = [this] (const kdsp::DiagnosticsFile::SaveDialog&, std::function<void (const juce::File&)> onChosen) {
            choose = std::move (onChosen);
            return std::unique_ptr<juce::FileChooser>();
        };
        options.showResultBox = [this] (juce::AlertWindow& box, std::function<void (int)> onClosed) {
            resultBox = &box;
            // Noted when the box is handed over, so it is the look the box has at the moment it is
            // to be shown.
            boxLook = &box.getLookAndFeel();
            closeResultBox = std::move (onClosed);
        };
        options.revealFile = [this] (const juce::File&) { ++reveals; };
        return options;
    }

    /** Holds the logo's menu open and clicks its button, as the user does; the save dialog is then up. */
    void startFromTheMenu (juce::AudioProcessorEditor& editor)
    {
        auto* logo = findComponentNamed<HeaderView::LongPressDrawableButton> (editor, "Kestrelmoors DSP");
        ASSERT_NE (logo, nullptr);
        ASSERT_NE (SecretMenu::show (*logo, [this] { return makeOptions(); }), nullptr);

        auto* menu = findComponent<SecretMenu> (editor);
        ASSERT_NE (menu, nullptr);
        // triggerClick only posts the click, so messages have to run before the dialog's callback
        // arrives. choose is not cleared first, which means that one setup serves one save.
        menu->getGenerateButton().triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return choose != nullptr; }));
    }

    std::vector<juce::File> filesInOut() const
    {
        const auto children = out.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
        return { children.begin(), children.end() };
    }

    /** Enough of the target to tell the old bytes from a zip. */
    std::string targetStart() const { return target.loadFileAsString().substring (0, 64).toStdString(); }

    // Each path below is built from one above it, so the order of these members matters.
    juce::TemporaryFile temporary;
    const juce::File folder { temporary.getFile() };
    const juce::File logs { folder.getChildFile ("logs") };
    const juce::File out { folder.getChildFile ("out") };
    const juce::File target { out.getChildFile ("diagnostics.zip") };
    const std::string oldBytes = "the previous zip";

    SlowDisk disk;
    std::function<void (const juce::File&)> choose;
    juce::AlertWindow* resultBox = nullptr;
    juce::LookAndFeel* boxLook = nullptr;
    std::function<void (int)> closeResultBox;
    int reveals = 0;
};
} // namespace

TEST (DiagnosticsInTheEditor, ClosingTheEditorAndThenTheProcessorMidWriteLeavesNoThreadAndTheTargetUntouched)
{
    SaveSetup setup;

    // What the first plug-in of the process starts for good (the message thread's helpers, the
    // log's writer) is not the save's.
    {
        // Opened and closed again before the threads are counted, so that those lasting threads
        // are in both counts.
        PluginUnderTest warmUp;
        warmUp.openEditor();
    }

    const auto threadsBefore = countThreads();
    auto plugin = std::make_unique<PluginUnderTest>();
    setup.startFromTheMenu (plugin->openEditor());
    // A failed ASSERT inside startFromTheMenu returns only from that helper, so the test has to
    // stop itself here.
    ASSERT_FALSE (HasFatalFailure());

    setup.choose (setup.target);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return setup.disk.writes >= 3; }));
    // Shows that a writer thread really exists at this point. Without it, the equal count at the
    // end would prove nothing.
    EXPECT_GT (countThreads(), threadsBefore) << "no writer thread to end";

    plugin->closeEditor();
    // Read between the two closings: the write has to stop with the editor, not only once the
    // processor is gone.
    const auto writes = setup.disk.writes.load();
    plugin.reset();

    EXPECT_EQ (countThreads(), threadsBefore);
    // Gives a writer that is still alive time to write again, and a posted result time to open a
    // box. The checks below would then catch either.
    pumpMessagesFor (100);
    EXPECT_EQ (setup.disk.writes.load(), writes) << "written to after the editor closed";
    EXPECT_EQ (setup.targetStart(), setup.oldBytes);
    EXPECT_EQ (setup.filesInOut(), std::vector { setup.target }) << "a temporary file was left behind";
    EXPECT_EQ (setup.resultBox, nullptr);
}

TEST (DiagnosticsInTheEditor, TheResultBoxHasThePluginsLookAndClosesWithTheEditor)
{
    SaveSetup setup;
    // No pause here, as this test needs the write to finish.
    setup.disk.millisecondsPerWrite = 0;
    PluginUnderTest plugin;
    setup.startFromTheMenu (plugin.openEditor());
    ASSERT_FALSE (HasFatalFailure());

    setup.choose (setup.target);
    // The wait is long because the whole log of two mebibytes has to be zipped first.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return setup.resultBox != nullptr; }, 20000));
    EXPECT_EQ (setup.resultBox->getName(), "Diagnostics saved");
    EXPECT_EQ (setup.boxLook, &DelayLookAndFeel::getInstance());
    saveForReview (snapshot (*setup.resultBox), "diagnostics-saved-box");

    // Turns null when the box is deleted, so it can be checked after the editor has closed, when
    // the plain pointer may no longer be used.
    const juce::Component::SafePointer<juce::AlertWindow> box (setup.resultBox);
    plugin.closeEditor();
    EXPECT_EQ (box.getComponent(), nullptr);

    // The box's late answer reaches nothing.
    setup.closeResultBox (kdsp::DiagnosticsFile::revealButton);
    EXPECT_EQ (setup.reveals, 0);
    // One log and three texts. Closing the editor after the write has finished leaves the complete
    // zip in place.
    EXPECT_EQ (juce::ZipFile (setup.target).getNumEntries(), 4);
}
