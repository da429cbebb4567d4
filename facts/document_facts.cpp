// Archives and documents: gzip's file name and time, a ZIP archive's newest entry, a PDF's
// title and dates from its document information.
#include <cstring>
#include <string>

#include "facts/format_facts.h"

namespace vantrelo {

void GzipFacts(FactReader& file, FileFacts& facts) {
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    if (!file.U8(3, flags) || !file.U32Le(4, time)) return;
    if (time != 0) {
        facts.date = DateFromUnixSeconds(time);
        if (facts.date.Known()) facts.dateFrom = "gzip MTIME";
    }
    constexpr std::uint32_t kExtra = 4;
    constexpr std::uint32_t kName = 8;
    std::uint64_t at = 10;
    if ((flags & kExtra) != 0) {
        std::uint32_t length = 0;
        if (!file.U16Le(at, length)) return;
        at += 2 + length;
    }
    if ((flags & kName) == 0) return;
    // The name ends with a NUL; ISO 8859-1, as the format says.
    std::uint8_t name[kMostOwnNameBytes];
    const std::uint64_t rest = file.Size() > at ? file.Size() - at : 0;
    const auto count = static_cast<std::size_t>(rest < sizeof name ? rest : sizeof name);
    if (count > 0 && file.Read(at, name, count) && std::memchr(name, 0, count) != nullptr) {
        facts.ownName = TextFromLatin1(name, count);
    }
}

void ZipFacts(FactReader& file, FileFacts& facts) {
    // The end record, at most 64 KiB of comment before the file's end.
    constexpr std::uint64_t kEndRecord = 22;
    const std::uint64_t size = file.Size();
    if (size < kEndRecord) return;
    std::uint8_t block[4096 + 4];
    std::uint64_t end = 0;
    bool found = false;
    const std::uint64_t lowest = size > 65535 + kEndRecord ? size - 65535 - kEndRecord : 0;
    // Blocks from the end back, each overlapping the next by three bytes, so that a
    // signature across their edge is seen.
    for (std::uint64_t to = size - kEndRecord + 4;;) {
        const std::uint64_t from = to - lowest > 4096 ? to - 4096 : lowest;
        const auto count = static_cast<std::size_t>(to - from);
        if (count < 4 || !file.Read(from, block, count)) return;
        for (std::size_t k = count - 3; k-- > 0;) {
            if (std::memcmp(block + k, "PK\x05\x06", 4) == 0) {
                end = from + k;
                found = true;
                break;
            }
        }
        if (found || from == lowest) break;
        to = from + 3;
    }
    std::uint32_t entries = 0;
    std::uint32_t directorySize = 0;
    std::uint32_t directoryOffset = 0;
    if (!found || !file.U16Le(end + 10, entries) || !file.U32Le(end + 12, directorySize) ||
        !file.U32Le(end + 16, directoryOffset) || directorySize > end) {
        return;
    }
    // The newest entry's time: the UTC time of its extended timestamp where it has one, else
    // its MS-DOS time (the packer's clock).
    std::uint32_t newestDos = 0;
    std::uint32_t newestUtc = 0;
    std::uint64_t at = end - directorySize;
    for (std::uint32_t k = 0; k < entries && k < 100000; ++k) {
        std::uint8_t h[46];
        if (!file.Read(at, h, sizeof h) || std::memcmp(h, "PK\x01\x02", 4) != 0) break;
        const std::uint32_t dos = LoadLe16(h + 14) << 16 | LoadLe16(h + 12);
        if (dos > newestDos && DateFromDos(dos >> 16, dos & 0xFFFF).Known()) newestDos = dos;
        const std::uint32_t nameLength = LoadLe16(h + 28);
        const std::uint32_t extraLength = LoadLe16(h + 30);
        const std::uint64_t extraEnd = at + 46 + nameLength + extraLength;
        for (std::uint64_t e = at + 46 + nameLength; e + 4 <= extraEnd;) {
            std::uint32_t id = 0;
            std::uint32_t length = 0;
            if (!file.U16Le(e, id) || !file.U16Le(e + 2, length)) break;
            std::uint32_t flags = 0;
            std::uint32_t utc = 0;
            if (id == 0x5455 && length >= 5 && file.U8(e + 4, flags) && (flags & 1) != 0 &&
                file.U32Le(e + 5, utc) && utc > newestUtc) {
                newestUtc = utc;
            }
            e += 4 + length;
        }
        at = extraEnd + LoadLe16(h + 32);
    }
    if (newestUtc != 0) facts.date = DateFromUnixSeconds(newestUtc);
    if (!facts.date.Known() && newestDos != 0)
        facts.date = DateFromDos(newestDos >> 16, newestDos & 0xFFFF);
    if (facts.date.Known()) facts.dateFrom = "ZIP entry time";
}

namespace {

bool IsPdfSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The text of the PDF string at text[at] ('(' literal or '<' hexadecimal), its escapes
// read; false when there is none there.
bool PdfString(const std::string& text, std::size_t at, std::string& value) {
    value.clear();
    if (at >= text.size()) return false;
    if (text[at] == '<') {
        int high = -1;
        for (std::size_t k = at + 1; k < text.size() && text[k] != '>'; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) continue;
            if (high < 0) {
                high = digit;
            } else {
                value += static_cast<char>(high << 4 | digit);
                high = -1;
            }
        }
        if (high >= 0) value += static_cast<char>(high << 4);
        return true;
    }
    if (text[at] != '(') return false;
    int depth = 1;
    for (std::size_t k = at + 1; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\\' && k + 1 < text.size()) {
            const char e = text[++k];
            static const char kFrom[] = "nrtbf";
            static const char kTo[] = "\n\r\t\b\f";
            if (const char* named = std::strchr(kFrom, e); named != nullptr && e != '\0') {
                value += kTo[named - kFrom];
            } else if (e >= '0' && e <= '7') {
                int code = e - '0';
                for (int d = 0;
                     d < 2 && k + 1 < text.size() && text[k + 1] >= '0' && text[k + 1] <= '7';
                     ++d) {
                    code = code * 8 + (text[++k] - '0');
                }
                value += static_cast<char>(code);
            } else if (e != '\n' && e != '\r') {
                value += e;
            }
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) return true;
        value += c;
    }
    return false;
}

