// The engine's window, for the command line: messages on stderr, status and a progress bar
// on stderr when it is a terminal (with the bytes read, the rate and the time left), and the
// format list as a plain table of rows.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/duration_text.h"
#include "core/host.h"

namespace vantrelo {

struct CliRow {
    std::string extension;
    FormatCategory category = Other;
    std::string type;
    std::string name;
    bool selected = false;
};

// "1.5 GiB", "812 KiB", "17 B": the size in binary units, three figures at most.
std::string ByteCountText(std::uint64_t bytes);

class CliHost : public Host {
  public:
    explicit CliHost(std::FILE* errors, bool showProgress)
        : errors_(errors), showProgress_(showProgress) {}

    void ShowMessage(const char* text, const char* title, MessageIcon icon,
                     MessageOwner owner) override;
    void SetStatusText(const char* text) override;
    void SetProgress(int percent) override;
    void PumpMessages() override {}
    int ListRowCount() override { return static_cast<int>(rows_.size()); }
    bool IsRowSelected(int row) override;
    void InsertListRow(int row, const char* extension, FormatCategory category, const char* type,
                       const char* name) override;
    void EndDialog(int result) override;
    void SetReadProgress(std::uint64_t bytesRead, std::uint64_t sourceBytes, int kinds) override;

    std::vector<CliRow>& rows() { return rows_; }
    bool dialogEnded() const { return dialogEnded_; }
    // Removes the progress line so that what follows starts on a clean line.
    void ClearProgress();

  private:
    void DrawProgress();

    std::FILE* errors_;
    bool showProgress_;
    std::vector<CliRow> rows_;
    bool dialogEnded_ = false;
    std::string status_;
    int percent_ = -1;
    bool drawn_ = false;
    // The read under way: how far, since when, and when the line was last drawn.
    std::uint64_t bytesRead_ = 0;
    std::uint64_t sourceBytes_ = 0;
    std::chrono::steady_clock::time_point readStarted_;
    std::chrono::steady_clock::time_point lastDrawn_;
    int drawnPercent_ = -1;
};

}  // namespace vantrelo
