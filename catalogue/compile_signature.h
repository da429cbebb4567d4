// Turns a catalogue entry into its signature pattern, and tests a pattern at a position.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/format_table.h"
#include "catalogue/signature_pattern.h"

namespace vantrelo {

// Fills the pattern and returns an empty text, or returns why the entry cannot be searched
// (all ten bytes wildcards, or an extension that is no file name); showing it and stopping
// the search is the caller's.
std::string CompileSignature(const FormatDefinition& entry, SignaturePattern& pattern);

// True when every fixed byte equals window[position + k]. The caller guarantees that the
// nine bytes past the window's data are readable and hold 00.
inline bool MatchAt(const SignaturePattern& pattern, const std::uint8_t* window,
                    std::uint32_t position) {
    for (int k = 0; k < kSignatureLength; ++k) {
        if (!pattern.isWildcard[k] &&
            window[position + static_cast<std::uint32_t>(k)] != pattern.bytes[k]) {
            return false;
        }
    }
    return true;
}

// The text of a signature byte as the catalogue writes it: empty or "--" is a wildcard;
// anything else is a hexadecimal number whose low 8 bits are the byte (00 without digits).
bool ParseSignatureByte(const char* text, std::uint8_t* byte);

// The text of a size offset that is not a wildcard: a decimal number, with its sign, as an
// unsigned 32-bit distance (0 without digits; -5 is 4,294,967,291).
std::uint32_t ParseSizeOffset(const char* text);

}  // namespace vantrelo
