#include "sources/ewf_segments.h"

#include <cstring>

#include "sources/piece_names.h"

namespace vantrelo {
namespace {

constexpr std::uint8_t kSegmentSignature[8] = {'E', 'V', 'F', 0x09, 0x0D, 0x0A, 0xFF, 0x00};
constexpr std::uint8_t kLogicalSignature[8] = {'L', 'V', 'F', 0x09, 0x0D, 0x0A, 0xFF, 0x00};
constexpr std::uint8_t kVersion2Signature[8] = {'E', 'V', 'F', '2', 0x0D, 0x0A, 0x81, 0x00};
constexpr std::uint8_t kLogical2Signature[8] = {'L', 'E', 'F', '2', 0x0D, 0x0A, 0x81, 0x00};

constexpr std::uint64_t kHeaderBytes = 13;
constexpr std::size_t kDescriptorBytes = 76;
// More sections than a segment of any size holds; a chain longer than this loops.
constexpr int kMostSections = 1 << 20;

std::uint64_t Little64(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

std::uint32_t Little32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t Adler32(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t i = 0; i < length; ++i) {
        a = (a + bytes[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::string NameOf(const std::u16string& path) {
    return PathText(FileNameOf(path));
}

}  // namespace

EwfSignature EwfSignatureOf(const std::uint8_t* head, std::size_t length) {
    if (length < 8) return EwfSignature::None;
    if (std::memcmp(head, kSegmentSignature, 8) == 0) return EwfSignature::Segment;
    if (std::memcmp(head, kLogicalSignature, 8) == 0 ||
        std::memcmp(head, kLogical2Signature, 8) == 0) {
        return EwfSignature::Logical;
    }
    if (std::memcmp(head, kVersion2Signature, 8) == 0) return EwfSignature::Version2;
    return EwfSignature::None;
}

SegmentCheck CheckEwfSegment(FileHandle file) {
    SegmentCheck check;
    const std::uint64_t size = GetFileSize64(file);
    std::uint8_t header[kHeaderBytes] = {};
    if (ReadFileAt(file, 0, header, sizeof header) != sizeof header ||
        EwfSignatureOf(header, sizeof header) != EwfSignature::Segment) {
        return check;
    }
    check.number = header[9] | header[10] << 8;
    std::uint64_t at = kHeaderBytes;
    for (int sections = 0; sections < kMostSections; ++sections) {
        std::uint8_t descriptor[kDescriptorBytes] = {};
        if (at > size || size - at < kDescriptorBytes ||
            ReadFileAt(file, at, descriptor, sizeof descriptor) != sizeof descriptor) {
            check.end = SegmentEnd::CutShort;
            return check;
        }
        if (Adler32(descriptor, 72) != Little32(descriptor + 72)) return check;
        char type[17] = {};
        std::memcpy(type, descriptor, 16);
        if (std::strcmp(type, "next") == 0 || std::strcmp(type, "done") == 0) {
            check.end = type[0] == 'n' ? SegmentEnd::Next : SegmentEnd::Done;
            return check;
        }
        const std::uint64_t next = Little64(descriptor + 16);
        if (next <= at) return check;
        if (next > size) {
            check.end = SegmentEnd::CutShort;
            return check;
        }
        at = next;
    }
    return check;
}

std::string CheckEwfSegments(std::vector<std::u16string>& paths) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        FileHandle file = OpenExistingForReading(paths[i].c_str());
        if (!file.IsOpen()) {
            return "segment " + NameOf(paths[i]) +
                   " cannot be opened: " + std::strerror(LastFileError());
        }
        const SegmentCheck check = CheckEwfSegment(file);
        CloseFile(file);
        const std::string name = NameOf(paths[i]);
        switch (check.end) {
            case SegmentEnd::Damaged:
                return "segment " + name + " is damaged: its section headers do not hold";
            case SegmentEnd::CutShort:
                return "segment " + name + " is cut short: its sections run past its end";
            case SegmentEnd::Done:
            case SegmentEnd::Next:
                break;
        }
        if (check.number != static_cast<int>(i + 1)) {
            return "segment " + name + " holds segment " + std::to_string(check.number) +
                   " of its image, not " + std::to_string(i + 1);
        }
        if (check.end == SegmentEnd::Done) {
            // Files named on past the last segment are no part of this image.
            paths.resize(i + 1);
            return {};
        }
        if (i + 1 == paths.size()) {
            std::u16string next;
            if (!NextEwfSegment(FileNameOf(paths[i]), next)) {
                return "segment " + name + " is not the image's last, and names no next";
            }
            return "segment " + PathText(next) + " is missing";
        }
    }
    return {};
}

}  // namespace vantrelo
