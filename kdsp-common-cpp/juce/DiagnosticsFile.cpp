#include "DiagnosticsFile.h"

#include "logging/Log.h"
#include "logging/Logging.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace kdsp
{
namespace
{
constexpr auto saveDialogTitle = "Please select the folder where you want to save the diagnostics file";
constexpr std::size_t outputBufferSize = 16384;

/** UTF-8 without a byte-order mark, every line ending in "\r\n" whether it ended in "\n" or "\r\n". */
juce::MemoryBlock withCrLfLineEnds (const juce::String& text)
{
    const auto converted = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    return { converted.toRawUTF8(), converted.getNumBytesAsUTF8() };
}

/**
    A log file read only when the zip writer gets to it, which ends as soon as the save is being
    stopped: the zip builder goes on through every entry whatever happens, so its entries must
    run dry. It also ends where the open file ends, even if another file has taken its name by
    then (a rotation): the builder would wait for a length that never comes.
*/
class LogFileInputStream : public juce::InputStream
{
public:
    LogFileInputStream (const juce::File& f, const std::atomic<bool>& stop) : file (f), stopping (stop) {}

    juce::int64 getTotalLength() override { return file.getSize(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    bool isExhausted() override { return stopping.load() || endReached; }

    int read (void* destination, int maxBytes) override
    {
        if (stopping.load())
            return 0;

        if (stream == nullptr)
        {
            stream = file.createInputStream();

            if (stream == nullptr)
                return -1;
        }

        const auto bytesRead = stream->read (destination, maxBytes);
        endReached = bytesRead <= 0;
        position += std::max (0, bytesRead);
        return bytesRead;
    }

private:
    const juce::File file;
    const std::atomic<bool>& stopping;
    std::unique_ptr<juce::FileInputStream> stream;
    juce::int64 position = 0;
    bool endReached = false;
};

/**
    Hands the zip to the file in blocks no larger than the file's buffer, and none once the save
    is being stopped: a whole compressed log arrives in one write, which a slow disk would take
    seconds over.
*/
class StoppableOutputStream : public juce::OutputStream
{
public:
    StoppableOutputStream (juce::OutputStream& d, const std::atomic<bool>& stop) : destination (d), stopping (stop) {}

    void flush() override { destination.flush(); }
    bool setPosition (juce::int64 newPosition) override { return destination.setPosition (newPosition); }
    juce::int64 getPosition() override { return destination.getPosition(); }

    bool write (const void* data, size_t numBytes) override
    {
        for (size_t done = 0; done < numBytes;)
        {
            const auto block = std::min (outputBufferSize, numBytes - done);

            if (stopping.load() || ! destination.write (static_cast<const char*> (data) + done, block))
                return false;

            done += block;
        }

        return true;
    }

private:
    juce::OutputStream& destination;
    const std::atomic<bool>& stopping;
};

std::unique_ptr<juce::FileChooser> launchNativeFileChooser (const DiagnosticsFile::SaveDialog& dialog,
                                                            std::function<void (const juce::File&)> onChosen)
{
    auto chooser = std::make_unique<juce::FileChooser> (dialog.title, dialog.initialFile, dialog.filePatterns, true, false, nullptr);
    chooser->launchAsync (dialog.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& c) { onChosen (c.getResult()); });
    return chooser;
}

void showModalAlertWindow (juce::AlertWindow& box, std::function<void (int)> onClosed)
{
    box.enterModalState (true, juce::ModalCallbackFunction::create (std::move (onClosed)), false);
}

// Our own return codes: the button indices that native boxes report differ between platforms.
std::unique_ptr<juce::AlertWindow> createResultBox (bool success, const juce::File& target)
{
    std::unique_ptr<juce::AlertWindow> box;

    if (success)
        box = std::make_unique<juce::AlertWindow> ("Diagnostics saved",
                                                   "Diagnostics file has been saved to: " + target.getFullPathName(),
                                                   juce::MessageBoxIconType::InfoIcon);
    else
        box = std::make_unique<juce::AlertWindow> ("Diagnostics not saved",
                                                   "Failed to save diagnostics file",
                                                   juce::MessageBoxIconType::WarningIcon);

    box->addButton ("Ok", DiagnosticsFile::okButton, juce::KeyPress (juce::KeyPress::returnKey));

    if (success)
        box->addButton ("Reveal", DiagnosticsFile::revealButton);

    return box;
}
} // namespace

DiagnosticsFile::Options DiagnosticsFile::Options::getDefault()
{
    const auto productName = juce::String::fromUTF8 (Logging::collectBuildInformation().applicationName.c_str());
    const auto buildInformation = Logging::getBuildInformation();

    Options options;
    options.productName = productName;
    options.logsDirectory = Logging::getLogsDirectory();
    options.diagnosticsDirectory = getDiagnosticsDirectory();
    options.suggestedFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                .getChildFile (productName + " diagnostics.zip");
    options.buildInformation = juce::String::fromUTF8 (buildInformation.data(), static_cast<int> (buildInformation.size()));
    options.userInformation = Logging::getUserInformation();
    options.systemInformation = Logging::getSystemInformation();
    // The zip is written on a thread of its own, where a plain flush only asks the log writer.
    options.flushLog = [] { Logging::flushNow(); };
    options.launchFileChooser = launchNativeFileChooser;
    options.showResultBox = showModalAlertWindow;
    options.revealFile = [] (const juce::File& file) { file.revealToUser(); };
    return options;
}

const juce::File& DiagnosticsFile::getDiagnosticsDirectory()
{
    static const juce::File directory = Logging::getLogsDirectory().getSiblingFile ("diagnostics");
    return directory;
}

DiagnosticsFile::DiagnosticsFile (Options optionsToUse)
    : options (std::move (optionsToUse)),
      texts { { "build_info.txt", withCrLfLineEnds (options.buildInformation) },
              { "user_information.txt", withCrLfLineEnds (options.userInformation) },
              { "system_information.txt", withCrLfLineEnds (options.systemInformation) } }
{
    if (options.diagnosticsDirectory.createDirectory().failed())
        KDSP_LOG_ERROR ("Failed to create diagnostics directory");

    writeTextFiles();
}

DiagnosticsFile::~DiagnosticsFile()
{
    // Callbacks of the dialog and the box that are still under way find nothing from here on.
    masterReference.clear();

    stopping = true;

    if (writer.joinable())
        writer.join();

    resultBox.reset();
    fileChooser.reset();
}

void DiagnosticsFile::writeTextFiles() const
{
    // Left in the folder for anyone who looks there. The zip takes the texts from memory, so a
    // file that cannot be written here costs the package nothing.
    if (! options.diagnosticsDirectory.isDirectory())
        return;

    for (const auto& text : texts)
        options.diagnosticsDirectory.getChildFile (text.fileName).replaceWithData (text.content.getData(), text.content.getSize());
}

juce::String DiagnosticsFile::getZipFolder() const
{
    return options.productName + " diagnostics/";
}

juce::Array<juce::File> DiagnosticsFile::findLogFiles (const juce::File& logsDirectory)
{
    // Rotated logs and whatever else the logger leaves go in. A link may point anywhere on the
    // disk, and reading a pipe or a device would never end.
    auto files = logsDirectory.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    files.removeIf ([] (const juce::File& file) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status (file.getFullPathName().toStdString(), error);
        return error || status.type() != std::filesystem::file_type::regular;
    });

    return files;
}

bool DiagnosticsFile::generateDiagnosticsFile (const juce::File& target) const
{
    // The logs as they are now, with what the logger still held: the dialog may have been open for minutes.
    if (options.flushLog)
        options.flushLog();

    const auto folder = getZipFolder();
    juce::ZipFile::Builder zip;

    for (const auto& log : findLogFiles (options.logsDirectory))
        zip.addEntry (new LogFileInputStream (log, stopping), compressionLevel, folder + "logs/" + log.getFileName(), log.getLastModificationTime());

    for (const auto& text : texts)
        zip.addEntry (new juce::MemoryInputStream (text.content, false), compressionLevel, folder + text.fileName, juce::Time::getCurrentTime());

    const auto targetPath = target.getFullPathName().toStdString();

    // Written beside the target and moved over it only when complete: an old file stays intact
    // on any failure and when the save is stopped, and is never appended to (FileOutputStream
    // opens an existing file at its end).
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        const auto file = options.openOutputFile ? options.openOutputFile (temporary.getFile())
                                                 : std::make_unique<juce::FileOutputStream> (temporary.getFile(), outputBufferSize);

        if (file == nullptr || file->failedToOpen())
        {
            const auto reason = file != nullptr ? file->getStatus().getErrorMessage().toStdString() : std::string();
            KDSP_LOG_ERROR ("Failed to open output file ({}): {}", targetPath, reason);
            return false;
        }

        StoppableOutputStream stream (*file, stopping);
        const auto written = zip.writeToStream (stream, nullptr);

        if (isStopping())
            return false;

        if (! written)
        {
            KDSP_LOG_ERROR ("Failed to write diagnostics data to zip");
            return false;
        }

        file->flush();

        // A write that fails shows in the status; one that writes less than asked (a disk that
        // fills up) only in the file's size.
        const auto size = temporary.getFile().getSize();

        if (file->getStatus().failed() || size != file->getPosition())
        {
            const auto reason = file->getStatus().failed() ? file->getStatus().getErrorMessage().toStdString()
                                                           : fmt::format ("wrote {} of {} bytes", size, file->getPosition());
            KDSP_LOG_ERROR ("Failed to write output file ({}): {}", targetPath, reason);
            return false;
        }
    }

    if (isStopping())
        return false;

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        KDSP_LOG_ERROR ("Failed to replace output file ({})", targetPath);
        return false;
    }

    return true;
}

