#include "ui/run_control.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <cstdio>

#include "core/globals.h"
#include "core/messages.h"
#include "engine/scan_driver.h"
#include "ui/dialog_template.h"
#include "ui/main_dialog.h"
#include "ui/ui_seam.h"
#include "ui/ui_texts.h"

namespace vantrelo {

const int kLockedControls[kLockedControlCount] = {
    IDC_BROWSE_SOURCE, IDC_BROWSE_DESTINATION, IDC_SELECT_ALL,  IDC_SELECT_NONE, IDC_GRAPHICS_ONLY,
    IDC_AUDIO_ONLY,    IDC_VIDEO_ONLY,         IDC_FORMAT_LIST, IDC_START};

void SetSearchControlsEnabled(MainDialog& dialog, bool enabled) {
    for (int id : kLockedControls) dialog.Control(id)->setEnabled(enabled);
}

// A disabled Start cannot begin a second search inside the first, disabled Browse buttons
// keep the path buffers the engine reads in place, and the disabled list keeps the
// selection the driver reads row by row.
void LockForSearch(MainDialog& dialog) {
    g_stopRequested = 0;
    g_filesFound = 0;
    SetSearchControlsEnabled(dialog, false);
    dialog.Control(IDC_CANCEL_SEARCH)->show();
    dialog.SetCloseCommandEnabled(false);
    g_scanRunning = 1;
}

void UnlockAfterSearch(MainDialog& dialog) {
    dialog.StatusLine()->setText(QString::fromLatin1(kStatusReady));
    dialog.ProgressBar()->setRange(0, 100);
    dialog.ProgressBar()->setValue(0);
    g_scanRunning = 0;
    SetSearchControlsEnabled(dialog, true);
    dialog.Control(IDC_CANCEL_SEARCH)->hide();
    dialog.SetCloseCommandEnabled(true);
    g_stopRequested = 0;
}

void StartSearching(MainDialog& dialog) {
    if (g_sourcePath[0] == 0 || g_destinationPath[0] == 0) {
        ShowMessageBox(&dialog, QString::fromLatin1(kBrowseFirst), QString::fromLatin1(kTitleError),
                       MessageIcon::Error);
        return;
    }
    if (dialog.host().SelectedRowCount() == 0) {
        ShowMessageBox(&dialog, QString::fromLatin1(kSelectOneFormat),
                       QString::fromLatin1(kTitleError), MessageIcon::Error);
        return;
    }
    LockForSearch(dialog);
    const int result = ScanSelectedFormats(dialog.host(), g_sourcePath, g_destinationPath);
    if (result == 0) {
        // Shown while the window is still locked, with the last status and progress.
        char report[100];
        std::snprintf(report, sizeof report, kOperationFinished, g_filesFound);
        ShowMessageBox(&dialog, QString::fromUtf8(report), QString::fromLatin1(kTitleProgram),
                       MessageIcon::Information);
    }
    UnlockAfterSearch(dialog);
}

void CancelSearching() {
    g_stopRequested = 1;
}

void OpenWebSite() {
    OpenWebAddress(QUrl(QString::fromUtf8(kWebAddress)));
}

}  // namespace vantrelo
