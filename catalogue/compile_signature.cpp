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
    return {};
}

}  // namespace vantrelo
