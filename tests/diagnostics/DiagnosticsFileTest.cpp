/*
 * Runs saves through kdsp::DiagnosticsFileList on real folders and checks the zip, the result box,
 * the log and what is left on disk. The fixture swaps the save dialog, the box and the reveal
 * action for callbacks that record their arguments, so a test plays the user: save() opens the
 * dialog, choose names the target, messages are pumped until resultBox is set, and press closes
 * the box. The zip is written on another thread, so its outcome arrives only while messages are
 * pumped. Two scoped helpers take away rights or cap file sizes to make writes fail.
 */
#include "SlowDisk.h"

#include <juce/DiagnosticsFileList.h>
#include <juce/logging/Logging.h>

#include <support/CapturedLog.h>
#include <support/TestHelpers.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using testing::StartsWith;
using testing_support::CapturedLog;
using testing_support::pumpMessagesUntil;
using namespace diagnostics_test;

namespace
{
// Every zip entry the tests expect sits below this folder. The trailing slash lets an entry's name
// be appended directly.
const juce::String zipFolder = "Ormelt Delay diagnostics/";

std::string bytesOf (const juce::MemoryBlock& block)
{
    // Built from pointer and size, so zero bytes inside a zip do not cut the string short.
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    // The result is not looked at: a missing file gives an empty string, which then fails the
    // comparison that uses it.
    file.loadFileAsData (block);
    return bytesOf (block);
}

/** The zip's entries in order, each with its content. */
std::vector<std::pair<std::string, std::string>> readZip (const juce::File& file)
{
    juce::ZipFile zip (file);
    std::vector<std::pair<std::string, std::string>> entries;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
        juce::MemoryBlock content;

        // An entry that cannot be opened stays in the list with empty content, so a comparison
        // fails at that entry instead of shifting the ones after it.
        if (stream != nullptr)
            stream->readIntoMemoryBlock (content);

        entries.emplace_back (zip.getEntry (i)->filename.toStdString(), bytesOf (content));
    }

    return entries;
}

/** Every file and folder below a folder, with the files' bytes: equal snapshots mean nothing changed. */
std::map<std::string, std::string> snapshot (const juce::File& folder)
{
    std::map<std::string, std::string> result;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        // Paths are relative and the map sorts them, so the order of the directory listing does
        // not matter. The marker keeps an empty folder apart from an empty file.
        result[file.getRelativePathFrom (folder).toStdString()] = file.isDirectory() ? "<folder>" : readBytes (file);
    }

    return result;
}

/** Everything directly in a folder, hidden files included. */
std::vector<juce::File> childrenOf (const juce::File& folder)
{
    const auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    return { children.begin(), children.end() };
}

