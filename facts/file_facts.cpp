/*
 * Picks the reader for a file by its first bytes, or by its extension where these do not settle
 * the format, and lets it fill an initially empty FileFacts. At most one reader is called for a
 * file. The text conversions at the top turn stored names into UTF-8: they decode to code points,
 * pass these through AppendUtf8, which drops control characters, and finish in Trimmed, which
 * strips spaces and limits the length.
 */
#include "facts/file_facts.h"

#include <cstring>

#include "facts/format_facts.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

bool Starts(const std::uint8_t* head, std::size_t held, const char* text, std::size_t at = 0) {
    // The length comes from strlen, so a signature that contains a zero byte cannot be tested with
    // this. The held check keeps the comparison within the bytes read.
    const std::size_t n = std::strlen(text);
    return held >= at + n && std::memcmp(head + at, text, n) == 0;
}

void AppendUtf8(std::string& text, std::uint32_t code) {
    // Control characters say nothing of a name and would only trouble a terminal.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        // The lead byte carries the top bits and the next byte the low six: 0xE9 becomes C3 A9.
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Windows-1252's characters at 0x80 to 0x9F (0: none there).
const std::uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && text[first] == ' ') ++first;
    text.erase(0, first);
    // Cut whole characters only.
    if (text.size() > kMostOwnNameBytes) {
        // text[cut] is the first byte to go. While it is a continuation byte the cut moves back,
        // so a two-byte character at 1023 and 1024 is dropped whole and 1023 bytes stay.
        std::size_t cut = kMostOwnNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text;
}

}  // namespace

std::string TextFromLatin1(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    // Latin-1 byte values are the code points themselves. A zero byte ends the text even before
    // count is reached.
    for (std::size_t k = 0; k < count && bytes[k] != 0; ++k) AppendUtf8(text, bytes[k]);
    return Trimmed(text);
}

std::string TextFromWindows1252(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count && bytes[k] != 0; ++k) {
        const std::uint8_t b = bytes[k];
        // Bytes without a character map to 0, which AppendUtf8 drops as a control character; 0x80
        // maps to 0x20AC, the euro sign.
        AppendUtf8(text, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
    }
    return Trimmed(text);
}

std::string TextFromUtf16(const std::uint8_t* bytes, std::size_t count, bool bigEndian) {
    std::string text;
    // An odd byte at the end is ignored.
    for (std::size_t k = 0; k + 1 < count; k += 2) {
        std::uint32_t unit = bigEndian ? LoadBe16(bytes + k) : LoadLe16(bytes + k);
        if (unit == 0) break;
        if (unit >= 0xD800 && unit < 0xDC00 && k + 3 < count) {
            const std::uint32_t low = bigEndian ? LoadBe16(bytes + k + 2) : LoadLe16(bytes + k + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of k skips
                // the low half, which the loop would otherwise read again.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                k += 2;
            }
        }
        // A surrogate without its partner is no character, so it becomes the replacement
        // character.
        if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
        AppendUtf8(text, unit);
    }
    return Trimmed(text);
}

std::string TextFromUtf8(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count && bytes[k] != 0;) {
        const std::uint8_t b = bytes[k];
        // The lead byte tells the length of the sequence; 0 marks a byte that cannot start one.
        std::size_t length = b < 0x80             ? 1
                             : (b & 0xE0) == 0xC0 ? 2
                             : (b & 0xF0) == 0xE0 ? 3
                             : (b & 0xF8) == 0xF0 ? 4
                                                  : 0;
        std::uint32_t code = length == 1   ? b
                             : length == 2 ? b & 0x1F
                             : length == 3 ? b & 0x0F
                                           : b & 0x07;
        // The sequence must fit within count before its continuation bytes are read, and the loop
        // stops at the first byte that is no continuation.
        bool valid = length > 0 && k + length <= count;
        for (std::size_t c = 1; valid && c < length; ++c) {
            valid = (bytes[k + c] & 0xC0) == 0x80;
            code = (code << 6) | (bytes[k + c] & 0x3F);
        }
        // Overlong forms, surrogates and codes past 0x10FFFF are refused too. Just one byte is
        // then taken as Latin-1, so decoding can pick up again at the next: a lone E9 at the end
        // of the text becomes U+00E9.
        if (!valid || (length == 2 && code < 0x80) || (length == 3 && code < 0x800) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code < 0xE000)) {
            AppendUtf8(text, b);
            ++k;
            continue;
        }
        AppendUtf8(text, code);
        k += length;
    }
    return Trimmed(text);
}

