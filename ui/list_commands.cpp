/*
 * Sets the selection of the whole format list in one pass, by one of three rules. The entry points
 * choose the rule and hand it to a shared loop, which works through the list's selection model.
 * The type rule reads FormatTable by row number, so rows and table entries must stay in the same
 * order.
 */
#include "ui/list_commands.h"

#include <QItemSelectionModel>
#include <QTableWidget>
#include <cstring>

#include "catalogue/format_table.h"
#include "ui/main_dialog.h"

namespace vantrelo {
namespace {

enum class RowRule { All, None, OfType };

// Changes only each row's selected state: the current row keeps its focus mark.
void SetRowSelection(MainDialog& dialog, RowRule rule, const char* typeText) {
    QTableWidget* list = dialog.FormatList();
    QItemSelectionModel* selection = list->selectionModel();
    for (int row = 0; row < list->rowCount(); ++row) {
        bool select = rule == RowRule::All;
        // Rows at or past kFormatTableCapacity have no table entry to compare and end up
        // deselected.
        if (rule == RowRule::OfType && row < kFormatTableCapacity) {
            select = std::strcmp(FormatTable[row].type, typeText) == 0;
        }
        selection->select(list->model()->index(row, 0),
                          (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                              QItemSelectionModel::Rows);
    }
    list->setFocus(Qt::OtherFocusReason);
}

}  // namespace

void SelectAllRows(MainDialog& dialog) {
    SetRowSelection(dialog, RowRule::All, nullptr);
}

void SelectNoRows(MainDialog& dialog) {
    SetRowSelection(dialog, RowRule::None, nullptr);
}

void SelectRowsOfType(MainDialog& dialog, const char* typeText) {
    SetRowSelection(dialog, RowRule::OfType, typeText);
}

}  // namespace vantrelo
