#include "dialog/path_rules.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/file_services.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/path_text.h"
#include "dialog/dialog_texts.h"
#include "engine/output_naming.h"

namespace vantrelo {
namespace {

// The checks both paths share: it fits its buffer and names a place from the top.
std::string CheckPathText(const PathUnits& path, std::size_t maxUnits, const char* pathName) {
    char message[128];
    // A path buffer is read up to its first zero, so a path with a zero inside would be cut short
    // there; it gets the same refusal as one that is too long.
    if (path.size() > maxUnits || path.find(u'\0') != PathUnits::npos) {
        std::snprintf(message, sizeof message, kPathTooLong, pathName, static_cast<int>(maxUnits));
        return message;
    }
    if (!NativePath(path).is_absolute()) {
        std::snprintf(message, sizeof message, kPathNotFull, pathName);
        return message;
    }
    return {};
}

}  // namespace

std::filesystem::path NativePath(const PathUnits& path) {
#ifdef _WIN32
    return std::filesystem::path(std::wstring(path.begin(), path.end()));
#else
    return std::filesystem::path(PathUnitsToString(path.c_str()));
#endif
}

PathUnits PathUnitsOf(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& wide = path.native();
    return PathUnits(wide.begin(), wide.end());
#else
    char16_t units[kNativePathBytes];
    if (!BytesToPathUnits(path.c_str(), units, kNativePathBytes)) return {};
    return PathUnits(units);
#endif
}

namespace {

// Why the search could not open the file to scan, from what stands at the path.
std::string WhyNotReadable(const PathUnits& path, int error) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(NativePath(path), failure);
    if (!std::filesystem::exists(status)) return kSourceMissing;
    if (std::filesystem::is_directory(status)) return kSourceIsDirectory;
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_block_file(status)) {
        const char* what = std::filesystem::is_fifo(status)             ? kNamedPipe
                           : std::filesystem::is_socket(status)         ? kSocket
                           : std::filesystem::is_character_file(status) ? kCharacterDevice
                                                                        : kSomethingElse;
        return FormatText(kSourceNotAFile, what);
    }
    return FormatText(kSourceUnreadable, std::strerror(error));
}

}  // namespace

// The search's own open decides, so that what is taken here is what the search reads: a
// named pipe is refused now, not at Start. The open waits for nothing (not for a pipe's
// writer either) and reads nothing.
std::string CheckSourcePath(const PathUnits& path) {
    std::string refusal = CheckPathText(path, kPathUnits - 1, kSourcePathName);
    if (!refusal.empty()) return refusal;
    FileHandle source = OpenExistingForReading(path.c_str());
    if (!source.IsOpen()) return WhyNotReadable(path, LastFileError());
    CloseFile(source);
    return {};
}

std::string CheckDestinationPath(const PathUnits& path, const char* mountInfoPath) {
    std::string refusal = CheckPathText(path, kMaxDestinationUnits, kDestinationPathName);
    if (!refusal.empty()) return refusal;
    std::error_code failure;
    const std::filesystem::path directory = NativePath(path);
    const std::filesystem::file_status status = std::filesystem::status(directory, failure);
    if (!std::filesystem::exists(status)) return kDestinationMissing;
    if (!std::filesystem::is_directory(status)) return kDestinationNotDirectory;
    // Asked last, because the disc test expects a directory that exists.
    if (IsOnOpticalDisc(directory, mountInfoPath)) return kDestinationOnDisc;
    return {};
}

bool IsOpticalFileSystemType(const std::string& type) {
    return type == "iso9660" || type == "udf";
}

namespace {

// Mount points in mountinfo escape blanks, tabs, line breaks and backslashes as \ooo.
std::string UnescapeMountField(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A first digit of at most 3 keeps the value within a byte: \040 gives 0 * 64 + 4 * 8 + 0
        // = 32, a blank, and \377 gives 255.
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

bool MountPointHolds(const std::string& mountPoint, const std::string& path) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    // A matching prefix must also end at a path component: /mnt/cd holds /mnt/cd/a but not
    // /mnt/cdrom. The root is handled above because its own slash is already the separator.
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

std::string FileSystemTypeFromMountInfo(const std::string& path, const std::string& mountInfo) {
    std::istringstream lines(mountInfo);
    std::string line;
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
        // The optional fields start at index 6 and vary in number, so the type is found by the
        // lone dash before it.
        std::size_t dash = 6;
        while (dash < words.size() && words[dash] != "-") ++dash;
        if (dash + 1 >= words.size()) continue;
        // Unescaped only after the split, since a blank in the mount point would otherwise break
        // it into two words.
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

}  // namespace vantrelo