/** The process's effective capabilities without the one that lets root write anywhere, while alive. */
class ScopedWithoutPermissionOverride
{
public:
    // Root passes folder permissions by means of CAP_DAC_OVERRIDE, so a 0555 folder would still
    // accept files when the tests run as root. Only the effective set is reduced; the permitted
    // set keeps the capability, which is what allows the destructor to raise it again. Linux
    // applies the change to the calling thread, and threads started later inherit it, so the
    // object has to exist before the writer thread does.
    ScopedWithoutPermissionOverride()
    {
        if (syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct reduced[2];
        std::copy (std::begin (saved), std::end (saved), std::begin (reduced));
        // Version 3 of the interface spreads 64 capability bits over two 32-bit structs.
        // CAP_DAC_OVERRIDE is number 1, so it lies in the first struct and the mask clears the bit
        // with value 2.
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        active = syscall (SYS_capset, &header, reduced) == 0;
    }

    ~ScopedWithoutPermissionOverride()
    {
        // Restores only after a successful reduction. If capget failed, saved is still all zeros,
        // and writing it back would strip every capability.
        if (active)
            syscall (SYS_capset, &header, saved);
    }

private:
    // A pid of 0 means the calling thread, so the object has to be destroyed on the thread that
    // created it.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool active = false;
};

/** Files written by this process may not grow past a size, while alive. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write fails with EFBIG instead, or comes up short if the limit is
        // reached part way. The signal is ignored before the limit drops, so there is no moment at
        // which it could kill the test run.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. An unprivileged process cannot raise its hard limit
        // again, so the destructor could not undo a change to that one.
        rlimit limited { bytes, previous.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        // The reverse of the constructor: the limit goes back up before the signal gets its old
        // handler.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

//==============================================================================
class DiagnosticsFileTest : public testing::Test
{
protected:
    // The diagnostics folder is not created here. One test expects the save to make it, and
    // another puts a plain file in its place.
    void SetUp() override
    {
        ASSERT_TRUE (root.createDirectory().wasOk());
        ASSERT_TRUE (logs.createDirectory().wasOk());
        ASSERT_TRUE (out.createDirectory().wasOk());
    }

    void TearDown() override
    {
        // The list lets go of every save once its dialog or box is done.
        if (files.has_value())
        {
            // Covers the tests that end with press and do not wait themselves. A test that has
            // destroyed the list leaves files empty, and then there is nothing to wait for.
            EXPECT_TRUE (pumpMessagesUntil ([this] { return files->getNumSaves() == 0; }));
        }

        // The list goes before the folders, so no save is still using them when they are deleted.
        files.reset();
        // A test that stops early may leave this folder read-only, and then its contents could not
        // be deleted.
        chmod (out.getFullPathName().toRawUTF8(), 0755);
        root.deleteRecursively (false);
    }

    kdsp::DiagnosticsFile::Options makeOptions()
    {
        kdsp::DiagnosticsFile::Options options;
        options.productName = "Ormelt Delay";
        options.logsDirectory = logs;
        options.diagnosticsDirectory = diagnostics;
        options.suggestedFile = root.getChildFile ("Documents/Ormelt Delay diagnostics.zip");
        // The three texts differ in their line breaks: this one has LF, the user text has CRLF and
        // the system text has both. The zip test expects CRLF throughout, so a CRLF that is
        // already there must not be doubled.
        options.buildInformation = "Project manufacturer:     Kestrelmoors DSP\nBuild config:             Release\n";
        options.userInformation = "User information: \r\n  Region:           GB\r\n";
        options.systemInformation = "System information:    \r\n  OS:                  Linux\n";

        // Runs on the thread that writes the zip, which is why the two records are atomic. onFlush
        // itself is a plain function object, so a test has to set it before it calls choose.
        options.flushLog = [this] {
            flushedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            ++flushes;

            if (onFlush)
                onFlush();
        };

        // No native dialog opens. The test keeps the completion callback and calls it as the
        // user's answer, and the empty pointer tells the save that there is no chooser to hold.
        options.launchFileChooser = [this] (const kdsp::DiagnosticsFile::SaveDialog& dialog, std::function<void (const juce::File&)> onChosen) {
            shownDialog = dialog;
            choose = std::move (onChosen);
            return std::unique_ptr<juce::FileChooser>();
        };

        options.showResultBox = [this] (juce::AlertWindow& box, std::function<void (int)> onClosed) {
            resultBox = &box;
            closeResultBox = std::move (onClosed);
        };

        options.revealFile = [this] (const juce::File& file) { revealed.push_back (file); };
        return options;
    }

    /** Starts a save in the list, as the menu's button does: the dialog is up. */
    void save (kdsp::DiagnosticsFile::Options options)
    {
        // Cleared first, so that the check below proves this save opened a dialog and does not see
        // the callback of an earlier one.
        choose = nullptr;
        files->save (std::move (options));
        ASSERT_TRUE (choose != nullptr);
    }

    void save() { save (makeOptions()); }

