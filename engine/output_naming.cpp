#include "engine/output_naming.h"

#include <cstdio>
#include <cstring>

#include "core/file_services.h"
#include "core/path_text.h"

namespace vantrelo {
namespace {

// Windows shows and takes its own separator (and takes '/' too, at the end of a destination).
#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';
bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}
#else
constexpr char16_t kSeparator = u'/';
bool IsSeparator(char16_t unit) {
    return unit == u'/';
}
#endif

// "File" and the ten digits of the largest count.
constexpr std::size_t kNumberedStem = 4 + 10;

// Adds text's bytes to the path at used; bytes from 0x80 up keep their value as escaped
// units, so that they reach the file name.
void Append(const char* text, char16_t* path, std::size_t& used) {
    for (const char* c = text; *c != '\0' && used < kPathUnits - 1; ++c) {
        auto byte = static_cast<unsigned char>(*c);
        path[used++] =
            byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(0xDC00 + byte);
    }
}

// The destination and one separator; gives the units used.
std::size_t AppendDestination(const char16_t* destinationPath, char16_t* path) {
    std::size_t used = 0;
    for (; destinationPath[used] != 0 && used < kPathUnits - 1; ++used) {
        path[used] = destinationPath[used];
    }
    if ((used == 0 || !IsSeparator(path[used - 1])) && used < kPathUnits - 1) {
        path[used++] = kSeparator;
    }
    return used;
}

std::size_t FormOutputPath(const char16_t* destinationPath, int fileCounter, const char* extension,
                           bool inFolder, char16_t* outputPath) {
    char name[64];
    std::snprintf(name, sizeof name, "File%04d.%s", fileCounter, extension);
    std::size_t used = AppendDestination(destinationPath, outputPath);
    const std::size_t inside = used;
    if (inFolder) {
        Append(extension, outputPath, used);
        if (used < kPathUnits - 1) outputPath[used++] = kSeparator;
    }
    Append(name, outputPath, used);
    outputPath[used] = 0;
    return inside;
}

}  // namespace

int MaxDestinationUnits(std::size_t extensionLength, bool inFolder) {
    const std::size_t name = kNumberedStem + 1 + extensionLength;
    const std::size_t room = name + (inFolder ? extensionLength + 1 : 0);
    return kPathUnits - 1 - 1 - static_cast<int>(room);
}

std::size_t ChooseOutputPath(const char16_t* destinationPath, int& fileCounter,
                             const char* extension, char16_t* outputPath,
                             const std::set<int>* alsoTaken, bool inFolder) {
    for (;;) {
        if (alsoTaken != nullptr && alsoTaken->count(fileCounter) != 0) {
            ++fileCounter;
            continue;
        }
        const std::size_t inside =
            FormOutputPath(destinationPath, fileCounter, extension, inFolder, outputPath);
        // Whatever stands at a name takes it; nothing there is opened (a pipe, a device).
        if (!NameIsTaken(outputPath)) return inside;
        ++fileCounter;
    }
}

void FormKindFolderPath(const char16_t* destinationPath, const char* extension,
                        char16_t* folderPath) {
    std::size_t used = AppendDestination(destinationPath, folderPath);
    Append(extension, folderPath, used);
    folderPath[used] = 0;
}

}  // namespace vantrelo
