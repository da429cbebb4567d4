// vantrelo: the desktop program.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/version.h"
#include "dialog/run_control.h"
#include "ui/program_start_up.h"
#include "ui/start_options.h"

namespace {

// Qt would abort without a display; say what to do instead.
bool HasDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset.
        return value != nullptr && value[0] != '\0';
    };
    // QT_QPA_PLATFORM counts too, since it can name a platform that needs neither display
    // variable, such as offscreen.
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantrelo;
    // --help and --version need no display: without one, only the core of Qt starts.
    const bool display = HasDisplay();
    // Held through the base class, so that the code below works with either kind. The object has
    // to exist before arguments() is called.
    std::unique_ptr<QCoreApplication> application;
    if (display) {
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Vantrelo"));
    const StartOptions options = ParseStartOptions(QCoreApplication::arguments());
    // A wrong option is reported ahead of help and version and ends with 2, while a missing
    // display ends with 1.
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "vantrelo: %s\nRun 'vantrelo --help' for the options.\n",
                     options.error.toLocal8Bit().constData());
        return 2;
    }
    if (options.help) {
        std::fputs(StartOptionsHelp().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vantrelo %s\n", kVersion);
        return 0;
    }
    // Past this point a QApplication is needed. Without a display only a QCoreApplication was
    // made, and no widget may be created under it.
    if (!display) {
        std::fputs(
            "vantrelo: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
            "unset).\nThe same search runs from the command line, for example:\n"
            "  vantrelo-cli --all SOURCE DESTINATION\n"
            "  vantrelo-cli --list\n",
            stderr);
        return 1;
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("vantrelo"));
    SetSearchInsideCompressed(options.decompress);
    return RunStartUp(options.catalogue);
}
