// The dialog on Win32 as the dialog's logic and the engine see it: its controls, message
// boxes, choosers, status line, progress bar and format list, and a pump that runs the
// thread's message queue between blocks of work.
#pragma once

#include <windows.h>

#include "dialog/dialog_face.h"

namespace vantrelo {

class Win32Face : public DialogFace {
  public:
    void Attach(HWND dialog) { dialog_ = dialog; }
    HWND dialog() const { return dialog_; }

    // The engine's window.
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

    // What the dialog's logic asks of the window.
    void SetControlEnabled(int id, bool enabled) override;
    void SetControlShown(int id, bool shown) override;
    void SetFocusTo(int id) override;
    int FocusedControl() override;
    void ShowPath(int id, const PathUnits& path, const char* prompt) override;
    void SetPathsEditable(bool editable) override;
    void ResetProgress() override;
    void SetCloseCommandEnabled(bool enabled) override;
    bool IsControlChecked(int id) override;
    void SetRowSelected(int row, bool selected) override;
    int SelectedRowCount() override;
    std::optional<PathUnits> ChooseSourceFile(const PathUnits& current) override;
    std::optional<PathUnits> ChooseDestinationDirectory(const PathUnits& current) override;
    // The message box as it always was, with OK alone: never asks to open the destination.
    bool ShowReport(const char* text) override;
    void OpenWebAddress(const char* address) override;
    void OpenFolder(const PathUnits& path) override;

  private:
    HWND List() const;

    HWND dialog_ = nullptr;
};

// Between the dialog's path units and the wide strings of Win32, which are the same UTF-16.
std::wstring WideFromPathUnits(const PathUnits& path);
PathUnits PathUnitsFromWide(const std::wstring& path);

}  // namespace vantrelo
