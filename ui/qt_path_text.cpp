/*
 * Converts paths between QString and path units, going through the file system's bytes in both
 * directions, and turns typed text into a path without checking that it exists.
 */
#include "ui/qt_path_text.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <vector>

#include "core/path_text.h"

namespace vantrelo {

PathUnits PathUnitsFromText(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    // No byte takes more than one unit.
    std::vector<char16_t> units(static_cast<std::size_t>(bytes.size()) + 1);
    if (!BytesToPathUnits(bytes.constData(), units.data(), units.size())) return {};
    return PathUnits(units.data());
}

QString TextFromPathUnits(const PathUnits& path) {
    return QFile::decodeName(QByteArray::fromStdString(PathUnitsToString(path.c_str())));
}

QString PathFromTypedText(const QString& text) {
    const QString path = text.trimmed();
    if (path.startsWith(QLatin1String("file://"))) {
        const QUrl address(path);
        if (address.isLocalFile()) return address.toLocalFile();
    }
    if (path == QLatin1String("~")) return QDir::homePath();
    // The slash stays: with the home folder /home/a, "~/x" gives "/home/a" plus "/x". "~b/x" is
    // left as typed.
    if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

}  // namespace vantrelo
