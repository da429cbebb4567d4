#include "dialog/run_control.h"

#include <cstdio>

#include "core/globals.h"
#include "core/messages.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_texts.h"
#include "dialog/free_space.h"
#include "dialog/path_entry.h"
#include "engine/search_request.h"

namespace vantrelo {

const int kLockedControls[kLockedControlCount] = {
    IDC_BROWSE_SOURCE, IDC_BROWSE_DESTINATION, IDC_SELECT_ALL,  IDC_SELECT_NONE, IDC_GRAPHICS_ONLY,
    IDC_AUDIO_ONLY,    IDC_VIDEO_ONLY,         IDC_FORMAT_LIST, IDC_START};

void SetSearchControlsEnabled(DialogFace& face, bool enabled) {
    for (int id : kLockedControls) face.SetControlEnabled(id, enabled);
}

// A disabled Start cannot begin a second search inside the first, disabled Browse buttons
// and edits that take no typing keep the path buffers the engine reads in place, and the
// disabled list keeps the selection. Start had the focus and is now disabled: the keyboard
// goes on with Cancel.
void LockForSearch(DialogFace& face) {
    face.StopRequested() = 0;
    g_filesFound = 0;
    SetSearchControlsEnabled(face, false);
    face.SetPathsEditable(false);
    face.SetControlEnabled(IDC_FREE_SPACE_ONLY, false);
    face.SetControlShown(IDC_CANCEL_SEARCH, true);
    face.SetFocusTo(IDC_CANCEL_SEARCH);
    face.SetCloseCommandEnabled(false);
    g_scanRunning = 1;
}

// The focus comes back to Start from Cancel, which is about to hide, or from wherever the
// end of the search left it; a user who moved it into a path edit keeps it there.
void UnlockAfterSearch(DialogFace& face) {
    face.SetStatusText(kStatusReady);
    face.ResetProgress();
    g_scanRunning = 0;
    SetSearchControlsEnabled(face, true);
    face.SetControlEnabled(IDC_FREE_SPACE_ONLY, FreeSpaceOffered());
    face.SetPathsEditable(true);
    const int focused = face.FocusedControl();
    if (focused != IDC_SOURCE_PATH && focused != IDC_DESTINATION_PATH) face.SetFocusTo(IDC_START);
    face.SetControlShown(IDC_CANCEL_SEARCH, false);
    face.SetCloseCommandEnabled(true);
    face.StopRequested() = 0;
}

void StartSearching(DialogFace& face) {
    if (g_sourcePath[0] == 0 || g_destinationPath[0] == 0) {
        face.ShowMessage(kBrowseFirst, kTitleError, MessageIcon::Error, MessageOwner::Dialog);
        return;
    }
    if (face.SelectedRowCount() == 0) {
        face.ShowMessage(kSelectOneFormat, kTitleError, MessageIcon::Error, MessageOwner::Dialog);
        return;
    }
    LockForSearch(face);
    SearchRequest request;
    request.sourcePath = g_sourcePath;
    request.destinationPath = g_destinationPath;
    request.rows = SelectedRows(face);
    request.mode = SearchMode::OneRead;
    // Free space only: its file systems are read first, with Cancel at hand.
    SearchResult result;
    if (face.IsControlChecked(IDC_FREE_SPACE_ONLY) && FreeSpaceOffered()) {
        request.ranges.emplace();
        if (!ReadFreeSpaceToSearch(face, *request.ranges)) {
            result.outcome = face.StopRequested() != 0 ? SearchOutcome::Stopped : SearchOutcome::Failed;
        }
    }
    if (result.outcome == SearchOutcome::Finished) result = RunSearch(face, request);
    if (result.outcome != SearchOutcome::Failed) {
        // Shown while the window is still locked, with the last status and progress.
        char report[100];
        std::snprintf(report, sizeof report, kOperationFinished, result.filesWritten);
        if (face.ShowReport(report)) face.OpenFolder(PathInBuffer(g_destinationPath));
    }
    UnlockAfterSearch(face);
}

void CancelSearching(DialogFace& face) {
    face.StopRequested() = 1;
}

void OpenWebSite(DialogFace& face) {
    face.OpenWebAddress(kWebAddress);
}

bool CloseCommandAllowed() {
    return g_scanRunning == 0;
}

}  // namespace vantrelo
