#include "ui/program_start_up.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/globals.h"
#include "ui/main_dialog.h"

namespace vantrelo {

QString ProgramDirectoryFromCommandLine() {
    return QCoreApplication::applicationDirPath();
}

int RunStartUp(const QString& namedCatalogue) {
    // Made whole before the working directory changes under it.
    const QString catalogue =
        namedCatalogue.isEmpty() ? QString() : QFileInfo(namedCatalogue).absoluteFilePath();
    // A failed change is silent: the catalogue is then looked for where the program was
    // started, and its absence is reported there.
    const QString directory = ProgramDirectoryFromCommandLine();
    if (!directory.isEmpty()) QDir::setCurrent(directory);
    RunMainDialog(QFile::encodeName(catalogue).toStdString());
    return 0;
}

}  // namespace vantrelo
