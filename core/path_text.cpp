/*
 * Converts paths between UTF-16 units and file-system bytes without losing bytes that aren't
 * UTF-8. One direction decodes with DecodeUtf8 and turns each rejected byte into an escape unit;
 * the other recognises those units and writes the single byte back. Both keep room for the NUL at
 * every step and fail instead of cutting a path short.
 */
#include "core/path_text.h"

#include <cstdint>

namespace vantrelo {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

}  // namespace

// Leads 0xC0, 0xC1 and those above 0xF4 are refused at once, as no valid sequence starts with
// them.
std::size_t DecodeUtf8(const unsigned char* text, char32_t* point) {
    unsigned char lead = text[0];
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        *point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;  // also stops at the NUL
        value = (value << 6) | (text[i] & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80, and encoded surrogates. Were surrogates let
    // through, they could be mistaken for escape units on the way back.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *point = value;
    return length;
}

namespace {

bool Put(char* bytes, std::size_t capacity, std::size_t& used, unsigned value) {
    // One place stays free for the NUL: a capacity of 4 takes three bytes.
    if (used + 1 >= capacity) return false;
    bytes[used++] = static_cast<char>(value);
    return true;
}

}  // namespace

std::size_t PathUnitsLength(const char16_t* units) {
    std::size_t length = 0;
    while (units[length] != 0) ++length;
    return length;
}

bool BytesToPathUnits(const char* bytes, char16_t* units, std::size_t capacity) {
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t used = 0;
    auto put = [&](char16_t unit) {
        if (used + 1 >= capacity) return false;
        units[used++] = unit;
        return true;
    };
    while (*text != 0) {
        char32_t point = 0;
        std::size_t length = DecodeUtf8(text, &point);
        bool ok = true;
        if (length == 0) {
            // Only bytes from 0x80 up get here, so 0xFF becomes 0xDCFF. Just one byte is consumed,
            // and decoding starts afresh at the next.
            ok = put(static_cast<char16_t>(kEscapeBase + *text));
            length = 1;
        } else if (point >= 0x10000) {
            // U+1F600 leaves 0xF600, which gives the pair 0xD83D, 0xDE00.
            point -= 0x10000;
            ok = put(static_cast<char16_t>(0xD800 + (point >> 10))) &&
                 put(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            ok = put(static_cast<char16_t>(point));
        }
        if (!ok) {
            if (capacity > 0) units[0] = 0;
            return false;
        }
        text += length;
    }
    if (capacity == 0) return false;
    units[used] = 0;
    return true;
}

// On false, bytes may hold an unterminated beginning of the path and must not be used as a string.
bool PathUnitsToBytes(const char16_t* units, char* bytes, std::size_t capacity) {
    std::size_t used = 0;
    for (std::size_t i = 0; units[i] != 0; ++i) {
        char32_t point = units[i];
        // Pairs are tested before escapes, because the second half of a pair may lie in the escape
        // range. Reading units[i + 1] stays in bounds, since units[i] isn't the NUL.
        if (point >= 0xD800 && point <= 0xDBFF && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            point = 0x10000 + ((point - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (point >= kEscapeBase + 0x80 && point <= kEscapeBase + 0xFF) {
            if (!Put(bytes, capacity, used, point - kEscapeBase)) return false;
            continue;
        }
        bool ok = true;
        if (point < 0x80) {
            ok = Put(bytes, capacity, used, point);
        } else if (point < 0x800) {
            // U+00E9 becomes C3 A9.
            ok = Put(bytes, capacity, used, 0xC0 | (point >> 6)) &&
                 Put(bytes, capacity, used, 0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            // A lone surrogate (no file name gives one) is written in the generalised form.
            ok = Put(bytes, capacity, used, 0xE0 | (point >> 12)) &&
                 Put(bytes, capacity, used, 0x80 | ((point >> 6) & 0x3F)) &&
                 Put(bytes, capacity, used, 0x80 | (point & 0x3F));
        } else {
            ok = Put(bytes, capacity, used, 0xF0 | (point >> 18)) &&
                 Put(bytes, capacity, used, 0x80 | ((point >> 12) & 0x3F)) &&
                 Put(bytes, capacity, used, 0x80 | ((point >> 6) & 0x3F)) &&
                 Put(bytes, capacity, used, 0x80 | (point & 0x3F));
        }
        if (!ok) return false;
    }
    // An empty path skips the loop, so a capacity of zero has to be caught here.
    if (capacity == 0) return false;
    bytes[used] = '\0';
    return true;
}

// A path that doesn't fit gives an empty string, the same as an empty path.
std::string PathUnitsToString(const char16_t* units) {
    char bytes[kNativePathBytes];
    if (!PathUnitsToBytes(units, bytes, sizeof bytes)) return std::string();
    return std::string(bytes);
}

}  // namespace vantrelo
