/*
 * Every new path, whether browsed, typed or tried again, goes through TakePath with the PathSlot
 * of its edit, which checks it and only then overwrites the global buffer the engine reads. A
 * refused path the user gave is also remembered through its slot, so that TakeRefusedPathsAgain
 * can try it once more when StartSearching calls it. Taking a path in that slot, or
 * ShowPathsInUse, forgets it.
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
    // The path the user gave that was refused and that the edit still shows, if any.
    std::optional<PathUnits>* refused;
};

// A function pointer carries no default argument, so this wrapper gives CheckDestinationPath the
// one-parameter form that the slot needs.
std::string CheckDestination(const PathUnits& path) {
    return CheckDestinationPath(path);
}

std::optional<PathUnits> g_refusedSource;
std::optional<PathUnits> g_refusedDestination;

const PathSlot kSource{IDC_SOURCE_PATH, kSourcePrompt, g_sourcePath, CheckSourcePath,
                       &g_refusedSource};
const PathSlot kDestination{IDC_DESTINATION_PATH, kDestinationPrompt, g_destinationPath,
                            CheckDestination, &g_refusedDestination};

enum class Way { Chosen, Given };

// The paths must not change while the engine reads the buffers: the faces refuse typing
// and dropping then, and so does this.
bool TakePath(DialogFace& face, const PathSlot& slot, const PathUnits& path, Way way) {
    const PathUnits current = PathInBuffer(slot.buffer);
    if (g_scanRunning != 0) {
        if (path != current) face.ShowPath(slot.edit, current, slot.prompt);
        return path == current;
    }
    if (path == current) {
        // The edit shows the path in use again, in place of a refused one.
        if (slot.refused->has_value()) face.ShowPath(slot.edit, current, slot.prompt);
        slot.refused->reset();
        return true;
    }
    // An empty path skips the checks and goes on to clear the buffer, which StartSearching reads
    // as no choice made.
    if (!path.empty()) {
        const std::string refusal = slot.check(path);
        if (!refusal.empty()) {
            face.ShowMessage(refusal.c_str(), kTitleError, MessageIcon::Error,
                             MessageOwner::Dialog);
            if (way == Way::Given) {
                *slot.refused = path;
                face.ShowRefusedPath(slot.edit, path);
            } else if (!slot.refused->has_value()) {
                // A refused chosen path resets the edit only if no earlier refused path stands
                // there; otherwise that one stays shown and remembered.
                face.ShowPath(slot.edit, current, slot.prompt);
            }
            return false;
        }
    }
    // The copy below writes no terminator, and the end of a longer old path would survive it:
    // /data/a over /data/a1 would still read as /data/a1.
    std::memset(slot.buffer, 0, sizeof(char16_t) * kPathUnits);
    path.copy(slot.buffer, path.size());
    slot.refused->reset();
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
    if (chosen && !chosen->empty()) TakePath(face, kSource, *chosen, Way::Chosen);
}

void BrowseDestinationDirectory(DialogFace& face) {
    const std::optional<PathUnits> chosen =
        face.ChooseDestinationDirectory(PathInBuffer(g_destinationPath));
    if (chosen && !chosen->empty()) TakePath(face, kDestination, *chosen, Way::Chosen);
}

bool TakeSourcePath(DialogFace& face, const PathUnits& path) {
    return TakePath(face, kSource, path, Way::Given);
}

bool TakeDestinationPath(DialogFace& face, const PathUnits& path) {
    return TakePath(face, kDestination, path, Way::Given);
}

void ShowPathsInUse(DialogFace& face) {
    for (const PathSlot* slot : {&kSource, &kDestination}) {
        slot->refused->reset();
        face.ShowPath(slot->edit, PathInBuffer(slot->buffer), slot->prompt);
    }
}

// The first refusal ends each: one message at a time.
bool TakeUnfinishedTyping(DialogFace& face) {
    // The source goes first and stays taken even if the destination is then refused.
    for (const PathSlot* slot : {&kSource, &kDestination}) {
        const std::optional<PathUnits> typed = face.TypedPathNotTaken(slot->edit);
        if (typed && !TakePath(face, *slot, *typed, Way::Given)) return false;
    }
    return true;
}

bool TakeRefusedPathsAgain(DialogFace& face) {
    for (const PathSlot* slot : {&kSource, &kDestination}) {
        if (!slot->refused->has_value()) continue;
        // A copy, because TakePath resets the slot's optional before its last use of the path; a
        // reference into the optional would dangle there.
        const PathUnits refused = **slot->refused;
        if (!TakePath(face, *slot, refused, Way::Given)) return false;
    }
    return true;
}

}  // namespace vantrelo
