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

bool ReadFreeSpaceToSearch(DialogFace& face, std::vector<ByteRange>& ranges) {
    FileHandle source = OpenExistingForReading(g_sourcePath);
    if (!source.IsOpen()) {
        face.ShowMessage(kCouldNotReadSource, kTitleProgram, MessageIcon::Error,
                         MessageOwner::Dialog);
        return false;
    }
    std::string why;
    std::unique_ptr<DiskLayout> layout = ReadDiskLayout(source, &face, LayoutOptions{}, why);
    CloseFile(source);
    if (layout == nullptr) {
        if (face.StopRequested() == 0) {
            const std::string text = std::string(kNoFreeSpaceToSearch) + why + ".";
            face.ShowMessage(text.c_str(), kTitleError, MessageIcon::Error, MessageOwner::Dialog);
        }
        return false;
    }
    ranges = layout->FreeSpace();
    return true;
}

}  // namespace vantrelo
