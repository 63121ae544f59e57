#pragma once

#include "DiagnosticsFile.h"
#include "subscribers/MessageThreadExecutor.h"

#include <memory>
#include <vector>

namespace kdsp
{
/**
    The diagnostics saves of one editor: each from its click until the user has cancelled the
    dialog or closed the result box. Every save is independent (an earlier one keeps its dialog
    open). Destroying the list, which the editor does when it closes, stops every write in
    progress and closes the dialogs and boxes: nothing of a save outlives the editor, and with it
    the module. Message thread only.
*/
class DiagnosticsFileList
{
public:
    DiagnosticsFileList();
    ~DiagnosticsFileList();

    /** Builds a package and asks the user where to save it; the list holds it until it is done. */
    void save (DiagnosticsFile::Options options);

    /** The saves not yet done, or done but not yet let go of. */
    int getNumSaves() const noexcept { return static_cast<int> (saves.size()); }

private:
    void release (const DiagnosticsFile* file);

    std::vector<std::unique_ptr<DiagnosticsFile>> saves;

    // A save reports that it is done from inside its dialog's or box's callback, which must
    // have returned before that dialog or box is destroyed with the save.
    MessageThreadExecutor executor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiagnosticsFileList)
};
} // namespace kdsp
