#include "ui/resource_images.h"

#include <QString>
#include <span>

#include "ui/picture_sizes.h"

namespace vantrelo {
namespace {

// Each picture is rendered at build time at each of its sizes, so every use gets a sharp
// image of its own size.
QIcon IconFromSizes(const char* name, std::span<const int> sizes) {
    QIcon icon;
    for (int size : sizes) {
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(name)).arg(size),
                     QSize(size, size));
    }
    return icon;
}

}  // namespace

QIcon ProgramIcon() {
    return IconFromSizes("app", kAppIconSizes);
}

QIcon FolderIcon() {
    return IconFromSizes("folder", kFolderIconSizes);
}

QList<QIcon> CategoryIcons() {
    QList<QIcon> icons;
    for (const char* name : {"graphics", "audio", "video", "other"}) {
        icons.append(IconFromSizes(name, kCategoryIconSizes));
    }
    return icons;
}

QIcon LogoImage() {
    QIcon icon;
    for (int scale : kLogoScales) {
        icon.addFile(QStringLiteral(":/icons/logo-%1x.png").arg(scale), kLogoSize * scale);
    }
    return icon;
}

}  // namespace vantrelo
