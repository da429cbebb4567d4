#include "dialog/run_control.h"

#include <cstdio>

#include "core/globals.h"
#include "core/messages.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_texts.h"
#include "dialog/failure_text.h"
#include "dialog/free_space.h"
#include "dialog/path_entry.h"
#include "dialog/search_window.h"
#include "engine/search_request.h"

namespace vantrelo {
namespace {

// Whether the window opens with its box for the search inside compressed data ticked.
bool searchInsideCompressed = false;

const int kLockedControls[] = {IDC_BROWSE_SOURCE, IDC_BROWSE_DESTINATION, IDC_SELECT_ALL,
                               IDC_SELECT_NONE,   IDC_GRAPHICS_ONLY,      IDC_AUDIO_ONLY,
                               IDC_VIDEO_ONLY,    IDC_FORMAT_LIST,        IDC_START,
                               IDC_BY_KIND};

// What the window asks for: the two paths (the buffers themselves, which the locked window
// keeps as they are), the selected kinds, all in one read, and whether each kind's files go
// into a folder of its own.
SearchRequest RequestFromWindow(DialogFace& face) {
    SearchRequest request;
    request.sourcePath = g_sourcePath;
    request.destinationPath = g_destinationPath;
    request.rows = SelectedRows(face);
    request.mode = SearchMode::OneRead;
    request.byKind = face.IsChecked(IDC_BY_KIND);
    request.decompress = face.IsChecked(IDC_DECOMPRESS);
    return request;
}

// Shown while the window is still locked. A failure's message says what failed; a search
// that ran to its end shows its bar full, one stopped by Cancel where it stopped.
void ReportSearch(DialogFace& face, SearchWindow& window, const SearchResult& result) {
    if (result.outcome == SearchOutcome::Failed) {
        window.ShowHeldMessages(
            FailureDetail(result, PathInBuffer(g_sourcePath), PathInBuffer(g_destinationPath)));
        return;
    }
    window.ShowHeldMessages({});
    if (result.outcome == SearchOutcome::Finished) face.SetProgress(100);
    window.ShowFinalStatus(result.filesWritten);
    char report[100];
    std::snprintf(report, sizeof report,
                  result.outcome == SearchOutcome::Stopped ? kOperationStopped : kOperationFinished,
                  result.filesWritten);
    if (face.ShowReport(report)) face.OpenLocalPath(PathInBuffer(g_destinationPath));
}

}  // namespace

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
    // Cancel takes the place of the box for the search inside compressed data, which the
    // running search has already read.
    face.SetControlShown(IDC_DECOMPRESS, false);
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
    face.SetControlShown(IDC_DECOMPRESS, true);
    face.SetCloseCommandEnabled(true);
    face.StopRequested() = 0;
}

void SetSearchInsideCompressed(bool on) {
    searchInsideCompressed = on;
}

bool SearchInsideCompressedAtStart() {
    return searchInsideCompressed;
}

void StartSearching(DialogFace& face) {
    if (!TakeRefusedPathsAgain(face)) return;
    if (g_sourcePath[0] == 0 || g_destinationPath[0] == 0) {
        face.ShowMessage(kBrowseFirst, kTitleError, MessageIcon::Error, MessageOwner::Dialog);
        return;
    }
    if (face.SelectedRowCount() == 0) {
        face.ShowMessage(kSelectOneFormat, kTitleError, MessageIcon::Error, MessageOwner::Dialog);
        return;
    }
    LockForSearch(face);
    SearchWindow window(face);
    SearchRequest request = RequestFromWindow(face);
    // Free space only: the source's file systems are read first, with Cancel at hand.
    SearchResult result;
    std::unique_ptr<OpenedSource> opened;
    if (face.IsChecked(IDC_FREE_SPACE_ONLY) && FreeSpaceOffered()) {
        request.ranges.emplace();
        ReadFreeSpaceToSearch(face, window, *request.ranges, result, opened);
        request.source = opened.get();
    }
    if (result.outcome == SearchOutcome::Finished) result = RunSearch(window, request);
    ReportSearch(face, window, result);
    UnlockAfterSearch(face);
}

void CancelSearching(DialogFace& face) {
    face.StopRequested() = 1;
}

bool CloseCommandAllowed() {
    return g_scanRunning == 0;
}

}  // namespace vantrelo