    /** Saves to target as if the user chose it, and waits for the result box. */
    void saveTo (const juce::File& target)
    {
        // resultBox has to be null at this point. A pointer left by an earlier save would end the
        // wait below before the new box exists.
        save();
        choose (target);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return resultBox != nullptr; }));
    }

    using ButtonList = std::vector<std::pair<std::string, int>>;

    /** The result box's buttons from left to right, with their return codes. */
    ButtonList resultButtons() const
    {
        std::vector<juce::TextButton*> buttons;

        for (auto* child : resultBox->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (button);

        // The order of the child components need not be the order on screen, so the buttons are
        // sorted by their x position.
        std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

        ButtonList result;

        // AlertWindow keeps a button's return value as the button's command ID.
        for (auto* button : buttons)
            result.emplace_back (button->getButtonText().toStdString(), button->getCommandID());

        return result;
    }

    /** Closes the result box as its button of this name does. */
    void press (const std::string& name)
    {
        // Passes the code straight to the captured callback, without a click. A match returns from
        // inside the loop, so the failure below is reached only when no button has the name.
        for (const auto& [text, code] : resultButtons())
            if (text == name)
                return closeResultBox (code);

        FAIL() << "no button " << name;
    }

    void expectReleasedLater()
    {
        // Call this straight after the callback that ends the save, with exactly one save in the
        // list. The save is still counted then, because destroying it inside its own callback
        // would pull the running code's state away; a later message releases it.
        EXPECT_EQ (files->getNumSaves(), 1) << "released inside the callback that closed it";
        EXPECT_TRUE (pumpMessagesUntil ([this] { return files->getNumSaves() == 0; }));
    }

    void writeLog (const juce::String& name, const juce::String& content)
    {
        // The null line ending writes the text as it is. JUCE's default would turn line breaks
        // into CRLF, and the tests compare exact bytes.
        ASSERT_TRUE (logs.getChildFile (name).replaceWithText (content, false, false, nullptr));
    }

    // A name not yet in use keeps leftovers of an earlier run out. The three folders below are
    // built from root, so root has to be declared before them.
    const juce::File root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("diagnostics-test", {}, false);
    const juce::File logs = root.getChildFile ("logs");
    const juce::File diagnostics = root.getChildFile ("diagnostics");
    const juce::File out = root.getChildFile ("out");

    std::optional<kdsp::DiagnosticsFile::SaveDialog> shownDialog;
    std::function<void (const juce::File&)> choose;
    // Borrowed, not owned, and not cleared when the box closes. A test that saves more than once
    // sets it to null before each save.
    juce::AlertWindow* resultBox = nullptr;
    std::function<void (int)> closeResultBox;
    std::vector<juce::File> revealed;
    std::atomic<int> flushes { 0 };
    std::atomic<bool> flushedOnMessageThread { false };
    std::function<void()> onFlush;
    // Optional, so that a test can destroy the list and build a new one. It is declared last and
    // therefore destroyed first, while the members its callbacks write to still exist.
    std::optional<kdsp::DiagnosticsFileList> files { std::in_place };
};

//==============================================================================
TEST_F (DiagnosticsFileTest, ZipsEveryRegularFileOfTheLogsFolderInListingOrderThenTheThreeTextsWithCrLf)
{
    // Doubles as the expected result: the log added and the line flushed after the dialog opens
    // are entered here too, before the zip is compared.
    std::map<std::string, std::string> regularFiles {
        { "Ormelt_Delay.log", "current\r\n" },
        { "Ormelt_Delay.1.log", "older\r\n" },
        { "Ormelt_Delay.10.log", "oldest\r\n" },
        { "notes.txt", "stray" },
        { "Other_Product.log", "someone else's" },
    };

    for (const auto& [name, content] : regularFiles)
        writeLog (name, content);

    // Links may point anywhere, folders are not the logger's, and a pipe would never end.
    const auto outside = root.getChildFile ("outside.log");
    ASSERT_TRUE (outside.replaceWithText ("not ours"));
    ASSERT_TRUE (outside.createSymbolicLink (logs.getChildFile ("Ormelt_Delay.2.log"), true));
    ASSERT_TRUE (out.createSymbolicLink (logs.getChildFile ("linked-folder"), true));
    ASSERT_TRUE (logs.getChildFile ("old/Ormelt_Delay.log").create().wasOk());
    ASSERT_EQ (mkfifo (logs.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    save();

    ASSERT_TRUE (shownDialog.has_value());
    EXPECT_EQ (shownDialog->title, "Please select the folder where you want to save the diagnostics file");
    EXPECT_EQ (shownDialog->initialFile, root.getChildFile ("Documents/Ormelt Delay diagnostics.zip"));
    EXPECT_EQ (shownDialog->filePatterns, "");
    using Browser = juce::FileBrowserComponent;
    EXPECT_EQ (shownDialog->flags, Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting);

    // Logs that appear and lines the logger writes out while the dialog is open go in too.
    writeLog ("Ormelt_Delay.3.log", "rotated while the dialog was open\r\n");
    regularFiles["Ormelt_Delay.3.log"] = "rotated while the dialog was open\r\n";
    // Set before choose, since the writer thread calls it. The line reaches the zip only if the
    // flush comes before the log is read.
    onFlush = [this] { logs.getChildFile ("Ormelt_Delay.log").appendText ("flushed\r\n", false, false, nullptr); };
    regularFiles["Ormelt_Delay.log"] += "flushed\r\n";

    const auto target = out.getChildFile ("diagnostics.zip");
    choose (target);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return resultBox != nullptr; }));
    EXPECT_EQ (resultBox->getName(), "Diagnostics saved");

    const std::string build = "Project manufacturer:     Kestrelmoors DSP\r\nBuild config:             Release\r\n";
    const std::string user = "User information: \r\n  Region:           GB\r\n";
    const std::string system = "System information:    \r\n  OS:                  Linux\r\n";

    // The regular files in the order in which the folder lists its entries.
    const auto folder = zipFolder.toStdString();
    std::vector<std::pair<std::string, std::string>> expected;

    // The file system sets this order and it need not be sorted, so it is read from the same
    // folder rather than written out. The links, the pipe and the subfolder are not in the map and
    // drop out here.
    for (const auto& entry : std::filesystem::directory_iterator (logs.getFullPathName().toStdString()))
        if (const auto name = entry.path().filename().string(); regularFiles.count (name) > 0)
            expected.emplace_back (folder + "logs/" + name, regularFiles[name]);

    // Without this check, a file missing from both the listing and the zip would go unnoticed.
    ASSERT_EQ (expected.size(), regularFiles.size());
    expected.emplace_back (folder + "build_info.txt", build);
    expected.emplace_back (folder + "user_information.txt", user);
    expected.emplace_back (folder + "system_information.txt", system);
    EXPECT_EQ (readZip (target), expected);

    EXPECT_EQ (flushes.load(), 1);
    EXPECT_FALSE (flushedOnMessageThread.load()) << "the zip must be written off the message thread";

    // The texts are also left in the diagnostics folder.
    EXPECT_EQ (readBytes (diagnostics.getChildFile ("build_info.txt")), build);
    EXPECT_EQ (readBytes (diagnostics.getChildFile ("user_information.txt")), user);
    EXPECT_EQ (readBytes (diagnostics.getChildFile ("system_information.txt")), system);

    press ("Ok");
    expectReleasedLater();
}

