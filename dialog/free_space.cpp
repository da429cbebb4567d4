/*
 * Opens the source, reads its file systems and hands back their free blocks for StartSearching to
 * lay the search over. Success leaves result untouched, and StartSearching runs the search only
 * while its outcome still reads Finished.
 */
#include "dialog/free_space.h"

#include <string>

#include "core/globals.h"
#include "core/messages.h"
#include "dialog/dialog_texts.h"
#include "filesystems/disk_layout.h"

namespace vantrelo {

bool FreeSpaceOffered() {
    return CanReadFileSystems();
}

void ReadFreeSpaceToSearch(DialogFace& face, Host& messages, std::vector<ByteRange>& ranges,
                           SearchResult& result, std::unique_ptr<OpenedSource>& opened) {
    SourceOpening opening = OpenSource(g_sourcePath);
    if (opening.source == nullptr) {
        result.outcome = SearchOutcome::Failed;
        result.failedStep = FailedStep::OpenSource;
        result.errorNumber = opening.errorNumber;
        result.sourceFailure = opening.reason;
        messages.ShowMessage(kCouldNotReadSource, kTitleProgram, MessageIcon::Error,
                             MessageOwner::Dialog);
        return;
    }
    // The caller owns the source from here on, even if the layout then fails; the search reads
    // through this same opening.
    opened = std::move(opening.source);
    LayoutReading reading = ReadDiskLayout(opened->Handle(), &face, LayoutOptions{});
    if (reading.layout != nullptr) {
        ranges = reading.layout->FreeSpace();
        return;
    }
    // The layout can be missing because Cancel was pressed, so the flag is looked at before
    // anything is reported as an error.
    if (face.StopRequested() != 0) {
        result.outcome = SearchOutcome::Stopped;
        return;
    }
    result.outcome = SearchOutcome::Failed;
    const std::string text = std::string(kNoFreeSpaceToSearch) + reading.why + ".";
    messages.ShowMessage(text.c_str(), kTitleError, MessageIcon::Error, MessageOwner::Dialog);
}

}  // namespace vantrelo
