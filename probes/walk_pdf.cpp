// PDF: from the header to the last end-of-file marker that still belongs to the file. A
// PDF ends with "startxref", the offset of its cross-reference section and "%%EOF"; an
// editor that saves an incremental update appends objects, a new section whose trailer's
// /Prev is the offset the previous startxref gave, and another startxref and %%EOF. So the
// walk reads on from the header to the first marker whose startxref points at a
// cross-reference table or stream inside the file (whose /Prev, when it has one, does too:
// a linearized file's first marker points nowhere and its last one at the first page's
// section), then takes each update that follows right after it and chains to it.
// Whatever follows that is no update ends the file.
//
// Where no marker holds (writers that get the offsets wrong), the file ends at the last
// end marker that no object follows.
//
// A header is believed only with an object header in the first kilobyte, since the text
// "%PDF-1." is in programs that write PDF files. A file whose objects stop for 32 MiB
// without any marker is not one; one that the source ends first is cut, once an object of
// it has ended.
#include <cstring>

#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kFirstObjectWithin = 1024;
constexpr std::uint64_t kMaxGap = 32ull << 20;
// How far past "obj" a cross-reference stream's dictionary may reach.
constexpr std::uint64_t kMaxStreamDictionary = 4096;
constexpr std::size_t kChunk = 16384;
constexpr std::size_t kOverlap = 16;  // more than the longest token looked for

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(std::uint8_t c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0;
}

// The first token between from and to, or nullptr.
const std::uint8_t* Search(const std::uint8_t* from, const std::uint8_t* to, const char* token) {
    const std::size_t n = std::strlen(token);
    while (to - from >= static_cast<std::ptrdiff_t>(n)) {
        const auto* first = static_cast<const std::uint8_t*>(
            std::memchr(from, token[0], static_cast<std::size_t>(to - from) - n + 1));
        if (first == nullptr) return nullptr;
        if (std::memcmp(first + 1, token + 1, n - 1) == 0) return first;
        from = first + 1;
    }
    return nullptr;
}

// The distance of the first token between from and to; false when there is none (or the
// source ends or the search stops first).
bool FindToken(WalkReader& reader, std::uint64_t from, std::uint64_t to, const char* token,
               std::uint64_t& found) {
    std::uint8_t chunk[kChunk];
    const std::size_t n = std::strlen(token);
    if (to > reader.Available()) to = reader.Available();
    while (from + n <= to) {
        const std::uint64_t left = to - from;
        const std::size_t count = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
        if (!reader.Read(from, chunk, count)) return false;
        if (const std::uint8_t* at = Search(chunk, chunk + count, token)) {
            found = from + static_cast<std::uint64_t>(at - chunk);
            return true;
        }
        if (count == left) return false;
        from += count - n + 1;
    }
    return false;
}

// An unsigned decimal number at text, after any white space; false without one. Gives the
// distance past it in used.
bool Number(const std::uint8_t* text, std::size_t length, std::uint64_t& value, std::size_t& used) {
    std::size_t i = 0;
    while (i < length && IsSpace(text[i])) ++i;
    const std::size_t first = i;
    value = 0;
    while (i < length && IsDigit(text[i]) && i - first < 19) value = value * 10 + (text[i++] - '0');
    used = i;
    return i > first && (i == length || !IsDigit(text[i]));
}

// "N G obj" at text (after white space), as an object begins.
bool ObjectHeader(const std::uint8_t* text, std::size_t length, std::size_t& used) {
    std::uint64_t number = 0;
    std::size_t a = 0;
    std::size_t b = 0;
    if (!Number(text, length, number, a) || a >= length || !IsSpace(text[a]) ||
        !Number(text + a, length - a, number, b)) {
        return false;
    }
    std::size_t i = a + b;
    if (i >= length || !IsSpace(text[i])) return false;
    while (i < length && IsSpace(text[i])) ++i;
    used = i + 3;
    return length - i >= 3 && std::memcmp(text + i, "obj", 3) == 0;
}

