// A kind's signature as the scan uses it: ten bytes, each fixed or a wildcard, and the
// rule that sizes each hit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue/format_table.h"

namespace vantrelo {

// The farthest a signature may lie into its files.
inline constexpr std::uint32_t kMostSignatureAt = 65535;
// How many extensions a row may name its files by what its walker finds, and how long each
// may be (its NUL among them).
inline constexpr int kMostDetected = 24;
inline constexpr std::size_t kDetectedNameWidth = 9;

struct SignaturePattern {
    std::uint8_t bytes[kSignatureLength] = {};
    bool isWildcard[kSignatureLength] = {true, true, true, true, true,
                                         true, true, true, true, true};
    bool useBuiltInRule = true;
    // Distance of the 32-bit size field from the hit, taken as unsigned.
    std::uint32_t sizeOffset = 0;
    // The section name (or its extension key) with A to Z lowered; names the output files
    // and picks the rule.
    char extension[kExtensionWidth] = {};
    // The format walker's name with A to Z lowered, empty for none; the engine finds it.
    char structure[kStructureWidth] = {};
    // A hit inside the file this kind's previous hit wrote is no file of its own.
    bool skipInnerHits = false;
    // How far into its files the signature lies: a match at P is a file that starts at
    // P - signatureAt (none where P is less).
    std::uint32_t signatureAt = 0;
    // The extensions (lower case) a file takes when its walker finds it to be one of them;
    // any other file takes extension.
    char detected[kMostDetected][kDetectedNameWidth] = {};
    int detectedCount = 0;
};

}  // namespace vantrelo
