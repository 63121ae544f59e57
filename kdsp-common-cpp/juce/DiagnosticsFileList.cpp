/*
 * Keeps the running diagnostics saves: save appends one and starts it, and its completion callback
 * posts release, which erases that entry.
 */
#include "DiagnosticsFileList.h"

#include <algorithm>

namespace kdsp
{
DiagnosticsFileList::DiagnosticsFileList() = default;

DiagnosticsFileList::~DiagnosticsFileList()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Newest first, each stopping its write and waiting for its thread.
    while (! saves.empty())
        saves.pop_back();
}

void DiagnosticsFileList::save (DiagnosticsFile::Options options)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& file = *saves.emplace_back (std::make_unique<DiagnosticsFile> (std::move (options)));
    file.saveDiagnosticsFile ([this, done = &file] { executor.post ([this, done] { release (done); }); });
}

void DiagnosticsFileList::release (const DiagnosticsFile* file)
{
    // The pointer is only compared, never dereferenced, so if its entry is already gone nothing is
    // erased.
    saves.erase (std::remove_if (saves.begin(), saves.end(), [file] (const auto& save) { return save.get() == file; }), saves.end());
}
} // namespace kdsp
