// Conversions between the UTF-16 path buffers and the bytes the file system uses.
//
// Linux file names are bytes, usually UTF-8. Valid UTF-8 maps to UTF-16 as usual; each
// byte that is not part of valid UTF-8 maps to the unit U+DC00 + byte, and back again,
// so every name the file system can hold survives the round trip.
#pragma once

#include <cstddef>
#include <string>

namespace vantrelo {

// Room for the file-system form of any path that fits the UTF-16 buffers.
inline constexpr std::size_t kNativePathBytes = 1024;

// Length of the valid UTF-8 sequence at text (NUL-terminated), with its code point, or 0
// when the bytes there are no valid UTF-8.
std::size_t DecodeUtf8(const unsigned char* text, char32_t* point);

// Number of UTF-16 units before the terminating NUL.
std::size_t PathUnitsLength(const char16_t* units);

// Writes the UTF-16 form of bytes, NUL-terminated, into units. False, with units empty,
// when it needs more than capacity units with the NUL.
bool BytesToPathUnits(const char* bytes, char16_t* units, std::size_t capacity);

// Writes the file-system form of units into bytes, NUL-terminated. False when it does not
// fit.
bool PathUnitsToBytes(const char16_t* units, char* bytes, std::size_t capacity);

// The same, into a string (for front ends and tests).
std::string PathUnitsToString(const char16_t* units);

}  // namespace vantrelo
