/*
 * Sets up Qt's own file dialog for the two Browse choices, each opening at the current path or,
 * without one, in the home directory. The source chooser is an ordinary QFileDialog configured
 * from outside. The destination chooser is a subclass whose accept() tests the selection before
 * the dialog may close.
 */
#include "ui/choosers.h"

#include <QDir>

#include "core/messages.h"
#include "dialog/dialog_texts.h"
#include "ui/qt_path_text.h"
#include "ui/ui_seam.h"

namespace vantrelo {

void SetUpSourceChooser(QFileDialog& chooser, const QString& current) {
    chooser.setWindowTitle(QString::fromLatin1(kSourceChooserTitle));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    chooser.setOption(QFileDialog::DontResolveSymlinks);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    QStringList filters{QString::fromLatin1(kAllFilesFilter)};
    for (const ChooserFilter& images : kImageFilters) {
        // Gives each entry the form "name (patterns)", in which QFileDialog reads the patterns
        // from between the parentheses.
        filters << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(images.name),
                                                 QString::fromLatin1(images.patterns));
    }
    chooser.setNameFilters(filters);
    // The working directory is the program's own, which no user wants.
    if (!current.isEmpty()) {
        chooser.selectFile(current);
    } else {
        chooser.setDirectory(QDir::homePath());
    }
}

// Keeps the pointer mountInfoPath and not a copy of its text, so the string has to outlive the
// chooser.
DestinationChooser::DestinationChooser(QWidget* owner, const QString& current,
                                       const char* mountInfoPath)
    : QFileDialog(owner), mountInfoPath_(mountInfoPath) {
    setWindowTitle(QString::fromLatin1(kDestinationChooserTitle));
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::Directory);
    setDirectory(!current.isEmpty() ? current : QDir::homePath());
}

void DestinationChooser::accept() {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty()) return;
    const std::string refusal =
        CheckDestinationPath(PathUnitsFromText(chosen.first()), mountInfoPath_);
    // The refusal is itself the message to show; an empty one means the path is accepted.
    // Returning before the base call leaves the chooser open for another choice.
    if (!refusal.empty()) {
        ShowMessageBox(this, QString::fromStdString(refusal), QString::fromLatin1(kTitleError),
                       MessageIcon::Error);
        return;
    }
    QFileDialog::accept();
}

}  // namespace vantrelo
