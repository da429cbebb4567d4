#include "cli/cli_host.h"

#include "cli/terminal_text.h"

namespace vantrelo {

void CliHost::ShowMessage(const char* text, const char* /*title*/, MessageIcon /*icon*/,
                          MessageOwner /*owner*/) {
    ClearProgress();
    std::fprintf(errors_, "%s\n", TerminalSafe(text).c_str());
    std::fflush(errors_);
}

void CliHost::SetStatusText(const char* text) {
    std::string safe = TerminalSafe(text);
    if (status_ == safe) return;
    status_ = safe;
    DrawProgress();
}

void CliHost::SetProgress(int percent) {
    // Called once per window; the terminal is written only when what it shows changes.
    if (percent == percent_) return;
    percent_ = percent;
    DrawProgress();
}

bool CliHost::IsRowSelected(int row) {
    return row >= 0 && row < ListRowCount() && rows_[static_cast<std::size_t>(row)].selected;
}

void CliHost::InsertListRow(int row, const char* extension, FormatCategory category,
                            const char* type, const char* name) {
    CliRow entry{extension, category, type, name, false};
    if (row < 0 || row > ListRowCount()) row = ListRowCount();
    rows_.insert(rows_.begin() + row, entry);
}

void CliHost::EndDialog(int /*result*/) {
    dialogEnded_ = true;
}

void CliHost::DrawProgress() {
    if (!showProgress_) return;
    constexpr int kBarWidth = 30;
    int percent = percent_ < 0 ? 0 : (percent_ > 100 ? 100 : percent_);
    int filled = percent * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(errors_, "\r\033[K%s [%s] %3d%%", status_.c_str(), bar.c_str(), percent);
    std::fflush(errors_);
    drawn_ = true;
}

void CliHost::ClearProgress() {
    if (!drawn_) return;
    std::fprintf(errors_, "\r\033[K");
    std::fflush(errors_);
    drawn_ = false;
}

}  // namespace vantrelo