TEST_F (DiagnosticsFileTest, TextsNeedNoDiagnosticsFolder)
{
    // A plain file at this path makes creating the folder fail, whatever rights the tests run
    // with.
    ASSERT_TRUE (diagnostics.replaceWithText ("a file in the folder's place"));
    writeLog ("Ormelt_Delay.log", "current\r\n");
    CapturedLog log;

    const auto target = out.getChildFile ("diagnostics.zip");
    saveTo (target);

    // The failure is logged once as an error, but the save goes on: the box reports success and
    // the zip still holds all three texts.
    EXPECT_EQ (log.count (spdlog::level::err, "Failed to create diagnostics directory"), 1) << log.dump();
    EXPECT_EQ (resultBox->getName(), "Diagnostics saved");

    std::vector<std::string> names;
    for (const auto& entry : readZip (target))
        names.push_back (entry.first);

    const auto folder = zipFolder.toStdString();
    const std::vector<std::string> expected {
        folder + "logs/Ormelt_Delay.log",
        folder + "build_info.txt",
        folder + "user_information.txt",
        folder + "system_information.txt",
    };
    EXPECT_EQ (names, expected);
    press ("Ok");
}

TEST_F (DiagnosticsFileTest, ReplacesAnExistingTargetWhole)
{
    writeLog ("Ormelt_Delay.log", "current\r\n");
    const auto target = out.getChildFile ("diagnostics.zip");
    // Far larger than a zip of four small entries, so any old bytes that survive break the size
    // limit of 2000 below.
    const std::string oldBytes (200000, 'x');
    ASSERT_TRUE (target.replaceWithData (oldBytes.data(), oldBytes.size()));

    saveTo (target);

    EXPECT_EQ (resultBox->getName(), "Diagnostics saved");
    EXPECT_EQ (readZip (target).size(), 4u);
    // This is the signature of a zip's first local header. Readers find a zip's directory from the
    // end of the file, so a zip behind old bytes could still open; only the start and the size
    // show that the old content is gone.
    EXPECT_THAT (readBytes (target), StartsWith ("PK\x03\x04"));
    EXPECT_LT (target.getSize(), 2000) << "old bytes kept in front of the new zip";
    EXPECT_EQ (childrenOf (out), std::vector { target })
        << "a temporary file was left behind";
    press ("Ok");
}

