/*
 * Recognises VMDK files by their first bytes, gets the descriptor text out of a file and parses it
 * into extents and a parent name. ReadVmdkDescriptor fills the string that ParseVmdkDescriptor
 * takes; the parser touches no file and reports no errors, passing over lines it does not know.
 * LooksLikeVmdk accepts more than can be read here: a file that starts with COWD is recognised,
 * but ReadVmdkDescriptor gives false for it.
 */
#include "sources/vmdk_descriptor.h"

#include <cstring>
#include <sstream>

namespace vantrelo {
namespace {

// Bounds the buffer that ReadVmdkDescriptor allocates, since the length comes from the file
// itself: 1048576 bytes, or 2048 sectors.
constexpr std::uint64_t kLargestDescriptor = 1 << 20;
constexpr char kDescriptorStart[] = "# Disk DescriptorFile";

// Builds the value byte by byte from the highest down, so it depends neither on the host's byte
// order nor on alignment (the fields read start at bytes 28 and 36).
std::uint64_t Little64(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// The text between the first pair of double quotes, or the word itself.
std::string Unquoted(const std::string& text) {
    const std::size_t open = text.find('"');
    if (open == std::string::npos) return Trimmed(text);
    const std::size_t close = text.find('"', open + 1);
    return text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

bool LooksLikeVmdk(const std::uint8_t* head, std::size_t length) {
    if (length >= 4 && (std::memcmp(head, "KDMV", 4) == 0 || std::memcmp(head, "COWD", 4) == 0)) {
        return true;
    }
    const std::size_t start = sizeof kDescriptorStart - 1;
    return length >= start && std::memcmp(head, kDescriptorStart, start) == 0;
}

bool ReadVmdkDescriptor(FileHandle file, std::string& text) {
    std::uint8_t header[512] = {};
    const std::size_t got = ReadFileAt(file, 0, header, sizeof header);
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // The two fields end at byte 44, so 48 bytes cover them. A descriptor at sector 1 that is 20
    // sectors long gives offset 512 and length 10240.
    if (got >= 48 && std::memcmp(header, "KDMV", 4) == 0) {
        // The sparse header: the descriptor's sector and its length in sectors.
        offset = Little64(header + 28) * 512;
        length = Little64(header + 36) * 512;
    } else if (got >= sizeof kDescriptorStart - 1 &&
               std::memcmp(header, kDescriptorStart, sizeof kDescriptorStart - 1) == 0) {
        length = GetFileSize64(file);
    }
    // Length 0 means that neither start was found, that the file is empty or that the sparse
    // header gives its descriptor no sectors.
    if (length == 0 || length > kLargestDescriptor) return false;
    text.assign(static_cast<std::size_t>(length), '\0');
    // Keeps only what was read; the next line then cuts at the first NUL, as a descriptor inside a
    // sparse extent is padded to whole sectors.
    text.resize(ReadFileAt(file, offset, text.data(), text.size()));
    text.resize(std::strlen(text.c_str()));
    return !text.empty();
}

VmdkDescriptor ParseVmdkDescriptor(const std::string& text) {
    VmdkDescriptor descriptor;
    bool hasParent = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            const std::string key = Trimmed(line.substr(0, equals));
            const std::string value = Unquoted(line.substr(equals + 1));
            if (key == "createType") descriptor.createType = value;
            // A parent ID of all ones is the format's mark for a disk without a parent.
            if (key == "parentCID") hasParent = value != "ffffffff" && value != "FFFFFFFF";
            if (key == "parentFileNameHint") descriptor.parent = value;
            continue;
        }
        // RW 4192256 SPARSE "disk-s001.vmdk" (an extent: access, sectors, type, file, offset)
        for (const char* access : {"RW ", "RDONLY ", "NOACCESS "}) {
            if (line.rfind(access, 0) != 0) continue;
            VmdkExtent extent;
            std::istringstream words(line);
            words >> extent.access >> extent.sectors >> extent.type;
            const std::size_t open = line.find('"');
            if (open != std::string::npos) {
                const std::size_t close = line.find('"', open + 1);
                extent.file = line.substr(
                    open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
                if (close != std::string::npos) {
                    std::istringstream(line.substr(close + 1)) >> extent.offset;
                }
            }
            descriptor.extents.push_back(extent);
            break;
        }
    }
    // Settled after the loop because the keys may come in any order. A parent ID without a file
    // name gives "(unnamed)" and a file name without a parent ID is dropped, so parent is
    // non-empty exactly when the disk has one.
    if (hasParent && descriptor.parent.empty()) descriptor.parent = "(unnamed)";
    if (!hasParent) descriptor.parent.clear();
    return descriptor;
}

}  // namespace vantrelo
