// A Host for tests: records what the engine shows and lets a test act at each pump.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/host.h"

namespace vantrelo::testing {

struct ShownMessage {
    std::string text;
    std::string title;
    MessageIcon icon;
    MessageOwner owner;
};

struct ListedRow {
    std::string extension;
    FormatCategory category;
    std::string type;
    std::string name;
    bool selected = false;
};

// Each override appends what it is given to a public vector in call order and clears nothing, so a
// test that runs a second search on the same host clears what it does not want carried over.
class RecordingHost : public Host {
  public:
    void ShowMessage(const char* text, const char* title, MessageIcon icon,
                     MessageOwner owner) override {
        messages.push_back({text, title, icon, owner});
    }
    void SetStatusText(const char* text) override { statuses.emplace_back(text); }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void PumpMessages() override {
        ++pumps;
        // The count is raised first, so the callback sees 1 at the first pump. An empty
        // std::function would throw if called, hence the test.
        if (onPump) onPump(pumps);
    }
    int ListRowCount() override { return static_cast<int>(rows.size()); }
    bool IsRowSelected(int row) override {
        // A row out of range counts as not selected; checking the sign first keeps -1 from
        // becoming a huge index.
        return row >= 0 && row < ListRowCount() && rows[static_cast<std::size_t>(row)].selected;
    }
    void InsertListRow(int row, const char* extension, FormatCategory category, const char* type,
                       const char* name) override {
        // row must lie between 0 and the current count; inserting at 0 moves the existing rows
        // down by one.
        rows.insert(rows.begin() + row, ListedRow{extension, category, type, name, false});
    }
    void EndDialog(int result) override { endedWith.push_back(result); }

    void SelectAll() {
        for (ListedRow& row : rows) row.selected = true;
    }
    void SelectOnly(std::initializer_list<int> chosen) {
        for (ListedRow& row : rows) row.selected = false;
        // Indexes are not checked here, so each must name an existing row.
        for (int i : chosen) rows[static_cast<std::size_t>(i)].selected = true;
    }

    std::vector<ShownMessage> messages;
    std::vector<std::string> statuses;
    std::vector<int> progress;
    std::vector<ListedRow> rows;
    std::vector<int> endedWith;
    int pumps = 0;
    // Called at every pump with the pump's number (1 for the first).
    std::function<void(int)> onPump;
};

}  // namespace vantrelo::testing