// The value of /key in the dictionary text, as a string.
bool PdfEntry(const std::string& dictionary, const char* key, std::string& value) {
    const std::string name = std::string("/") + key;
    for (std::size_t at = dictionary.find(name); at != std::string::npos;
         at = dictionary.find(name, at + 1)) {
        std::size_t v = at + name.size();
        // "/Title" is not "/TitleSort".
        if (v < dictionary.size() && !IsPdfSpace(dictionary[v]) && dictionary[v] != '(' &&
            dictionary[v] != '<') {
            continue;
        }
        while (v < dictionary.size() && IsPdfSpace(dictionary[v])) ++v;
        return PdfString(dictionary, v, value);
    }
    return false;
}

std::string PdfText(const std::string& value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
    if (value.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return TextFromUtf16(bytes + 2, value.size() - 2, true);
    }
    if (value.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return TextFromUtf8(bytes + 3, value.size() - 3);
    }
    return TextFromLatin1(bytes, value.size());
}

std::string ReadText(FactReader& file, std::uint64_t at, std::size_t most) {
    const std::uint64_t rest = file.Size() > at ? file.Size() - at : 0;
    std::string text(static_cast<std::size_t>(rest < most ? rest : most), '\0');
    if (text.empty() || !file.Read(at, text.data(), text.size())) return {};
    return text;
}

long long Digits(const std::string& text, std::size_t& at) {
    while (at < text.size() && IsPdfSpace(text[at])) ++at;
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return -1;
    long long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < (1LL << 40)) {
        value = value * 10 + (text[at++] - '0');
    }
    return value;
}

// Where object number lies, from the cross-reference table at xref; 0 when it does not say.
std::uint64_t ObjectOffset(FactReader& file, std::uint64_t xref, long long number) {
    std::string table = ReadText(file, xref, 4096);
    if (table.compare(0, 4, "xref") != 0) return 0;
    std::size_t at = 4;
    for (int sections = 0; sections < 64; ++sections) {
        const long long first = Digits(table, at);
        const long long count = Digits(table, at);
        if (first < 0 || count < 0) return 0;
        while (at < table.size() && IsPdfSpace(table[at])) ++at;
        if (number >= first && number < first + count) {
            const std::uint64_t entry = xref + at + static_cast<std::uint64_t>(number - first) * 20;
            std::string line = ReadText(file, entry, 20);
            std::size_t p = 0;
            const long long offset = Digits(line, p);
            return line.size() == 20 && line[17] == 'n' && offset > 0
                       ? static_cast<std::uint64_t>(offset)
                       : 0;
        }
        at += static_cast<std::size_t>(count) * 20;
        if (at >= table.size()) return 0;  // a long table: the entry lies past the block
    }
    return 0;
}

}  // namespace

void PdfFacts(FactReader& file, FileFacts& facts) {
    // The trailer (or the cross-reference stream's dictionary) names the information
    // dictionary; the last one, of the last update, is the document's now.
    const std::uint64_t size = file.Size();
    const std::uint64_t tailAt = size > 4096 ? size - 4096 : 0;
    const std::string tail = ReadText(file, tailAt, 4096);
    const std::size_t info = tail.rfind("/Info");
    const std::size_t startxref = tail.rfind("startxref");
    if (info == std::string::npos) return;
    std::size_t at = info + 5;
    const long long number = Digits(tail, at);
    const long long generation = Digits(tail, at);
    if (number <= 0 || generation < 0) return;
    std::uint64_t object = 0;
    if (startxref != std::string::npos) {
        std::size_t p = startxref + 9;
        const long long xref = Digits(tail, p);
        if (xref > 0 && static_cast<std::uint64_t>(xref) < size) {
            object = ObjectOffset(file, static_cast<std::uint64_t>(xref), number);
        }
    }
    const std::string header = std::to_string(number) + " " + std::to_string(generation) + " obj";
    std::string dictionary = object != 0 ? ReadText(file, object, 4096) : std::string();
    if (dictionary.compare(0, header.size(), header) != 0) {
        // No table that says (a cross-reference stream): the object near the end, where
        // writers put it last.
        const std::uint64_t nearAt = size > 65536 ? size - 65536 : 0;
        const std::string near = ReadText(file, nearAt, 65536);
        std::size_t found = near.rfind(header);
        while (found != std::string::npos && found > 0 && !IsPdfSpace(near[found - 1])) {
            found = found > 0 ? near.rfind(header, found - 1) : std::string::npos;
        }
        if (found == std::string::npos) return;
        dictionary = near.substr(found, 4096);
    }
    const std::size_t close = dictionary.find("endobj");
    if (close != std::string::npos) dictionary.resize(close);
    std::string value;
    if (PdfEntry(dictionary, "Title", value)) facts.ownName = PdfText(value);
    if (PdfEntry(dictionary, "ModDate", value)) {
        facts.date = DateFromPdfText(value);
        if (facts.date.Known()) facts.dateFrom = "PDF ModDate";
    }
    if (!facts.date.Known() && PdfEntry(dictionary, "CreationDate", value)) {
        facts.date = DateFromPdfText(value);
        if (facts.date.Known()) facts.dateFrom = "PDF CreationDate";
    }
}

}  // namespace vantrelo
