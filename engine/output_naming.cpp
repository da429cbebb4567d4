#include "engine/output_naming.h"

#include <cstdio>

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

void FormOutputPath(const char16_t* destinationPath, int fileCounter, const char* extension,
                    char16_t* outputPath) {
    char name[kMaxOutputNameLength + 1];
    std::snprintf(name, sizeof name, "File%04d.%s", fileCounter, extension);
    std::size_t used = 0;
    for (; destinationPath[used] != 0 && used < kMaxDestinationUnits; ++used) {
        outputPath[used] = destinationPath[used];
    }
    if (used == 0 || !IsSeparator(outputPath[used - 1])) outputPath[used++] = kSeparator;
    for (const char* c = name; *c != '\0' && used < kPathUnits - 1; ++c) {
        // Bytes from 0x80 up keep their value as escaped units, so they reach the file name.
        auto byte = static_cast<unsigned char>(*c);
        outputPath[used++] =
            byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(0xDC00 + byte);
    }
    outputPath[used] = 0;
}

}  // namespace

void ChooseOutputPath(const char16_t* destinationPath, int& fileCounter, const char* extension,
                      char16_t* outputPath, const std::set<int>* alsoTaken) {
    for (;;) {
        if (alsoTaken != nullptr && alsoTaken->count(fileCounter) != 0) {
            ++fileCounter;
            continue;
        }
        FormOutputPath(destinationPath, fileCounter, extension, outputPath);
        // Whatever stands at a name takes it; nothing there is opened (a pipe, a device).
        if (!NameIsTaken(outputPath)) return;
        ++fileCounter;
    }
}

}  // namespace vantrelo
