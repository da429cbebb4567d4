#include "cli/xml_text.h"

#include "core/path_text.h"

namespace vantrelo {
namespace {

// The characters of XML 1.0 (tab, line feed and carriage return of the controls).
bool IsXmlCharacter(char32_t point) {
    return point == 0x9 || point == 0xA || point == 0xD || (point >= 0x20 && point <= 0xD7FF) ||
           (point >= 0xE000 && point <= 0xFFFD) || (point >= 0x10000 && point <= 0x10FFFF);
}

// The length of the character at i when XML takes it as it is, else 0.
std::size_t XmlCharacterAt(const std::string& text, std::size_t i) {
    char32_t point = 0;
    const std::size_t length =
        DecodeUtf8(reinterpret_cast<const unsigned char*>(text.c_str()) + i, &point);
    // A NUL inside the text decodes as a character of its own; XML has none.
    return length != 0 && IsXmlCharacter(point) ? length : 0;
}

}  // namespace

std::string XmlSafeText(const std::string& text, bool& escaped) {
    escaped = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = XmlCharacterAt(text, i);
        if (length == 0) {
            escaped = true;
            break;
        }
        i += length;
    }
    if (!escaped) return text;
    static const char kDigits[] = "0123456789ABCDEF";
    std::string safe;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = text[i] == '%' ? 0 : XmlCharacterAt(text, i);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(text[i]);
            safe += '%';
            safe += kDigits[byte >> 4];
            safe += kDigits[byte & 0x0F];
            ++i;
            continue;
        }
        safe.append(text, i, length);
        i += length;
    }
    return safe;
}

}  // namespace vantrelo
