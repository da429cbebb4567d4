// What the engine needs of the window it runs under. The desktop program, the
// command-line front end and the tests each provide one, so all drive the same engine.
#pragma once

#include <cstdint>

#include "core/format_category.h"
#include "core/globals.h"
#include "core/stop_flag.h"

namespace vantrelo {

enum class MessageIcon { Error, Information };

// Whether a message box belongs to the main window or stands alone (the catalogue
// failure comes before the window exists).
enum class MessageOwner { Dialog, None };

class Host {
  public:
    virtual ~Host() = default;

    virtual void ShowMessage(const char* text, const char* title, MessageIcon icon,
                             MessageOwner owner) = 0;

    // The status line and the progress bar (0 to 100).
    virtual void SetStatusText(const char* text) = 0;
    virtual void SetProgress(int percent) = 0;

    // Lets the window handle everything waiting for it, Cancel included.
    virtual void PumpMessages() = 0;

    // The format list: row i stands for FormatTable entry i.
    virtual int ListRowCount() = 0;
    virtual bool IsRowSelected(int row) = 0;
    virtual void InsertListRow(int row, const char* extension, FormatCategory category,
                               const char* type, const char* name) = 0;

    // Ends the main window (the catalogue could not be loaded).
    virtual void EndDialog(int result) = 0;

    // The flag the running search tests and sets. The program's own unless a host carries
    // one of its own (searches run side by side in one process).
    virtual StopFlag& StopRequested() { return g_stopRequested; }

    // Where a read of the whole source stands, before each window: bytesRead of
    // sourceBytes, for kinds kinds at once. For front ends that show a rate and the time
    // left; 0 bytes read starts a new read.
    virtual void SetReadProgress(std::uint64_t /*bytesRead*/, std::uint64_t /*sourceBytes*/,
                                 int /*kinds*/) {}
};

// Runs the window's waiting events between blocks of work.
inline void PumpMessages(Host& dialog) {
    dialog.PumpMessages();
}

}  // namespace vantrelo
