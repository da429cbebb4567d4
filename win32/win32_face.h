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
    bool IsChecked(int id) override;
    void SetChecked(int id, bool checked) override;
    void SetFocusTo(int id) override;
    int FocusedControl() override;
    void ShowPath(int id, const PathUnits& path, const char* prompt) override;
    void ShowRefusedPath(int id, const PathUnits& path) override;
    std::optional<PathUnits> TypedPathNotTaken(int id) override;
    void SetPathsEditable(bool editable) override;
    void ResetProgress() override;
    void SetCloseCommandEnabled(bool enabled) override;
    void SetRowSelected(int row, bool selected) override;
    int SelectedRowCount() override;
    std::optional<PathUnits> ChooseSourceFile(const PathUnits& current) override;
    std::optional<PathUnits> ChooseDestinationDirectory(const PathUnits& current) override;
    // The message box as it always was, with OK alone: never asks to open the destination.
    bool ShowReport(const char* text) override;
    void OpenLocalPath(const PathUnits& path) override;
    PathUnits ProgramDirectory() override;

    // The user left the edit after changing its text: its path is handed on by a posted
    // message, or by the command the leaving click started, whichever comes first.
    void TypingEnded(int id);
    // A new dialog of the same process starts with nothing typed.
    void ForgetTyping();

  private:
    HWND List() const;

    HWND dialog_ = nullptr;
    // Per path edit (source, destination): typing ended, path not handed on yet.
    bool typingEnded_[2] = {};
};

// The edit's text as a path, without the blanks around it.
PathUnits TypedPath(HWND edit);

// Between the dialog's path units and the wide strings of Win32, which are the same UTF-16.
std::wstring WideFromPathUnits(const PathUnits& path);
PathUnits PathUnitsFromWide(const std::wstring& path);

}  // namespace vantrelo