//==============================================================================
void DiagnosticsFile::saveDiagnosticsFile (std::function<void()> onFinishedToUse)
{
    jassert (onFinished == nullptr);
    onFinished = std::move (onFinishedToUse);

    const SaveDialog dialog { saveDialogTitle,
                              options.suggestedFile,
                              {},
                              juce::FileBrowserComponent::saveMode
                                  | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting };

    fileChooser = options.launchFileChooser (dialog, [weak = juce::WeakReference<DiagnosticsFile> (this)] (const juce::File& target) {
        if (auto* self = weak.get())
            self->fileChosen (target);
    });
}

void DiagnosticsFile::fileChosen (const juce::File& target)
{
    if (target == juce::File())
    {
        finish();
        return;
    }

    // Compressing megabytes of logs takes seconds: the editor stays responsive meanwhile.
    writer = std::thread ([this, target] {
        const auto success = generateDiagnosticsFile (target);
        const auto path = target.getFullPathName().toStdString();

        if (isStopping())
        {
            // A write that was already whole when the stop came left a complete file: nothing stopped.
            if (! success)
                KDSP_LOG_INFO ("Stopped writing diagnostics file to: {}", path);

            return;
        }

        if (! success)
            KDSP_LOG_ERROR ("Failed to generate diagnostics file to: {}", path);

        executor.post ([this, success, target] { writingFinished (success, target); });
    });
}

void DiagnosticsFile::writingFinished (bool success, const juce::File& target)
{
    writer.join();

    resultBox = createResultBox (success, target);
    options.showResultBox (*resultBox, [weak = juce::WeakReference<DiagnosticsFile> (this), success, target] (int returnCode) {
        if (auto* self = weak.get())
            self->resultBoxClosed (returnCode, success, target);
    });
}

void DiagnosticsFile::resultBoxClosed (int returnCode, bool success, const juce::File& target)
{
    resultBox->setVisible (false);

    if (success && returnCode == revealButton)
        options.revealFile (target);

    finish();
}

void DiagnosticsFile::finish()
{
    if (auto callback = std::exchange (onFinished, nullptr))
        callback();
}
} // namespace kdsp
