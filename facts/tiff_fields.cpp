// The fields of a TIFF structure that tell a picture's size and date: the first image's
// width and length, and its EXIF block's DateTimeOriginal (with its offset from UTC where
// the camera wrote one), else the first image's DateTime.
#include <cstring>

#include "facts/format_facts.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kImageWidth = 256;
constexpr std::uint32_t kImageLength = 257;
constexpr std::uint32_t kDateTime = 306;
constexpr std::uint32_t kExifBlock = 0x8769;
constexpr std::uint32_t kDateTimeOriginal = 0x9003;
constexpr std::uint32_t kOffsetTimeOriginal = 0x9011;
// No directory of a real picture holds more.
constexpr std::uint32_t kMostEntries = 1024;

struct Tiff {
    FactReader& file;
    std::uint64_t start;
    std::uint64_t length;
    bool bigEndian;

    bool U16(std::uint64_t at, std::uint32_t& value) const {
        return at + 2 <= length &&
               (bigEndian ? file.U16Be(start + at, value) : file.U16Le(start + at, value));
    }
    bool U32(std::uint64_t at, std::uint32_t& value) const {
        return at + 4 <= length &&
               (bigEndian ? file.U32Be(start + at, value) : file.U32Le(start + at, value));
    }
};

struct Entry {
    std::uint32_t type = 0;
    std::uint32_t count = 0;
    std::uint64_t value = 0;  // where the value lies (in the entry when it fits there)
};

// The entry for tag in the directory at ifd; false when there is none.
bool FindEntry(const Tiff& tiff, std::uint64_t ifd, std::uint32_t tag, Entry& entry) {
    std::uint32_t count = 0;
    if (!tiff.U16(ifd, count) || count > kMostEntries) return false;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint64_t at = ifd + 2 + 12ull * k;
        std::uint32_t found = 0;
        if (!tiff.U16(at, found)) return false;
        if (found != tag) continue;
        std::uint32_t offset = 0;
        if (!tiff.U16(at + 2, entry.type) || !tiff.U32(at + 4, entry.count) ||
            !tiff.U32(at + 8, offset)) {
            return false;
        }
        const std::uint32_t unit = entry.type == 3 ? 2 : entry.type == 4 ? 4 : 1;
        entry.value = static_cast<std::uint64_t>(entry.count) * unit <= 4 ? at + 8 : offset;
        return true;
    }
    return false;
}

// A SHORT or LONG value.
bool Number(const Tiff& tiff, std::uint64_t ifd, std::uint32_t tag, std::uint32_t& value) {
    Entry entry;
    if (!FindEntry(tiff, ifd, tag, entry) || entry.count < 1) return false;
    if (entry.type == 3) return tiff.U16(entry.value, value);
    return entry.type == 4 && tiff.U32(entry.value, value);
}

// An ASCII value of at most size - 1 characters, NUL-terminated.
bool Text(const Tiff& tiff, std::uint64_t ifd, std::uint32_t tag, char* text, std::size_t size) {
    Entry entry;
    if (!FindEntry(tiff, ifd, tag, entry) || entry.type != 2 || entry.count == 0) return false;
    std::size_t count = entry.count < size ? entry.count : size - 1;
    if (entry.value + count > tiff.length ||
        !tiff.file.Read(tiff.start + entry.value, text, count)) {
        return false;
    }
    text[count] = '\0';
    return true;
}

}  // namespace

void TiffFieldFacts(FactReader& file, std::uint64_t start, std::uint64_t length, bool pictureSize,
                    FileFacts& facts) {
    std::uint8_t order[2];
    if (!file.Read(start, order, 2)) return;
    const bool big = order[0] == 'M' && order[1] == 'M';
    if (!big && !(order[0] == 'I' && order[1] == 'I')) return;
    const Tiff tiff{file, start, length, big};
    std::uint32_t magic = 0;
    std::uint32_t first = 0;
    if (!tiff.U16(2, magic) || magic != 42 || !tiff.U32(4, first)) return;
    if (pictureSize) {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        if (Number(tiff, first, kImageWidth, width) && Number(tiff, first, kImageLength, height) &&
            width > 0 && height > 0) {
            facts.width = width;
            facts.height = height;
        }
    }
    if (facts.date.Known()) return;
    char text[32];
    std::uint32_t exif = 0;
    if (Number(tiff, first, kExifBlock, exif) &&
        Text(tiff, exif, kDateTimeOriginal, text, sizeof text)) {
        char offset[8] = {};
        const bool zoned = Text(tiff, exif, kOffsetTimeOriginal, offset, sizeof offset);
        facts.date = DateFromExifText(text, std::strlen(text), zoned ? offset : nullptr);
        if (facts.date.Known()) {
            facts.dateFrom = "EXIF DateTimeOriginal";
            return;
        }
    }
    if (Text(tiff, first, kDateTime, text, sizeof text)) {
        facts.date = DateFromExifText(text, std::strlen(text));
        if (facts.date.Known()) facts.dateFrom = "EXIF DateTime";
    }
}

}  // namespace vantrelo
