// What the dialog's logic needs of a face: the Qt window and the Win32 dialog each draw the
// controls and forward the user's commands to the logic, which tells them, through this,
// what to show. Controls are named by their IDC_ identifiers (dialog/control_ids.h).
//
// A face is also the engine's window (Host): the status line, the progress bar, the list,
// the message boxes and the pump the engine uses while a search runs.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/host.h"

namespace vantrelo {

// What stands in a path buffer: UTF-16 units without the terminator (on Linux the file
// system's bytes as core/path_text.h maps them).
using PathUnits = std::u16string;

class DialogFace : public Host {
  public:
    virtual void SetControlEnabled(int id, bool enabled) = 0;
    virtual void SetControlShown(int id, bool shown) = 0;
    // Gives the keyboard focus to the control.
    virtual void SetFocusTo(int id) = 0;
    // The control that has the keyboard focus, or 0 when none of the identified ones has.
    virtual int FocusedControl() = 0;

    // A path edit shows path, or, while it is empty, the prompt.
    virtual void ShowPath(int id, const PathUnits& path, const char* prompt) = 0;
    // A path the user gave the edit that was not taken: the edit shows it, all of it
    // selected, and has the focus, so that a typo is mended in place.
    virtual void ShowRefusedPath(int id, const PathUnits& path) = 0;
    // A path the user typed into the edit and that has not been handed to the logic yet (the
    // edit still has the focus, or its hand-over is still queued); asking hands it over.
    virtual std::optional<PathUnits> TypedPathNotTaken(int id) = 0;
    // Whether the user may type into the path edits (not while a search uses the paths);
    // edits that take no typing are drawn as read-only.
    virtual void SetPathsEditable(bool editable) = 0;

    // A check box: whether it is ticked, and ticking it.
    virtual bool IsChecked(int id) = 0;
    virtual void SetChecked(int id, bool checked) = 0;

    // The progress bar: the range 0 to 100 again, at 0.
    virtual void ResetProgress() = 0;
    // The window's Close command (title bar button, system menu, Alt+F4).
    virtual void SetCloseCommandEnabled(bool enabled) = 0;

    // Changes only the row's selected state, not which row has the focus mark.
    virtual void SetRowSelected(int row, bool selected) = 0;
    virtual int SelectedRowCount() = 0;

    // The choosers, opened where current lies (or where the user works, when it is empty):
    // the confirmed path, or nothing for Cancel. The destination chooser confirms only what
    // CheckDestinationPath takes, and says why it refuses the rest.
    virtual std::optional<PathUnits> ChooseSourceFile(const PathUnits& current) = 0;
    virtual std::optional<PathUnits> ChooseDestinationDirectory(const PathUnits& current) = 0;

    // The completion message (title "Vantrelo", the information icon, owned by the window).
    // True when the user asked for the destination to be opened, where the face offers that.
    virtual bool ShowReport(const char* text) = 0;

    // Hands a folder to the desktop's file manager, a file to the program the desktop opens
    // it with. Whether that worked is not reported.
    virtual void OpenLocalPath(const PathUnits& path) = 0;

    // The directory the running program lies in (its documentation is found from there).
    virtual PathUnits ProgramDirectory() = 0;
    // The time, for the time a search has left; tests set their own.
    virtual std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
};

}  // namespace vantrelo
