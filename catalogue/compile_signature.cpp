#include "catalogue/compile_signature.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ascii.h"
#include "core/messages.h"

namespace vantrelo {
namespace {

bool IsWildcardText(const char* text) {
    return text[0] == '\0' || std::strcmp(text, "--") == 0;
}

bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The detected key's names into the pattern, lowered, each once. Letters and digits only:
// a name also names a folder (--by-kind), so nothing in it may lead out of one.
std::string CompileDetected(const FormatDefinition& entry, SignaturePattern& pattern) {
    const std::string text = entry.detected;
    if (text.find_first_not_of(" \t") == std::string::npos) return {};
    const std::string refusal = std::string("The kind [") + entry.extension +
                                "] has detected=" + text + ": it needs a structure, and ";
    if (pattern.structure[0] == '\0') return refusal + "names of 1 to 8 letters or digits.";
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string name = text.substr(start, comma - start);
        const std::size_t first = name.find_first_not_of(" \t");
        const std::size_t last = name.find_last_not_of(" \t");
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        bool plain = !name.empty() && name.size() < kDetectedNameWidth;
        for (char& c : name) {
            plain = plain && IsLetterOrDigit(c);
            c = LowerAscii(c);
        }
        if (!plain) {
            return refusal + "names of 1 to 8 letters or digits, separated by commas ('" + name +
                   "' is none).";
        }
        bool known = std::strcmp(name.c_str(), pattern.extension) == 0;
        for (int k = 0; k < pattern.detectedCount; ++k) {
            known = known || std::strcmp(name.c_str(), pattern.detected[k]) == 0;
        }
        if (!known) {
            if (pattern.detectedCount == kMostDetected) {
                return refusal + "at most " + std::to_string(kMostDetected) + " names.";
            }
            std::memcpy(pattern.detected[pattern.detectedCount++], name.c_str(), name.size() + 1);
        }
        start = comma + 1;
    }
    return {};
}

}  // namespace

bool ParseSignatureByte(const char* text, std::uint8_t* byte) {
    if (IsWildcardText(text)) return false;
    unsigned int value = 0;
    // The result of the parse is not tested: no digit leaves the value 0.
    if (std::sscanf(text, "%X", &value) != 1) value = 0;
    *byte = static_cast<std::uint8_t>(value & 0xFF);
    return true;
}

std::uint32_t ParseSizeOffset(const char* text) {
    int offset = 0;
    // As for the bytes: no digit leaves the offset 0.
    if (std::sscanf(text, "%d", &offset) != 1) offset = 0;
    return static_cast<std::uint32_t>(offset);
}

std::string CompileSignature(const FormatDefinition& entry, SignaturePattern& pattern) {
    pattern = SignaturePattern{};
    bool anyFixed = false;
    for (int k = 0; k < kSignatureLength; ++k) {
        if (ParseSignatureByte(entry.header[k], &pattern.bytes[k])) {
            pattern.isWildcard[k] = false;
            anyFixed = true;
        }
    }
    if (!anyFixed) return kInvalidFormatDefinition;

    if (!IsWildcardText(entry.sizeoffset)) {
        pattern.sizeOffset = ParseSizeOffset(entry.sizeoffset);
        pattern.useBuiltInRule = false;
    }

    const char* extension = entry.fileextension[0] != '\0' ? entry.fileextension : entry.extension;
    std::memcpy(pattern.extension, extension, sizeof pattern.extension);
    pattern.extension[sizeof pattern.extension - 1] = '\0';
    for (char& c : pattern.extension) c = LowerAscii(c);

    std::memcpy(pattern.structure, entry.structure, sizeof pattern.structure);
    pattern.structure[sizeof pattern.structure - 1] = '\0';
    for (char& c : pattern.structure) c = LowerAscii(c);
    pattern.skipInnerHits = std::strcmp(entry.innerhits, "skip") == 0;

    if (entry.signatureat[0] != '\0') {
        // Only a walker can tell where a file begins that its signature does not begin.
        char* end = nullptr;
        const unsigned long at = std::strtoul(entry.signatureat, &end, 10);
        if (pattern.structure[0] == '\0' || *end != '\0' || entry.signatureat[0] < '0' ||
            entry.signatureat[0] > '9' || at > kMostSignatureAt) {
            return std::string("The kind [") + entry.extension + "] has signatureat=" +
                   entry.signatureat + ": it needs a structure, and a distance from 0 to " +
                   std::to_string(kMostSignatureAt) + " bytes.";
        }
        pattern.signatureAt = static_cast<std::uint32_t>(at);
    }

    // The extension becomes part of each output file's name; a separator in it would put
    // the file outside the destination directory. Windows also takes a backslash as one, and
    // a colon would name a drive or another stream of the file.
#ifdef _WIN32
    constexpr const char* kNotInAName = "/\\:";
#else
    constexpr const char* kNotInAName = "/";
#endif
    if (std::strpbrk(pattern.extension, kNotInAName) != nullptr) {
        return std::string("The extension '") + extension + "' can't be used in a file name.";
    }
    return CompileDetected(entry, pattern);
}

}  // namespace vantrelo
