#include "cli/terminal_text.h"

#include "core/path_text.h"

namespace vantrelo {

std::string TerminalSafe(const std::string& text) {
    // Printable ASCII throughout, the usual case (a dry run prints a line per hit).
    bool plain = true;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        plain = plain && byte >= 0x20 && byte < 0x7F;
    }
    if (plain) return text;
    std::string safe;
    safe.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t point = 0;
        std::size_t length = DecodeUtf8(bytes + i, &point);
        if (length == 0) {
            // Not UTF-8: a lone byte from 0x80 to 0x9F is a control to an 8-bit terminal.
            point = bytes[i];
            length = 1;
        }
        bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
        if (control) {
            safe.push_back('?');
        } else {
            safe.append(text, i, length);
        }
        i += length;
    }
    return safe;
}

}  // namespace vantrelo