TEST_F (DiagnosticsFileTest, FailureKeepsTheOldFileLogsWhyAndSaysSo)
{
    writeLog ("Ormelt_Delay.log", std::string (3000, 'l'));
    const auto target = out.getChildFile ("diagnostics.zip");
    const auto path = target.getFullPathName().toStdString();

    // One way for a save to fail. prepare sets up the folder before the snapshot is taken.
    // duringTheWrite returns an object that keeps the fault in place for as long as it lives; the
    // pointer is to void so that it can hold either scoped class, or nothing. firstLineStart is
    // only a beginning, as the rest of the message may vary.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::function<std::shared_ptr<void>()> duringTheWrite;
        std::string firstLineStart;
    };

    // The limit of 0 fails the first byte. The limit of 256 fails part way, because four entries
    // always need more: each takes at least 30 bytes of local header and 46 of directory record,
    // so 4 x 76 = 304 before names and content.
    const Case cases[] {
        { "a read-only folder",
          [this] { ASSERT_EQ (chmod (out.getFullPathName().toRawUTF8(), 0555), 0); },
          [this] {
              auto withoutOverride = std::make_shared<ScopedWithoutPermissionOverride>();
              // Shows that the folder really refuses new files. If it did not, the save would
              // succeed and the case would prove nothing about permissions.
              EXPECT_FALSE (out.getChildFile ("probe").create().wasOk()) << "the folder is writable after all";
              return withoutOverride;
          },
          "Failed to open output file (" + path + "): " + std::strerror (EACCES) },
        { "a full disk",
          [] {},
          [] { return std::make_shared<ScopedFileSizeLimit> (0); },
          "Failed to write output file (" + path + "): " + std::strerror (EFBIG) },
        { "a disk that fills up during the write",
          [] {},
          [] { return std::make_shared<ScopedFileSizeLimit> (256); },
          "Failed to write output file (" + path + "): wrote 256 of " },
        { "a folder in the target's place",
          [&] {
              ASSERT_TRUE (target.deleteFile());
              ASSERT_TRUE (target.createDirectory().wasOk());
              // With a file inside, the folder cannot be removed the way an empty one can, and the
              // snapshot shows whether its content survived.
              ASSERT_TRUE (target.getChildFile ("kept").replaceWithText ("kept"));
          },
          [] { return std::shared_ptr<void>(); },
          "Failed to replace output file (" + path + ")" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (target.replaceWithText ("the previous zip"));
        c.prepare();
        // Taken after prepare, so that the folder put in the target's place counts as the state to
        // keep.
        const auto before = snapshot (out);
        CapturedLog log;
        resultBox = nullptr;

        save();
        {
            // The fault is in place before choose starts the write and is lifted at the end of
            // this block, before the output folder is inspected and the box is closed.
            const auto condition = c.duringTheWrite();
            choose (target);
            ASSERT_TRUE (pumpMessagesUntil ([this] { return resultBox != nullptr; }));
        }

        EXPECT_EQ (snapshot (out), before) << "the old file was touched or a temporary file was left";

        std::vector<std::string> errors;
        for (const auto& line : log.lines())
            if (line.level >= spdlog::level::warn)
                errors.push_back (line.text);

        // Exactly two lines, in this order: the cause with its path, then the general failure.
        // Anything else at warning level or above fails the case.
        ASSERT_EQ (errors.size(), 2u) << log.dump();
        EXPECT_THAT (errors[0], StartsWith (c.firstLineStart));
        EXPECT_EQ (errors[1], "Failed to generate diagnostics file to: " + path);

        EXPECT_EQ (resultBox->getName(), "Diagnostics not saved");
        EXPECT_EQ (resultBox->getDescription(), "Diagnostics not saved. Failed to save diagnostics file");
        EXPECT_EQ (resultBox->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        // There is no Reveal button, as there is no new file to show.
        EXPECT_EQ (resultButtons(), (ButtonList { { "Ok", kdsp::DiagnosticsFile::okButton } }));

        press ("Ok");
        EXPECT_TRUE (revealed.empty());
        expectReleasedLater();

        // Deleting a file needs write access to its folder, so the mode is put back before the
        // target goes. The delete is recursive because the last case leaves a folder there.
        chmod (out.getFullPathName().toRawUTF8(), 0755);
        target.deleteRecursively (false);
    }
}

TEST_F (DiagnosticsFileTest, SuccessBoxRevealsTheZipOnlyThroughReveal)
{
    writeLog ("Ormelt_Delay.log", "current\r\n");
    const auto target = out.getChildFile ("diagnostics.zip");

    // A null button stands for a box that closes without any button, which arrives as code 0 and
    // must not reveal the file.
    struct Case
    {
        const char* button;
        bool reveals;
    };

    for (const auto& c : { Case { "Ok", false }, Case { "Reveal", true }, Case { nullptr, false } })
    {
        SCOPED_TRACE (c.button != nullptr ? c.button : "closed without a button");
        revealed.clear();
        // saveTo waits for this pointer to be set, so the previous round's box has to be forgotten
        // first.
        resultBox = nullptr;
        saveTo (target);

        EXPECT_EQ (resultBox->getName(), "Diagnostics saved");
        EXPECT_EQ (resultBox->getDescription(), "Diagnostics saved. Diagnostics file has been saved to: " + target.getFullPathName());
        EXPECT_EQ (resultBox->getAlertType(), juce::MessageBoxIconType::InfoIcon);
        const ButtonList expectedButtons { { "Ok", kdsp::DiagnosticsFile::okButton }, { "Reveal", kdsp::DiagnosticsFile::revealButton } };
        EXPECT_EQ (resultButtons(), expectedButtons);

        if (c.button != nullptr)
            press (c.button);
        else
            closeResultBox (0);

        // Checked before any message is pumped, so the reveal has to happen inside the closing
        // callback itself.
        EXPECT_EQ (revealed, c.reveals ? std::vector { target } : std::vector<juce::File>());
        expectReleasedLater();
    }
}

TEST_F (DiagnosticsFileTest, CancelledDialogWritesNothing)
{
    writeLog ("Ormelt_Delay.log", "current\r\n");
    CapturedLog log;

    save();
    // An empty File is what a JUCE file chooser returns when the user cancels.
    choose (juce::File());
    expectReleasedLater();

    EXPECT_EQ (resultBox, nullptr);
    // No flush means that the save ended before any log was gathered. Cancelling is not an error
    // either, so nothing is logged at warning level.
    EXPECT_EQ (flushes.load(), 0);
    EXPECT_TRUE (childrenOf (out).empty());
    EXPECT_EQ (log.countAtLeast (spdlog::level::warn), 0) << log.dump();
}

TEST_F (DiagnosticsFileTest, DefaultOptionsAreThisProductsFoldersAndTexts)
{
    const auto options = kdsp::DiagnosticsFile::Options::getDefault();
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    EXPECT_EQ (options.productName, "Ormelt Delay");
    EXPECT_EQ (options.logsDirectory, Logging::getLogsDirectory());
    EXPECT_EQ (options.diagnosticsDirectory, appData.getChildFile ("Kestrelmoors DSP/Ormelt Delay/diagnostics"));
    EXPECT_EQ (options.suggestedFile, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Ormelt Delay diagnostics.zip"));
    EXPECT_EQ (options.buildInformation.toStdString(), Logging::getBuildInformation());
    EXPECT_EQ (options.userInformation, Logging::getUserInformation());
    EXPECT_EQ (options.systemInformation, Logging::getSystemInformation());
    // Calling an empty std::function throws, so each of these has to be set by default.
    // openOutputFile is not among them; makeOptions leaves it alone too, and those saves still
    // write their zip.
    EXPECT_TRUE (options.flushLog && options.launchFileChooser && options.showResultBox && options.revealFile);
}

TEST_F (DiagnosticsFileTest, DestroyingTheListEndsEverySaveAtOnceAndLeavesTheTargetWholeOrUntouched)
{
    // Two mebibytes that do not shrink in the zip, so the write takes long enough to be
    // interrupted.
    const auto log = incompressibleBytes (2 * 1024 * 1024);
    ASSERT_TRUE (logs.getChildFile ("Ormelt_Delay.log").replaceWithData (log.getData(), log.getSize()));
    const auto target = out.getChildFile ("diagnostics.zip");
    const std::string oldBytes = "the previous zip";

    SlowDisk disk;
    CapturedLog captured;

    // JUCE's timer thread starts with the process's first timer (a result box has one) and stays.
    bool timerRan = false;
    // With that thread already running, it is part of both thread counts below. Otherwise the
    // first result box would add a thread that outlives the save.
    juce::Timer::callAfterDelay (1, [&timerRan] { timerRan = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&timerRan] { return timerRan; }));

    // The only two states the target may be left in: the old bytes, or a finished zip. A partly
    // written file matches neither.
    enum class Ends
    {
        untouched,
        complete
    };

    struct Case
    {
        const char* name;
        std::function<void()> goTo; // from the open dialog to the moment the list goes
        Ends target;
    };

    const Case cases[] {
        { "with the save dialog open", [] {}, Ends::untouched },
        { "in the middle of the write",
          [&] {
              choose (target);
              // The third write shows that the writer is well under way, and the pause of 20 ms
              // per write keeps it from finishing before the list is destroyed.
              ASSERT_TRUE (pumpMessagesUntil ([&] { return disk.writes >= 3; }));
          },
          Ends::untouched },
        { "with the outcome posted but not delivered (the message loop has stopped)",
          [&] {
              // Without the pause the write runs to its end while this thread only polls and
              // sleeps, so the outcome stays in the message queue. The first change in the
              // target's bytes marks the end of the write, as the file is replaced in one step.
              disk.millisecondsPerWrite = 0;
              choose (target);

              // Not a message may run meanwhile.
              for (auto start = juce::Time::getMillisecondCounter(); readBytes (target) == oldBytes; juce::Thread::sleep (1))
                  ASSERT_LT (juce::Time::getMillisecondCounter() - start, 20000u);
          },
          Ends::complete },
        { "with the result box open",
          [&] {
              disk.millisecondsPerWrite = 0;
              choose (target);
              ASSERT_TRUE (pumpMessagesUntil ([this] { return resultBox != nullptr; }, 20000));
          },
          Ends::complete },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (target.replaceWithText (oldBytes));
        disk.millisecondsPerWrite = 20;
        disk.writes = 0;
        resultBox = nullptr;
        captured.clear();
        // Counted before this round's writer can start, so an equal count after the reset means
        // that the writer thread has ended.
        const auto threadsBefore = countThreads();

        // Replaces the list that the fixture made, and in later rounds fills the optional that the
        // reset below emptied.
        files.emplace();
        auto options = makeOptions();
        options.openOutputFile = disk.opener();
        save (std::move (options));
        c.goTo();
        // Turns null when the box is deleted. In the cases that never show a box it is null from
        // the start.
        const juce::Component::SafePointer<juce::AlertWindow> box (resultBox);
        // A copy of the dialog's callback, called after the list is gone, as a dialog might that
        // answers late.
        const auto lateChoice = choose;

        // The checks that follow hold as soon as this returns. No message is pumped in between, so
        // nothing may be left for the message loop to clean up.
        files.reset();

        // Nothing of the save is left: no thread, no write, no box, no temporary file.
        EXPECT_EQ (countThreads(), threadsBefore);
        EXPECT_EQ (box.getComponent(), nullptr);
        // Compared again after the late callbacks and the message pump, so that a write coming
        // after the reset would show.
        const auto writes = disk.writes.load();

        // What its dialog or box says from now on reaches nothing.
        lateChoice (out.getChildFile ("chosen late.zip"));

        // Empty in the cases that end before a box appears. Where there was one, even the reveal
        // code must not reveal anything now.
        if (closeResultBox != nullptr)
            closeResultBox (kdsp::DiagnosticsFile::revealButton);

        testing_support::deliverPostedMessages (2);
        EXPECT_EQ (disk.writes.load(), writes);
        EXPECT_TRUE (revealed.empty());

        EXPECT_EQ (childrenOf (out), std::vector { target });

        if (c.target == Ends::untouched)
        {
            // The old content is 16 bytes, so 64 are enough to show any difference, and a failure
            // does not print a zip of two mebibytes.
            EXPECT_EQ (readBytes (target).substr (0, 64), oldBytes);
        }
        else
        {
            EXPECT_EQ (readZip (target).size(), 4u);
        }

        // Only a write that was cut short is logged, and at info level, since stopping it is not
        // an error.
        const auto stopped = captured.count (spdlog::level::info, "Stopped writing diagnostics file to: " + target.getFullPathName().toStdString());
        EXPECT_EQ (stopped, std::string (c.name) == "in the middle of the write" ? 1 : 0) << captured.dump();
        EXPECT_EQ (captured.countAtLeast (spdlog::level::warn), 0) << captured.dump();

        // Keeps the next round from calling this round's callback when it shows no box of its own.
        closeResultBox = nullptr;
    }
}
} // namespace