FileFacts ReadFileFacts(WalkReader& reader, std::uint64_t size, const char* extension) {
    FileFacts facts;
    FactReader file(reader, size);
    std::uint8_t head[16] = {};
    // A file under 16 bytes gives a shorter head, and signatures that reach past it do not match.
    // Below 4 bytes the facts stay empty.
    const std::size_t held = size < sizeof head ? static_cast<std::size_t>(size) : sizeof head;
    if (held < 4 || !file.Read(0, head, held)) return facts;
    const auto is = [&](const char* text, std::size_t at = 0) {
        return Starts(head, held, text, at);
    };
    // An exact comparison: the extension must be non-null, lower case and without a dot to match.
    const auto named = [&](const char* text) { return std::strcmp(extension, text) == 0; };
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        JpegFacts(file, facts);
    } else if (is("\x89PNG\r\n\x1A\n")) {
        PngFacts(file, facts);
    } else if (is("GIF8")) {
        GifFacts(file, facts);
    } else if (is("II*") || is("MM")) {
        // The number 42 is compared byte by byte, since its place depends on the byte order and
        // the other byte is zero, which Starts cannot test. A file that begins with MM but fails
        // here gets no other reader.
        if (head[2] == (is("II") ? 42 : 0) && head[3] == (is("II") ? 0 : 42)) {
            TiffFacts(file, facts);
        }
    } else if ((is("RIFF") || is("RIFX")) && is("WEBP", 8)) {
        // Must come before the general RIFF branch, which would match these files as well.
        WebpFacts(file, facts);
    } else if (is("RIFF") || is("RIFX")) {
        RiffFacts(file, facts);
    } else if (is("8BPS")) {
        PsdFacts(file, facts);
    } else if (is("DDS ")) {
        DdsFacts(file, facts);
    } else if (is("ftyp", 4)) {
        // The box's four-byte size comes before its type, hence the offset.
        IsoMediaFacts(file, facts);
    } else if (is("OggS")) {
        OggFacts(file, facts);
    } else if (is("fLaC")) {
        FlacFacts(file, facts);
    } else if (is("FORM") && (is("AIFF", 8) || is("AIFC", 8))) {
        AiffFacts(file, facts);
    } else if (is(".snd")) {
        AuFacts(file, facts);
    } else if (is("\x30\x26\xB2\x75\x8E\x66\xCF\x11")) {
        AsfFacts(file, facts);
    } else if (is("\x1A\x45\xDF\xA3")) {
        MatroskaFacts(file, facts);
    } else if (head[0] == 0x1F && head[1] == 0x8B) {
        GzipFacts(file, facts);
    } else if (is("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        OleFacts(file, facts);
    } else if (is("%PDF")) {
        PdfFacts(file, facts);
    } else if (is("PK\x03\x04")) {
        ZipFacts(file, facts);
    } else if (is("BM") && named("bmp")) {
        // Two letters are a weak signature, so the extension must agree.
        BmpFacts(file, facts);
    } else if (is("ID3") || named("mp3")) {
        // An MP3 need not begin with an ID3 tag, so the extension is enough. Standing this late,
        // it does not override the signatures above.
        Mp3Facts(file, facts);
    } else if (named("tga")) {
        TgaFacts(file, facts);
    } else if (named("pcx") && head[0] == 0x0A) {
        PcxFacts(file, facts);
    }
    return facts;
}

}  // namespace vantrelo
