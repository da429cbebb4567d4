#include "ui/ui_seam.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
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

void ShowMessageBox(QWidget* owner, const QString& text, const QString& title, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    title, text, QMessageBox::Ok, owner);
    // Shown as they stand: a path in a message must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    if (g_messageHook) {
        g_messageHook(box);
        return;
    }
    box.exec();
}

std::optional<QString> RunChooser(QFileDialog& chooser) {
    if (g_chooserHook) return g_chooserHook(chooser);
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = chooser.selectedFiles();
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
