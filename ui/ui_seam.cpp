/*
 * Shows message boxes, runs file choosers and opens addresses, handing each to a hook when one is
 * set and to Qt otherwise. The hooks are shared by the whole process and stay until replaced;
 * setting an empty one brings Qt's own behaviour back.
 */
#include "ui/ui_seam.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace vantrelo {
namespace {

MessageHook g_messageHook;
ChooserHook g_chooserHook;
OpenUrlHook g_openUrlHook;

}  // namespace

void SetMessageHook(MessageHook hook) {
    g_messageHook = std::move(hook);
}
void SetChooserHook(ChooserHook hook) {
    g_chooserHook = std::move(hook);
}
void SetOpenUrlHook(OpenUrlHook hook) {
    g_openUrlHook = std::move(hook);
}

bool ShowMessageBox(QWidget* owner, const QString& text, const QString& title, MessageIcon icon,
                    const QString& secondButton) {
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    title, text, QMessageBox::Ok, owner);
    // Shown as they stand: a path in a message must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* second = nullptr;
    if (!secondButton.isEmpty()) second = box.addButton(secondButton, QMessageBox::ActionRole);
    // Enter and Esc mean OK, as in a box with OK alone.
    box.setDefaultButton(QMessageBox::Ok);
    // With a second button of ActionRole, Qt finds no escape button by itself, and Esc would do
    // nothing.
    box.setEscapeButton(QMessageBox::Ok);
    if (g_messageHook) {
        QAbstractButton* pressed = g_messageHook(box);
        // Without the null test, a hook's null for OK would equal the null of a missing second
        // button and give true.
        return second != nullptr && pressed == second;
    }
    box.exec();
    return second != nullptr && box.clickedButton() == second;
}

std::optional<QString> RunChooser(QFileDialog& chooser) {
    if (g_chooserHook) return g_chooserHook(chooser);
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = chooser.selectedFiles();
    // Confirmed with nothing selected counts as Cancel; first() needs a list that is not empty.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
}

void OpenWebAddress(const QUrl& address) {
    if (g_openUrlHook) {
        g_openUrlHook(address);
        return;
    }
    QDesktopServices::openUrl(address);
}

}  // namespace vantrelo
