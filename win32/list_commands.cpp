/*
 * Sets each row of the format list to selected or not by one rule, replacing any earlier
 * selection, then moves the focus to the list. The public functions share one helper and differ
 * only in the rule they pass.
 */
#include "win32/list_commands.h"

#include <commctrl.h>

#include <cstring>

#include "catalogue/format_table.h"
#include "win32/resource_ids.h"

namespace vantrelo {
namespace {

enum class RowRule { All, None, OfType };

// Changes only each row's selected bit: the focused row keeps its focus mark.
void SetRowSelection(HWND dialog, RowRule rule, const char* typeText) {
    HWND list = GetDlgItem(dialog, IDC_FORMAT_LIST);
    for (int row = 0; row < static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); ++row) {
        bool select = rule == RowRule::All;
        // Row numbers serve as FormatTable indexes, so the list must hold its rows in table order.
        // Rows past the table's capacity are deselected without a lookup.
        if (rule == RowRule::OfType && row < kFormatTableCapacity) {
            select = std::strcmp(FormatTable[row].type, typeText) == 0;
        }
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED;
        state.state = select ? LVIS_SELECTED : 0;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&state));
    }
    SetFocus(list);
}

}  // namespace

void SelectAllRows(HWND dialog) {
    // The null is not read: only OfType looks at the text.
    SetRowSelection(dialog, RowRule::All, nullptr);
}

void SelectNoRows(HWND dialog) {
    SetRowSelection(dialog, RowRule::None, nullptr);
}

void SelectRowsOfType(HWND dialog, const char* typeText) {
    SetRowSelection(dialog, RowRule::OfType, typeText);
}

}  // namespace vantrelo
