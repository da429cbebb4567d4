// The engine's window on Win32: the dialog's message boxes, status line, progress bar and
// format list, and a pump that runs the thread's message queue between blocks of work.
#pragma once

#include <windows.h>

#include "core/host.h"

namespace vantrelo {

class Win32Host : public Host {
  public:
    void Attach(HWND dialog) { dialog_ = dialog; }
    HWND dialog() const { return dialog_; }

    void ShowMessage(const char* text, const char* title, MessageIcon icon,
                     MessageOwner owner) override;
    void SetStatusText(const char* text) override;
    void SetProgress(int percent) override;
    void PumpMessages() override;
    int ListRowCount() override;
    bool IsRowSelected(int row) override;
    void InsertListRow(int row, const char* extension, FormatCategory category, const char* type,
                       const char* name) override;
    void EndDialog(int result) override;

    int SelectedRowCount();

  private:
    HWND List() const;

    HWND dialog_ = nullptr;
};

}  // namespace vantrelo
