/*
 * Brings a path from a chooser or an edit into its global buffer. Both routes end in TakePath,
 * which learns from a PathSlot which edit, prompt, buffer and check to use. A changed path gets
 * through only while no search runs and, unless it is empty, when its check returns no message;
 * otherwise the edit is redrawn from the unchanged buffer.
 */
#include "dialog/path_entry.h"

#include <cstring>
#include <string>

#include "core/globals.h"
#include "core/messages.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_texts.h"
#include "dialog/path_rules.h"

namespace vantrelo {
namespace {

struct PathSlot {
    int edit;
    const char* prompt;
    char16_t* buffer;
    std::string (*check)(const PathUnits& path);
};

// A function pointer carries no default argument, so this wrapper lets the call fill in
// kMountInfoPath and fits the slot's one-parameter check.
std::string CheckDestination(const PathUnits& path) {
    return CheckDestinationPath(path);
}

const PathSlot kSource{IDC_SOURCE_PATH, kSourcePrompt, g_sourcePath, CheckSourcePath};
const PathSlot kDestination{IDC_DESTINATION_PATH, kDestinationPrompt, g_destinationPath,
                            CheckDestination};

// The paths must not change while the engine reads the buffers: the faces refuse typing
// and dropping then, and so does this.
bool TakePath(DialogFace& face, const PathSlot& slot, const PathUnits& path) {
    const PathUnits current = PathInBuffer(slot.buffer);
    // The path already in use succeeds even during a search, without another check or a redraw.
    if (path == current) return true;
    if (g_scanRunning != 0) {
        face.ShowPath(slot.edit, current, slot.prompt);
        return false;
    }
    if (!path.empty()) {
        const std::string refusal = slot.check(path);
        if (!refusal.empty()) {
            face.ShowMessage(refusal.c_str(), kTitleError, MessageIcon::Error,
                             MessageOwner::Dialog);
            face.ShowPath(slot.edit, current, slot.prompt);
            return false;
        }
    }
    // copy writes no terminator. Clearing the whole buffer first supplies it and leaves no tail of
    // a longer earlier path; an empty path just leaves zeros.
    std::memset(slot.buffer, 0, sizeof(char16_t) * kPathUnits);
    path.copy(slot.buffer, path.size());
    face.ShowPath(slot.edit, path, slot.prompt);
    return true;
}

}  // namespace

PathUnits PathInBuffer(const char16_t* buffer) {
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(kPathUnits) && buffer[length] != 0) ++length;
    return PathUnits(buffer, length);
}

void BrowseSourceFile(DialogFace& face) {
    const std::optional<PathUnits> chosen = face.ChooseSourceFile(PathInBuffer(g_sourcePath));
    if (chosen && !chosen->empty()) TakePath(face, kSource, *chosen);
}

void BrowseDestinationDirectory(DialogFace& face) {
    const std::optional<PathUnits> chosen =
        face.ChooseDestinationDirectory(PathInBuffer(g_destinationPath));
    if (chosen && !chosen->empty()) TakePath(face, kDestination, *chosen);
}

bool TakeSourcePath(DialogFace& face, const PathUnits& path) {
    return TakePath(face, kSource, path);
}

bool TakeDestinationPath(DialogFace& face, const PathUnits& path) {
    return TakePath(face, kDestination, path);
}

}  // namespace vantrelo