// The cross-reference section at distance at, which must lie before limit: a table
// ("xref") or a stream object of /Type /XRef. Gives its trailer's /Prev in prev (0 when it
// has none, as no section lies at the header).
bool SectionAt(WalkReader& reader, std::uint64_t at, std::uint64_t limit, std::uint64_t& prev) {
    std::uint8_t head[64];
    if (at + 4 > limit) return false;
    const std::uint64_t left = limit - at;
    const std::size_t count = left < sizeof head ? static_cast<std::size_t>(left) : sizeof head;
    if (!reader.Read(at, head, count)) return false;
    std::size_t skip = 0;
    while (skip < count && (head[skip] == '\r' || head[skip] == '\n' || head[skip] == ' ')) ++skip;
    std::uint64_t dictionary = 0;
    std::uint64_t dictionaryEnd = 0;
    std::size_t used = 0;
    if (count - skip >= 4 && std::memcmp(head + skip, "xref", 4) == 0) {
        if (!FindToken(reader, at + skip + 4, limit, "trailer", dictionary)) return false;
        dictionaryEnd = limit;
    } else if (ObjectHeader(head + skip, count - skip, used)) {
        dictionary = at + skip + used;
        const std::uint64_t end = dictionary + kMaxStreamDictionary;
        if (!FindToken(reader, dictionary, end < limit ? end : limit, "stream", dictionaryEnd)) {
            return false;
        }
        std::uint64_t type = 0;
        if (!FindToken(reader, dictionary, dictionaryEnd, "/XRef", type)) return false;
    } else {
        return false;
    }
    prev = 0;
    std::uint64_t key = 0;
    if (FindToken(reader, dictionary, dictionaryEnd, "/Prev", key)) {
        std::uint8_t text[24];
        const std::uint64_t rest = dictionaryEnd - (key + 5);
        const std::size_t n = rest < sizeof text ? static_cast<std::size_t>(rest) : sizeof text;
        if (!reader.Read(key + 5, text, n) || !Number(text, n, prev, used)) return false;
    }
    return true;
}

// A "startxref" at distance at, with its offset and the "%%EOF" after it. Gives the offset,
// and the distance past the marker and the end of its line.
bool MarkerAt(WalkReader& reader, std::uint64_t at, std::uint64_t& offset, std::uint64_t& end) {
    std::uint8_t text[64];
    const std::uint64_t left = reader.Available() - at;
    const std::size_t count = left < sizeof text ? static_cast<std::size_t>(left) : sizeof text;
    if (!reader.Read(at, text, count)) return false;
    std::size_t used = 0;
    if (!Number(text + 9, count - 9, offset, used)) return false;
    std::size_t i = 9 + used;
    while (i < count && IsSpace(text[i])) ++i;
    if (count - i < 5 || std::memcmp(text + i, "%%EOF", 5) != 0) return false;
    i += 5;
    if (i < count && text[i] == '\r') ++i;
    if (i < count && text[i] == '\n') ++i;
    end = at + i;
    return true;
}

// Whether an incremental update begins at distance at: an object or a cross-reference table.
bool UpdateAt(WalkReader& reader, std::uint64_t at) {
    std::uint8_t text[48];
    const std::uint64_t left = reader.Available() - at;
    const std::size_t count = left < sizeof text ? static_cast<std::size_t>(left) : sizeof text;
    if (count < 4 || !reader.Read(at, text, count)) return false;
    std::size_t i = 0;
    while (i < count && (text[i] == '\r' || text[i] == '\n' || text[i] == ' ')) ++i;
    std::size_t used = 0;
    return (count - i >= 4 && std::memcmp(text + i, "xref", 4) == 0) ||
           ObjectHeader(text + i, count - i, used);
}

bool PdfHeader(WalkReader& reader) {
    std::uint8_t head[kFirstObjectWithin];
    const std::uint64_t available = reader.Available();
    const std::size_t count =
        available < sizeof head ? static_cast<std::size_t>(available) : sizeof head;
    // "%PDF-", a version such as 1.7 or 2.0, then the end of the line.
    if (count < 16 || !reader.Read(0, head, 16)) return false;
    if (std::memcmp(head, "%PDF-", 5) != 0 || (head[5] != '1' && head[5] != '2') ||
        head[6] != '.' || !IsDigit(head[7])) {
        return false;
    }
    std::size_t i = 8;
    while (i < 16 && head[i] == ' ') ++i;
    if (i == 16 || (head[i] != '\r' && head[i] != '\n')) return false;
    // The first object: its header at the start of a line.
    if (!reader.Read(0, head, count)) return false;
    for (std::size_t k = i; k + 1 < count; ++k) {
        std::size_t used = 0;
        if ((head[k] == '\n' || head[k] == '\r') && IsDigit(head[k + 1]) &&
            ObjectHeader(head + k + 1, count - k - 1, used)) {
            return true;
        }
    }
    return false;
}

