#include "DiagnosticsFile.h"

#include "logging/Log.h"
#include "logging/Logging.h"

#include <algorithm>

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

std::weak_ptr<DiagnosticsFile> DiagnosticsFile::save (Options options)
{
    std::shared_ptr<DiagnosticsFile> file (new DiagnosticsFile (std::move (options)));
    file->saveDiagnosticsFile();
    return file;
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
    if (writer.joinable())
        writer.join();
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

juce::Array<juce::File> DiagnosticsFile::findLogFiles() const
{
    // Only this product's own log files: anything else in the folder, and links, stay out.
    const auto pattern = options.productName.replaceCharacter (' ', '_') + "*.log";
    auto files = options.logsDirectory.findChildFiles (juce::File::findFiles, false, pattern);
    files.removeIf ([] (const juce::File& file) { return file.isSymbolicLink(); });

    // The current log first, then the rotated ones from the newest: "x.log", "x.1.log", "x.2.log" ... "x.10.log".
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension()) < 0;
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

    for (const auto& log : findLogFiles())
        zip.addFile (log, compressionLevel, folder + "logs/" + log.getFileName());

    for (const auto& text : texts)
        zip.addEntry (new juce::MemoryInputStream (text.content, false), compressionLevel, folder + text.fileName, juce::Time::getCurrentTime());

    const auto targetPath = target.getFullPathName().toStdString();

    // Written beside the target and moved over it only when complete: an old file stays intact
    // on any failure, and is never appended to (FileOutputStream opens an existing file at its end).
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile(), outputBufferSize);

        if (stream.failedToOpen())
        {
            KDSP_LOG_ERROR ("Failed to open output file ({}): {}", targetPath, stream.getStatus().getErrorMessage().toStdString());
            return false;
        }

        if (! zip.writeToStream (stream, nullptr))
        {
            KDSP_LOG_ERROR ("Failed to write diagnostics data to zip");
            return false;
        }

        stream.flush();

        // A write that fails shows in the status; one that writes less than asked (a disk that
        // fills up) only in the file's size.
        const auto written = temporary.getFile().getSize();

        if (stream.getStatus().failed() || written != stream.getPosition())
        {
            const auto reason = stream.getStatus().failed() ? stream.getStatus().getErrorMessage().toStdString()
                                                            : fmt::format ("wrote {} of {} bytes", written, stream.getPosition());
            KDSP_LOG_ERROR ("Failed to write output file ({}): {}", targetPath, reason);
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        KDSP_LOG_ERROR ("Failed to replace output file ({})", targetPath);
        return false;
    }

    return true;
}

//==============================================================================
void DiagnosticsFile::saveDiagnosticsFile()
{
    keepAlive = shared_from_this();

    const SaveDialog dialog { saveDialogTitle,
                              options.suggestedFile,
                              {},
                              juce::FileBrowserComponent::saveMode
                                  | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting };

    fileChooser = options.launchFileChooser (dialog, [weak = weak_from_this()] (const juce::File& target) {
        if (auto self = weak.lock())
            self->fileChosen (target);
    });
}

void DiagnosticsFile::fileChosen (const juce::File& target)
{
    if (target == juce::File())
    {
        releaseLater();
        return;
    }

    // Compressing megabytes of logs takes seconds: the editor stays responsive meanwhile.
    writer = std::thread ([this, target] {
        const auto success = generateDiagnosticsFile (target);

        if (! success)
            KDSP_LOG_ERROR ("Failed to generate diagnostics file to: {}", target.getFullPathName().toStdString());

        juce::MessageManager::callAsync ([weak = weak_from_this(), success, target] {
            if (auto self = weak.lock())
                self->writingFinished (success, target);
        });
    });
}

void DiagnosticsFile::writingFinished (bool success, const juce::File& target)
{
    writer.join();

    resultBox = createResultBox (success, target);
    options.showResultBox (*resultBox, [weak = weak_from_this(), success, target] (int returnCode) {
        if (auto self = weak.lock())
            self->resultBoxClosed (returnCode, success, target);
    });
}

void DiagnosticsFile::resultBoxClosed (int returnCode, bool success, const juce::File& target)
{
    resultBox->setVisible (false);

    if (success && returnCode == revealButton)
        options.revealFile (target);

    releaseLater();
}

void DiagnosticsFile::releaseLater()
{
    // From a later message: the dialog or box whose callback brought us here must have returned
    // before it is destroyed with us.
    juce::MessageManager::callAsync ([self = std::move (keepAlive)] {});
}
} // namespace kdsp
