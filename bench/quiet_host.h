// The window of a benchmark that drives whole searches: messages go to stderr under the
// program's name, the format list only counts its rows, nothing else is shown.
#pragma once

#include <cstdio>

#include "core/host.h"

namespace vantrelo::bench {

class QuietHost final : public Host {
  public:
    explicit QuietHost(const char* program) : program_(program) {}
    void ShowMessage(const char* text, const char*, MessageIcon, MessageOwner) override {
        std::fprintf(stderr, "%s: %s\n", program_, text);
    }
    void SetStatusText(const char*) override {}
    void SetProgress(int) override {}
    void PumpMessages() override {}
    int ListRowCount() override { return rows; }
    bool IsRowSelected(int) override { return false; }
    void InsertListRow(int row, const char*, FormatCategory, const char*, const char*) override {
        rows = row + 1;
    }
    void EndDialog(int) override { rows = 0; }
    int rows = 0;

  private:
    const char* program_;
};

}  // namespace vantrelo::bench