// The end of a file none of whose markers' offsets hold.
WalkResult LastMarker(std::uint64_t end) {
    WalkResult result = WalkHolds(end);
    result.note = "last end marker, offsets not holding";
    return result;
}

}  // namespace

WalkResult WalkPdf(WalkReader& reader) {
    if (!PdfHeader(reader)) return WalkDoesNotHold();

    std::uint64_t end = 0;       // one past the last marker that holds; 0 before the first
    std::uint64_t lastXref = 0;  // the offset that marker gave
    std::uint64_t lastSign = 0;  // where an object's end or a marker was last seen
    bool objectEnded = false;    // an "endobj" seen: the file is more than its header
    // The last end marker read, whether or not its offsets hold, and whether objects follow
    // it: the end of a file whose writer got its offsets wrong.
    std::uint64_t lastMarker = 0;
    bool objectsAfterIt = false;
    std::uint64_t resume = 8;  // markers before it have been looked at
    std::uint8_t chunk[kChunk];
    for (std::uint64_t from = 8;; from += kChunk - kOverlap) {
        if (from >= reader.Available()) break;
        const std::uint64_t left = reader.Available() - from;
        const std::size_t count = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
        if (!reader.Read(from, chunk, count)) break;
        const std::uint8_t* const stop = chunk + count;
        if (Search(chunk, stop, "endobj") != nullptr) {
            lastSign = from;
            objectEnded = true;
        }
        // Another file's header ends the search for this one's markers.
        const std::uint8_t* header = Search(chunk, stop, "%PDF-");
        const std::uint8_t* limit = header != nullptr ? header : stop;
        for (const std::uint8_t* found = Search(chunk, limit, "startxref"); found != nullptr;
             found = Search(found + 1, limit, "startxref")) {
            const std::uint64_t at = from + static_cast<std::uint64_t>(found - chunk);
            if (at < resume) continue;
            resume = at + 1;
            lastSign = at;
            std::uint64_t offset = 0;
            std::uint64_t markerEnd = 0;
            std::uint64_t prev = 0;
            std::uint64_t ignored = 0;
            const bool marker = MarkerAt(reader, at, offset, markerEnd);
            const bool holds = marker && SectionAt(reader, offset, at, prev) &&
                               (prev == 0 || SectionAt(reader, prev, at, ignored));
            if (reader.Stopped()) return WalkDoesNotHold();
            if (marker) {
                lastMarker = markerEnd;
                objectsAfterIt = UpdateAt(reader, markerEnd);
            }
            if (end == 0) {
                // Up to the first marker that holds, markers that point nowhere are passed
                // over (a linearized file's first one, those of files embedded in it).
                if (!holds) continue;
            } else if (!holds || prev != lastXref) {
                return WalkHolds(end);
            }
            end = markerEnd;
            lastXref = offset;
            resume = end;
            if (!UpdateAt(reader, end)) return WalkHolds(end);
        }
        if (header != nullptr || (from > lastSign && from - lastSign > kMaxGap)) break;
        if (count == left) {
            // The source ends inside the file, or inside an update to it: unless no object
            // follows the last marker, whose offsets its writer got wrong.
            if (end != 0) return WalkHolds(end);
            if (lastMarker != 0 && !objectsAfterIt) return LastMarker(lastMarker);
            return objectEnded ? reader.RanOut() : WalkDoesNotHold();
        }
    }
    if (reader.Stopped()) return WalkDoesNotHold();
    if (end != 0) return WalkHolds(end);
    return lastMarker != 0 ? LastMarker(lastMarker) : WalkDoesNotHold();
}

}  // namespace vantrelo
