// Whether a text is well-formed UTF-8: what the facts a file says of itself must be, whatever
// its bytes were.
#pragma once

#include <cstddef>
#include <string>

namespace vantrelo::testing {

inline bool IsUtf8(const std::string& text) {
    for (std::size_t k = 0; k < text.size();) {
        const auto b = static_cast<unsigned char>(text[k]);
        const std::size_t n = b < 0x80         ? 1
                              : (b >> 5) == 6  ? 2
                              : (b >> 4) == 14 ? 3
                              : (b >> 3) == 30 ? 4
                                               : 0;
        if (n == 0 || k + n > text.size()) return false;
        for (std::size_t c = 1; c < n; ++c) {
            if ((static_cast<unsigned char>(text[k + c]) & 0xC0) != 0x80) return false;
        }
        k += n;
    }
    return true;
}

}  // namespace vantrelo::testing
