// vantrelo: the desktop program.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "ui/program_start_up.h"

namespace {

// Qt would abort without a display; say what to do instead.
bool HasDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fputs(
            "vantrelo: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
            "unset).\nThe same search runs from the command line, for example:\n"
            "  vantrelo-cli --all SOURCE DESTINATION\n"
            "  vantrelo-cli --list\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrelo"));
    QApplication::setDesktopFileName(QStringLiteral("vantrelo"));
    return vantrelo::RunStartUp();
}
