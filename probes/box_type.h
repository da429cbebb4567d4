// The four-character types of the box formats (ISO base media, JPEG 2000): a box type as the
// 32-bit big-endian number a walk reads, and the brands a file type box names.
#pragma once

#include <cstdint>

namespace vantrelo {

constexpr std::uint32_t BoxType(const char (&text)[5]) {
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

// Whether four bytes are a brand: letters, digits and spaces, not starting with a space.
inline bool IsBrandText(const std::uint8_t* brand) {
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t c = brand[k];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              c == ' ')) {
            return false;
        }
    }
    return brand[0] != ' ';
}

}  // namespace vantrelo
