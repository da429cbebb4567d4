// The window as the engine sees it while a search started from the dialog runs: the face
// itself, but for the status line, which also tells the files written so far and the time
// left, and the engine's failure messages, which are held until the search is over so that
// the window says each in one message with what failed.
#pragma once

#include <string>
#include <vector>

#include "dialog/dialog_face.h"
#include "dialog/search_progress.h"

namespace vantrelo {

class SearchWindow : public Host {
  public:
    explicit SearchWindow(DialogFace& face) : face_(face) {}

    void ShowMessage(const char* text, const char* title, MessageIcon icon,
                     MessageOwner owner) override;
    void SetStatusText(const char* text) override;
    void SetProgress(int percent) override { face_.SetProgress(percent); }
    void PumpMessages() override { face_.PumpMessages(); }
    int ListRowCount() override { return face_.ListRowCount(); }
    bool IsRowSelected(int row) override { return face_.IsRowSelected(row); }
    void InsertListRow(int row, const char* extension, FormatCategory category, const char* type,
                       const char* name) override {
        face_.InsertListRow(row, extension, category, type, name);
    }
    void EndDialog(int result) override { face_.EndDialog(result); }
    StopFlag& StopRequested() override { return face_.StopRequested(); }
    void SetReadProgress(std::uint64_t bytesRead, std::uint64_t sourceBytes, int kinds) override;

    // After the search: the messages held, in order, the last one with detail below it.
    void ShowHeldMessages(const std::string& detail);
    // The status line at the end: what was searched and the files written.
    void ShowFinalStatus(int filesWritten);

  private:
    struct HeldMessage {
        std::string text;
        std::string title;
        MessageIcon icon;
        MessageOwner owner;
    };

    DialogFace& face_;
    SearchProgress progress_;
    std::vector<HeldMessage> held_;
};

}  // namespace vantrelo
