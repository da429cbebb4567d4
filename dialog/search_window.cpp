/*
 * Stands between the engine and the face during a search: status and progress go on to the face,
 * with SearchProgress composing the text, while messages are held back until ReportSearch has them
 * shown once the search has ended.
 */
#include "dialog/search_window.h"

#include "core/globals.h"
#include "dialog/failure_text.h"

namespace vantrelo {

void SearchWindow::ShowMessage(const char* text, const char* title, MessageIcon icon,
                               MessageOwner owner) {
    held_.push_back({text, title, icon, owner});
}

void SearchWindow::SetStatusText(const char* text) {
    progress_.Searching(text);
    face_.SetStatusText(progress_.Text().c_str());
}

// The engine counts each file as it writes it; between two windows the count is whole.
void SearchWindow::SetReadProgress(std::uint64_t bytesRead, std::uint64_t sourceBytes, int kinds) {
    if (progress_.Read(bytesRead, sourceBytes, g_filesFound, face_.Now())) {
        face_.SetStatusText(progress_.Text().c_str());
    }
    // The face is told of every window, not only when the text is due.
    face_.SetReadProgress(bytesRead, sourceBytes, kinds);
}

void SearchWindow::ShowHeldMessages(const std::string& detail) {
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const HeldMessage& message = held_[i];
        // The detail joins the last message alone; with none held, it is not shown.
        const std::string text =
            i + 1 == held_.size() ? ExplainedFailure(message.text, detail) : message.text;
        face_.ShowMessage(text.c_str(), message.title.c_str(), message.icon, message.owner);
    }
    held_.clear();
}

void SearchWindow::ShowFinalStatus(int filesWritten) {
    face_.SetStatusText(progress_.FinalText(filesWritten).c_str());
}

}  // namespace vantrelo
