/*
 * Runs the three kinds of selection through one loop that writes every row's state, so a new
 * choice replaces the earlier selection, and then gives the list the focus.
 */
#include "dialog/list_commands.h"

#include <cstring>

#include "catalogue/format_table.h"
#include "dialog/control_ids.h"

namespace vantrelo {
namespace {

enum class RowRule { All, None, OfType };

// Row i stands for FormatTable entry i. The row count is asked before each row.
void SetRowSelection(DialogFace& face, RowRule rule, const char* typeText) {
    for (int row = 0; row < face.ListRowCount(); ++row) {
        bool select = rule == RowRule::All;
        // A row at or past the table's capacity has no entry to compare, so a choice by type
        // leaves it unselected.
        if (rule == RowRule::OfType && row < kFormatTableCapacity) {
            select = std::strcmp(FormatTable[row].type, typeText) == 0;
        }
        face.SetRowSelected(row, select);
    }
    face.SetFocusTo(IDC_FORMAT_LIST);
}

}  // namespace

void SelectAllRows(DialogFace& face) {
    SetRowSelection(face, RowRule::All, nullptr);
}

void SelectNoRows(DialogFace& face) {
    SetRowSelection(face, RowRule::None, nullptr);
}

void SelectRowsOfType(DialogFace& face, const char* typeText) {
    SetRowSelection(face, RowRule::OfType, typeText);
}

}  // namespace vantrelo
