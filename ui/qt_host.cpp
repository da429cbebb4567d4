/*
 * Carries the engine's calls over to a MainDialog that it refers to but does not own, so the
 * dialog must outlive it. Text arrives as UTF-8 and is converted on the way. Rows and their
 * selection are read from the dialog's list each time; only the row images are kept here. Those
 * must be set through SetRowImages before rows are inserted, or the rows get no icon.
 */
#include "ui/qt_host.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

#include "ui/main_dialog.h"
#include "ui/ui_seam.h"

namespace vantrelo {

void QtHost::ShowMessage(const char* text, const char* title, MessageIcon icon,
                         MessageOwner owner) {
    ShowMessageBox(owner == MessageOwner::Dialog ? &dialog_ : nullptr, QString::fromUtf8(text),
                   QString::fromUtf8(title), icon);
}

void QtHost::SetStatusText(const char* text) {
    dialog_.StatusLine()->setText(QString::fromUtf8(text));
}

void QtHost::SetProgress(int percent) {
    dialog_.ProgressBar()->setValue(percent);
}

// Everything waiting: input, Cancel's click, repaints of the status line and the bar.
void QtHost::PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int QtHost::ListRowCount() {
    return dialog_.FormatList()->rowCount();
}

bool QtHost::IsRowSelected(int row) {
    QTableWidget* list = dialog_.FormatList();
    // A row outside the list counts as not selected, and isRowSelected is true only for a whole
    // selected row.
    if (row < 0 || row >= list->rowCount()) return false;
    return list->selectionModel()->isRowSelected(row, QModelIndex());
}

int QtHost::SelectedRowCount() {
    return static_cast<int>(dialog_.FormatList()->selectionModel()->selectedRows().size());
}

void QtHost::InsertListRow(int row, const char* extension, FormatCategory category,
                           const char* type, const char* name) {
    QTableWidget* list = dialog_.FormatList();
    if (row < 0 || row > list->rowCount()) row = list->rowCount();
    list->insertRow(row);
    auto* first = new QTableWidgetItem(QString::fromUtf8(extension));
    const int image = static_cast<int>(category);
    if (image >= 0 && image < rowImages_.size()) first->setIcon(rowImages_.at(image));
    list->setItem(row, 0, first);
    list->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(type)));
    list->setItem(row, 2, new QTableWidgetItem(QString::fromUtf8(name)));
}

void QtHost::EndDialog(int result) {
    // The dialog records the end itself, so its HasEnded() is true afterwards by this way too.
    dialog_.EndDialog(result);
}

}  // namespace vantrelo
