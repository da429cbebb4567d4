// vantrelo-desktop-bench SOURCE DESTINATION [CATALOGUE]: the desktop program's own window,
// offscreen, runs Select all and Start on SOURCE into DESTINATION (an existing directory)
// and prints the search's time and the count of files the closing message reports. With
// bench/bytes_read.py it tells what the desktop's search reads, for comparison with
// vantrelo-cli --all on the same source.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <cstdio>

#include "catalogue/catalogue_location.h"
#include "dialog/list_commands.h"
#include "dialog/path_entry.h"
#include "dialog/run_control.h"
#include "ui/main_dialog.h"
#include "ui/qt_path_text.h"
#include "ui/ui_seam.h"

int main(int argc, char** argv) {
    using namespace vantrelo;
    if (argc < 3 || argc > 4) {
        std::fputs("usage: vantrelo-desktop-bench SOURCE DESTINATION [CATALOGUE]\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string catalogue = argc == 4 ? argv[3] : ChooseCataloguePath(VANTRELO_CATALOGUE);
    MainDialog dialog(catalogue.c_str());
    if (dialog.HasEnded()) return 1;
    dialog.show();
    QString report;
    SetMessageHook([&report](QMessageBox& box) -> QAbstractButton* {
        report = box.text();
        return nullptr;
    });
    if (!TakeSourcePath(dialog, PathUnitsFromText(QFile::decodeName(argv[1]))) ||
        !TakeDestinationPath(dialog, PathUnitsFromText(QFile::decodeName(argv[2])))) {
        std::fprintf(stderr, "vantrelo-desktop-bench: %s\n", report.toLocal8Bit().constData());
        return 1;
    }
    SelectAllRows(dialog);
    QElapsedTimer timer;
    timer.start();
    StartSearching(dialog);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("desktop Select all, %d kinds: %.3f s; %s\n", dialog.ListRowCount(), seconds,
                report.simplified().toLocal8Bit().constData());
    return 0;
}
