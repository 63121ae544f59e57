#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kdsp
{
/**
    One zip with the product's log files and its build, user and system information, saved where
    the user chooses, for the maker to look into a problem.

    save() does the whole job: it asks for the destination, writes the zip on a thread of its own
    (compressing large logs on the message thread would freeze the editor), then says in a message
    box whether it worked. The object keeps itself alive until the dialog was cancelled or the box
    closed, and lets go of itself from a later message, never from inside one of its callbacks.
    Everything but the writing happens on the message thread.
*/
class DiagnosticsFile : public std::enable_shared_from_this<DiagnosticsFile>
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

    /** The result boxes' return codes; 0 is a box closed without a button. */
    enum ButtonCode
    {
        okButton = 1,
        revealButton = 2
    };

    /** What the package is made of, and the dialogs that ask and tell the user. */
    struct Options
    {
        /** Names the zip, its top folder and the log files ("Ormelt Delay" takes "Ormelt_Delay*.log"). */
        juce::String productName;
        juce::File logsDirectory;
        juce::File diagnosticsDirectory;
        juce::File suggestedFile;

        juce::String buildInformation;
        juce::String userInformation;
        juce::String systemInformation;

        /** Writes out what the logger still buffers. Called on the writing thread. */
        std::function<void()> flushLog;

        FileChooserLauncher launchFileChooser;
        ResultBoxLauncher showResultBox;
        std::function<void (const juce::File&)> revealFile;

        /** This product's folders and texts, spdlog's default logger, JUCE's native save dialog,
            an AlertWindow and the system's file manager. */
        static Options getDefault();
    };

    /** Collects the package and asks the user where to save it; everything after that runs on
        its own. The result only lets callers watch the object's lifetime. */
    static std::weak_ptr<DiagnosticsFile> save (Options options = Options::getDefault());

    /** application data / "Kestrelmoors DSP" / "Ormelt Delay" / "diagnostics", beside the logs. */
    static const juce::File& getDiagnosticsDirectory();

    /** Lists the log files as they are now and writes the zip to target, replacing an existing
        file only once the new one is complete. Logs every failure; safe on any thread. */
    bool generateDiagnosticsFile (const juce::File& target) const;

    ~DiagnosticsFile();

    static constexpr int compressionLevel = 9;

private:
    struct Text
    {
        juce::String fileName;
        juce::MemoryBlock content;
    };

    explicit DiagnosticsFile (Options);

    void writeTextFiles() const;
    juce::Array<juce::File> findLogFiles() const;
    juce::String getZipFolder() const;

    void saveDiagnosticsFile();
    void fileChosen (const juce::File& target);
    void writingFinished (bool success, const juce::File& target);
    void resultBoxClosed (int returnCode, bool success, const juce::File& target);
    void releaseLater();

    const Options options;
    std::vector<Text> texts;

    std::unique_ptr<juce::FileChooser> fileChooser;
    std::thread writer;
    std::unique_ptr<juce::AlertWindow> resultBox;

    // Ourselves, from the start of the save until the user has seen its outcome.
    std::shared_ptr<DiagnosticsFile> keepAlive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiagnosticsFile)
};
} // namespace kdsp
