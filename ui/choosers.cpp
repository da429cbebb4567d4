#include "ui/choosers.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <cstdio>
#include <cstring>

#include "core/globals.h"
#include "core/messages.h"
#include "core/path_text.h"
#include "engine/output_naming.h"
#include "ui/dialog_template.h"
#include "ui/main_dialog.h"
#include "ui/ui_seam.h"
#include "ui/ui_texts.h"

namespace vantrelo {
namespace {

// Replaces buffer with the chosen path, or, when it does not fit, says so and keeps the
// previous choice.
bool StoreChosenPath(MainDialog& dialog, const QString& path, char16_t* buffer, int maxUnits,
                     const char* pathName) {
    char16_t units[kPathUnits] = {};
    const QByteArray bytes = QFile::encodeName(path);
    if (!BytesToPathUnits(bytes.constData(), units, kPathUnits) ||
        PathUnitsLength(units) > static_cast<std::size_t>(maxUnits)) {
        char message[128];
        std::snprintf(message, sizeof message, kPathTooLong, pathName, maxUnits);
        ShowMessageBox(&dialog, QString::fromUtf8(message), QString::fromLatin1(kTitleError),
                       MessageIcon::Error);
        return false;
    }
    std::memcpy(buffer, units, sizeof units);
    return true;
}

QString PathFromUnits(const char16_t* units) {
    return QFile::decodeName(QByteArray::fromStdString(PathUnitsToString(units)));
}

}  // namespace

void SetUpSourceChooser(QFileDialog& chooser) {
    chooser.setWindowTitle(QString::fromLatin1(kSourceChooserTitle));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    chooser.setOption(QFileDialog::DontResolveSymlinks);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setNameFilter(QString::fromLatin1(kAllFilesFilter));
    // The previous choice of this run is where the chooser starts; before any, the user's
    // home (the working directory is the program's own, which no user wants).
    if (g_sourcePath[0] != 0) {
        chooser.selectFile(PathFromUnits(g_sourcePath));
    } else {
        chooser.setDirectory(QDir::homePath());
    }
}

DestinationChooser::DestinationChooser(QWidget* owner, const char* mountInfoPath)
    : QFileDialog(owner), mountInfoPath_(mountInfoPath) {
    setWindowTitle(QString::fromLatin1(kDestinationChooserTitle));
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::Directory);
    setDirectory(g_destinationPath[0] != 0 ? PathFromUnits(g_destinationPath) : QDir::homePath());
}

void DestinationChooser::accept() {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty() || !BrowseFolderAccepts(chosen.first(), mountInfoPath_)) return;
    QFileDialog::accept();
}

void BrowseSourceFile(MainDialog& dialog) {
    QFileDialog chooser(&dialog);
    SetUpSourceChooser(chooser);
    const std::optional<QString> chosen = RunChooser(chooser);
    if (!chosen || chosen->isEmpty()) return;
    if (!StoreChosenPath(dialog, *chosen, g_sourcePath, kPathUnits - 1, kSourcePathName)) {
        return;
    }
    dialog.PathEdit(IDC_SOURCE_PATH)->setText(*chosen);
}

void BrowseDestinationDirectory(MainDialog& dialog) {
    DestinationChooser chooser(&dialog);
    const std::optional<QString> chosen = RunChooser(chooser);
    if (!chosen || chosen->isEmpty()) return;
    if (!StoreChosenPath(dialog, *chosen, g_destinationPath, kMaxDestinationUnits,
                         kDestinationPathName)) {
        return;
    }
    dialog.PathEdit(IDC_DESTINATION_PATH)->setText(*chosen);
}

}  // namespace vantrelo
