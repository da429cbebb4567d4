// vantrelo under the Fusion style with a dark palette, as on a dark desktop theme: the
// same start-up as the program, for docs/make_screenshot.sh --dark and for looking.
#include <QApplication>
#include <QStyleFactory>

#include "ui/program_start_up.h"
#include "ui/tools/dark_palette.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrelo"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(vantrelo::DarkFusionPalette());
    return vantrelo::RunStartUp();
}
