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
                           SearchResult& result) {
    FileHandle source = OpenExistingForReading(g_sourcePath);
    if (!source.IsOpen()) {
        result.outcome = SearchOutcome::Failed;
        result.failedStep = FailedStep::OpenSource;
        result.errorNumber = LastFileError();
        messages.ShowMessage(kCouldNotReadSource, kTitleProgram, MessageIcon::Error,
                             MessageOwner::Dialog);
        return;
    }
    LayoutReading reading = ReadDiskLayout(source, &face, LayoutOptions{});
    CloseFile(source);
    if (reading.layout != nullptr) {
        ranges = reading.layout->FreeSpace();
        return;
    }
    if (face.StopRequested() != 0) {
        result.outcome = SearchOutcome::Stopped;
        return;
    }
    result.outcome = SearchOutcome::Failed;
    const std::string text = std::string(kNoFreeSpaceToSearch) + reading.why + ".";
    messages.ShowMessage(text.c_str(), kTitleError, MessageIcon::Error, MessageOwner::Dialog);
}

}  // namespace vantrelo
