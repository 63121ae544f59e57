#pragma once

#include "subscribers/MessageThreadExecutor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kdsp
{
/**
    One zip with the product's log files and its build, user and system information, saved where
    the user chooses, for the maker to look into a problem.

    saveDiagnosticsFile() asks for the destination, writes the zip on a thread of its own
    (compressing large logs on the message thread would freeze the editor), then says in a
    message box whether it worked. Everything but the writing happens on the message thread.

    The object owns its dialog, its thread and its box, and is owned by something the editor
    owns (DiagnosticsFileList): a host may unload the module as soon as the editor and the
    processors are gone, so nothing of a save may outlive its owner. Destroying it stops a write
    in progress after the block being read or written, waits for the thread, and closes the
    dialog and the box; the target then keeps its old bytes, since the zip is moved over it only
    once complete.
*/
class DiagnosticsFile
{
public:
    /** What the save dialog asks. */
    struct SaveDialog
    {
        juce::String title;
        juce::File initialFile;
        juce::String filePatterns;
        int flags = 0;
    };

    /** Opens the save dialog, which calls onChosen once with the chosen file, or with an empty one
        when the user cancels. Returns whatever must stay alive until then (may be null). */
    using FileChooserLauncher = std::function<std::unique_ptr<juce::FileChooser> (const SaveDialog&,
                                                                                  std::function<void (const juce::File&)> onChosen)>;

    /** Shows a result box, which calls onClosed once with the pressed button's return code, or 0. */
    using ResultBoxLauncher = std::function<void (juce::AlertWindow&, std::function<void (int)> onClosed)>;

    /** Opens the file the zip is written into (a temporary file beside the target). */
    using OutputFileOpener = std::function<std::unique_ptr<juce::FileOutputStream> (const juce::File&)>;

    /** The result boxes' return codes; 0 is a box closed without a button. */
    enum ButtonCode
    {
        okButton = 1,
        revealButton = 2
    };

    /** What the package is made of, and the dialogs that ask and tell the user. */
    struct Options
    {
        /** Names the zip's top folder ("Ormelt Delay diagnostics/"). */
        juce::String productName;
        juce::File logsDirectory;
        juce::File diagnosticsDirectory;
        juce::File suggestedFile;

        juce::String buildInformation;
        juce::String userInformation;
        juce::String systemInformation;

        /** Writes out what the logger still buffers. Called on the writing thread. */
        std::function<void()> flushLog;

        /** Called on the writing thread; empty for a buffered juce::FileOutputStream. */
        OutputFileOpener openOutputFile;

        FileChooserLauncher launchFileChooser;
        ResultBoxLauncher showResultBox;
        std::function<void (const juce::File&)> revealFile;

        /** This product's folders and texts, spdlog's default logger, JUCE's native save
            dialog, an AlertWindow and the system's file manager. */
        static Options getDefault();
    };

    /** Writes the three texts into the diagnostics folder; the save starts with saveDiagnosticsFile. */
    explicit DiagnosticsFile (Options);

    /** Stops a write in progress and waits for its thread; closes the dialog and the box. */
    ~DiagnosticsFile();

    /**
        Asks the user where to save the zip, writes it there and shows the outcome. onFinished is
        called on the message thread once the dialog was cancelled or the box closed, from inside
        their callbacks: the owner must let go of this object from a later message. Call once.
    */
    void saveDiagnosticsFile (std::function<void()> onFinished);

    /** application data / "Kestrelmoors DSP" / "Ormelt Delay" / "diagnostics", beside the logs. */
    static const juce::File& getDiagnosticsDirectory();

    /** Lists the logs folder as it is now and writes the zip to target, replacing an existing file
        only once the new one is complete. Logs every failure; safe on any thread. False when it
        failed or was stopped by the destructor. */
    bool generateDiagnosticsFile (const juce::File& target) const;

    /** Every regular file directly in the folder, in the order of the folder's listing: links,
        folders and devices stay out. */
    static juce::Array<juce::File> findLogFiles (const juce::File& logsDirectory);

    static constexpr int compressionLevel = 9;

private:
    struct Text
    {
        juce::String fileName;
        juce::MemoryBlock content;
    };

    void writeTextFiles() const;
    juce::String getZipFolder() const;
    bool isStopping() const noexcept { return stopping.load(); }

    void fileChosen (const juce::File& target);
    void writingFinished (bool success, const juce::File& target);
    void resultBoxClosed (int returnCode, bool success, const juce::File& target);
    void finish();

    const Options options;
    std::vector<Text> texts;
    std::function<void()> onFinished;

    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<juce::AlertWindow> resultBox;

    std::atomic<bool> stopping { false };
    std::thread writer;

    // Brings the writer's outcome to the message thread; a result still queued when this object
    // goes is dropped with it.
    MessageThreadExecutor executor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DiagnosticsFile)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiagnosticsFile)
};
} // namespace kdsp
