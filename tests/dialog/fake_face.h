// A face for the dialog's logic that draws nothing: it records what the logic shows, gives
// the next answer of each chooser and of the completion message in place of a person, and
// lets a test act at each pump, as a user would while a search runs.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/globals.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_face.h"
#include "support/native_path.h"
#include "support/recording_host.h"

namespace vantrelo::testing {

// Turns a path into the form the choosers answer with, going through StorePathUnits so that tests
// and fixture convert alike.
inline PathUnits Units(const std::filesystem::path& path) {
    char16_t units[kPathUnits];
    // A path that StorePathUnits refuses becomes a string ten units longer than kPathUnits, which
    // no buffer of that size can hold.
    if (!StorePathUnits(path, units)) return PathUnits(kPathUnits + 10, u'x');
    return PathUnits(units);
}

class FakeFace : public DialogFace {
  public:
    // The engine's window.
    void ShowMessage(const char* text, const char* title, MessageIcon icon,
                     MessageOwner owner) override {
        messages.push_back({text, title, icon, owner});
        if (onMessage) onMessage();
    }
    void SetStatusText(const char* text) override { status = text; }
    void SetProgress(int percent) override { progress = percent; }
    void PumpMessages() override {
        ++pumps;
        if (onPump) onPump(pumps);
    }
    // Each window of the read takes windowTime of the face's clock.
    void SetReadProgress(std::uint64_t, std::uint64_t, int) override { now += windowTime; }
    int ListRowCount() override { return static_cast<int>(rows.size()); }
    bool IsRowSelected(int row) override {
        return row >= 0 && row < ListRowCount() && rows[static_cast<std::size_t>(row)].selected;
    }
    void InsertListRow(int row, const char* extension, FormatCategory category, const char* type,
                       const char* name) override {
        rows.insert(rows.begin() + row, ListedRow{extension, category, type, name, false});
    }
    void EndDialog(int result) override { endedWith.push_back(result); }

    // What the logic asks of the window.
    void SetControlEnabled(int id, bool on) override { enabled[id] = on; }
    void SetControlShown(int id, bool on) override { shown[id] = on; }
    bool IsChecked(int id) override { return checked.count(id) != 0 && checked.at(id); }
    void SetChecked(int id, bool on) override { checked[id] = on; }
    void SetFocusTo(int id) override { focus = id; }
    int FocusedControl() override { return focus; }
    void ShowPath(int id, const PathUnits& path, const char* prompt) override {
        paths[id] = path;
        prompts[id] = prompt;
        selectedAll[id] = false;
    }
    void ShowRefusedPath(int id, const PathUnits& path) override {
        paths[id] = path;
        selectedAll[id] = true;
        focus = id;
    }
    std::optional<PathUnits> TypedPathNotTaken(int id) override {
        const auto typed = typing.find(id);
        if (typed == typing.end()) return std::nullopt;
        const PathUnits path = typed->second;
        typing.erase(typed);
        return path;
    }
    void SetPathsEditable(bool on) override { pathsEditable = on; }
    void ResetProgress() override {
        progress = 0;
        ++progressResets;
    }
    void SetCloseCommandEnabled(bool on) override { closeEnabled = on; }
    void SetRowSelected(int row, bool selected) override {
        rows[static_cast<std::size_t>(row)].selected = selected;
    }
    int SelectedRowCount() override {
        int count = 0;
        for (const ListedRow& row : rows) count += row.selected ? 1 : 0;
        return count;
    }
    std::optional<PathUnits> ChooseSourceFile(const PathUnits& current) override {
        return Answer(sourceAnswers, current);
    }
    std::optional<PathUnits> ChooseDestinationDirectory(const PathUnits& current) override {
        return Answer(destinationAnswers, current);
    }
    bool ShowReport(const char* text) override {
        reports.emplace_back(text);
        if (onReport) onReport();
        return openDestinationAtReport;
    }
    void OpenLocalPath(const PathUnits& path) override { openedPaths.push_back(path); }
    PathUnits ProgramDirectory() override { return programDirectory; }
    std::chrono::steady_clock::time_point Now() override { return now; }

    // A control the logic has never set counts as enabled.
    bool Enabled(int id) const { return !enabled.count(id) || enabled.at(id); }
    // Until the logic says otherwise, every control counts as shown except IDC_CANCEL_SEARCH.
    bool Shown(int id) const { return shown.count(id) ? shown.at(id) : id != IDC_CANCEL_SEARCH; }
    // Replaces the whole selection; an empty list clears it. Each index must name an existing row.
    void SelectOnly(std::initializer_list<int> chosen) {
        for (ListedRow& row : rows) row.selected = false;
        for (int i : chosen) rows[static_cast<std::size_t>(i)].selected = true;
    }
    // Indices come in ascending order, so they compare directly with a sorted list such as {1, 5}.
    std::vector<int> Selected() const {
        std::vector<int> chosen;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].selected) chosen.push_back(static_cast<int>(i));
        }
        return chosen;
    }

    std::vector<ShownMessage> messages;
    std::string status;
    int progress = -1;
    int progressResets = 0;
    std::vector<ListedRow> rows;
    std::vector<int> endedWith;
    int pumps = 0;
    std::map<int, bool> enabled;
    std::map<int, bool> checked;
    std::map<int, bool> shown;
    int focus = 0;
    std::map<int, PathUnits> paths;
    std::map<int, std::string> prompts;
    // Whether the edit's whole text is selected, as after a refusal.
    std::map<int, bool> selectedAll;
    // What the user has typed into an edit and not finished yet.
    std::map<int, PathUnits> typing;
    bool pathsEditable = true;
    bool closeEnabled = true;
    // The next answers of the choosers (nothing: Cancel), and where each chooser opened.
    std::deque<std::optional<PathUnits>> sourceAnswers;
    std::deque<std::optional<PathUnits>> destinationAnswers;
    std::vector<PathUnits> choosersOpenedAt;
    std::vector<std::string> reports;
    bool openDestinationAtReport = false;
    std::vector<PathUnits> openedPaths;
    PathUnits programDirectory;
    // The time the logic reads; a test moves it on.
    std::chrono::steady_clock::time_point now{};
    std::chrono::steady_clock::duration windowTime{};
    // Each hook may stay empty; it is tested before the call because calling an empty
    // std::function throws.
    std::function<void(int)> onPump;
    std::function<void()> onMessage;
    std::function<void()> onReport;

  private:
    // Takes one answer from the front per call. With a queue of {nullopt, A}, the first call gives
    // nothing, the second A, and the third nothing again because the queue is empty.
    std::optional<PathUnits> Answer(std::deque<std::optional<PathUnits>>& answers,
                                    const PathUnits& current) {
        // Noted before the queue is looked at, so a cancelled chooser is recorded too.
        choosersOpenedAt.push_back(current);
        if (answers.empty()) return std::nullopt;
        std::optional<PathUnits> next = answers.front();
        answers.pop_front();
        return next;
    }
};

}  // namespace vantrelo::testing
