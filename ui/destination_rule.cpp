/*
 * Decides whether a directory can receive files by finding its file system in two ways.
 * BrowseFolderAccepts resolves links first, then asks statfs, and looks the type up in the
 * mountinfo text when statfs does not report an optical disc. Either source is enough to refuse; a
 * failed statfs or a path without a matching mount refuses nothing by itself.
 */
#include "ui/destination_rule.h"

#include <sys/vfs.h>
#include <QFile>
#include <QFileInfo>
#include <fstream>
#include <sstream>
#include <vector>

namespace vantrelo {
namespace {

constexpr long kIsoFsMagic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

// Mount points in mountinfo escape blanks, tabs, line breaks and backslashes as \ooo.
std::string UnescapeMountField(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 so that the value fits one byte: \040 gives 0*64 + 4*8 + 0 =
        // 32, a blank. A backslash without three such digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                             (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

// The match must end at a path separator: /mnt/cd holds /mnt/cd/a but not /mnt/cdrom. The root is
// handled apart because its own slash is already the separator.
bool MountPointHolds(const std::string& mountPoint, const std::string& path) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

bool StatfsSaysOptical(const QString& path) {
    struct statfs info {};
    if (statfs(QFile::encodeName(path).constData(), &info) != 0) return false;
    const long type = static_cast<long>(info.f_type);
    return type == kIsoFsMagic || type == kUdfMagic;
}

// Read to the end: files under /proc report a size of 0.
std::string ReadWholeFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

bool IsOpticalFileSystemType(const std::string& type) {
    return type == "iso9660" || type == "udf";
}

std::string FileSystemTypeFromMountInfo(const std::string& path, const std::string& mountInfo) {
    std::istringstream lines(mountInfo);
    std::string line;
    // The longest mount point that holds the path wins: for /mnt/cd/a, /mnt/cd beats /.
    std::size_t bestLength = 0;
    bool found = false;
    std::string bestType;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source options
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word) words.push_back(word);
        if (words.size() < 7) continue;
        // The first six fields are fixed but the optional ones vary in number, so the dash is
        // looked for from index 6 on.
        std::size_t dash = 6;
        while (dash < words.size() && words[dash] != "-") ++dash;
        if (dash + 1 >= words.size()) continue;
        const std::string mountPoint = UnescapeMountField(words[4]);
        if (!MountPointHolds(mountPoint, path)) continue;
        // A later mount on the same point hides the earlier one.
        if (!found || mountPoint.size() >= bestLength) {
            found = true;
            bestLength = mountPoint.size();
            bestType = words[dash + 1];
        }
    }
    return bestType;
}

bool BrowseFolderAccepts(const QString& path, const char* mountInfoPath) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) return false;
    // Mount points are compared as text, so a link that leads onto a disc must be resolved first.
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty()) return false;
    if (StatfsSaysOptical(resolved)) return false;
    const std::string type = FileSystemTypeFromMountInfo(QFile::encodeName(resolved).toStdString(),
                                                         ReadWholeFile(mountInfoPath));
    return !IsOpticalFileSystemType(type);
}

}  // namespace vantrelo
