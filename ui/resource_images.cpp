#include "ui/resource_images.h"

#include <QString>
#include <initializer_list>

namespace vantrelo {
namespace {

// Each picture is rendered at build time at the sizes listed in ui/CMakeLists.txt, so
// every use gets a sharp image of its own size.
QIcon IconFromSizes(const char* name, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes) {
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(name)).arg(size),
                     QSize(size, size));
    }
    return icon;
}

}  // namespace

QIcon ProgramIcon() {
    return IconFromSizes("app", {16, 22, 24, 32, 48, 64, 128, 256});
}

QIcon FolderIcon() {
    return IconFromSizes("folder", {16, 32, 48, 64, 96});
}

QList<QIcon> CategoryIcons() {
    QList<QIcon> icons;
    for (const char* name : {"graphics", "audio", "video", "other"}) {
        icons.append(IconFromSizes(name, {16, 24, 32, 48, 64}));
    }
    return icons;
}

QIcon LogoImage() {
    QIcon icon;
    for (int scale : {1, 2, 3}) {
        icon.addFile(QStringLiteral(":/icons/logo-%1x.png").arg(scale), kLogoSize * scale);
    }
    return icon;
}

}  // namespace vantrelo
