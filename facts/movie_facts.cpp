// Movies: ISO media's movie header (its length and date) and first picture track's size;
// Matroska's segment information (length, date, title) and first video track's size.
#include <cstring>

#include "facts/format_facts.h"

namespace vantrelo {
namespace {

// Seconds from 1904-01-01, ISO media's epoch, to 1970-01-01.
constexpr std::uint64_t kFrom1904 = 2082844800;

// A length of zero, a negative one, NaN, or one of 366 days or more is ignored, which leaves the
// earlier value in place.
void SetDuration(FileFacts& facts, double seconds) {
    if (seconds > 0 && seconds < 366.0 * 86400) facts.durationSeconds = seconds;
}

// Packs four letters the way U32Be reads them, so "moov" is 0x6D6F6F76. The array of 5 admits just
// four-character literals, and the inner casts prevent sign extension.
constexpr std::uint32_t Type(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

// The first box of type wanted among those at [from, end); its data and end.
bool FindBox(FactReader& file, std::uint64_t from, std::uint64_t end, std::uint32_t wanted,
             std::uint64_t& data, std::uint64_t& boxEnd) {
    // The count limits the reads that a long run of tiny boxes could cause.
    for (int boxes = 0; from + 8 <= end && boxes < 1024; ++boxes) {
        std::uint32_t size32 = 0;
        std::uint32_t type = 0;
        if (!file.U32Be(from, size32) || !file.U32Be(from + 4, type)) return false;
        std::uint64_t size = size32;
        std::uint64_t header = 8;
        // Size 1 means that a 64-bit size follows the type, which makes the header 16 bytes. Size
        // 0 means that the box runs to the end of the enclosing range.
        if (size32 == 1) {
            if (!file.U64Be(from + 8, size)) return false;
            header = 16;
        } else if (size32 == 0) {
            size = end - from;
        }
        // A box smaller than its own header could keep the walk from moving forward, and one
        // larger than the space left would reach outside its parent.
        if (size < header || size > end - from) return false;
        if (type == wanted) {
            data = from + header;
            boxEnd = from + size;
            return true;
        }
        from += size;
    }
    return false;
}

}  // namespace

// Finds the movie box among the top-level boxes, takes length and date from its header, then looks
// through its tracks for a picture size. FindBox steps over boxes by their sizes, so a movie box
// that comes after the media data is reached without reading that data. Facts set before a later
// step fails are kept.
void IsoMediaFacts(FactReader& file, FileFacts& facts) {
    std::uint64_t movie = 0;
    std::uint64_t movieEnd = 0;
    std::uint64_t header = 0;
    std::uint64_t headerEnd = 0;
    if (!FindBox(file, 0, file.Size(), Type("moov"), movie, movieEnd) ||
        !FindBox(file, movie, movieEnd, Type("mvhd"), header, headerEnd)) {
        return;
    }
    std::uint32_t version = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    std::uint32_t scale = 0;
    std::uint64_t duration = 0;
    if (!file.U8(header, version)) return;
    // Both layouts begin with four bytes of version and flags. Version 1 widens the two times and
    // the duration to 64 bits, which moves the scale from offset 12 to 20.
    if (version == 1) {
        if (!file.U64Be(header + 4, created) || !file.U64Be(header + 12, modified) ||
            !file.U32Be(header + 20, scale) || !file.U64Be(header + 24, duration)) {
            return;
        }
    } else {
        std::uint32_t c = 0;
        std::uint32_t m = 0;
        std::uint32_t d = 0;
        if (!file.U32Be(header + 4, c) || !file.U32Be(header + 8, m) ||
            !file.U32Be(header + 12, scale) || !file.U32Be(header + 16, d)) {
            return;
        }
        created = c;
        modified = m;
        // All ones means an unknown duration; as 0 it is turned away by SetDuration.
        duration = d == 0xFFFFFFFF ? 0 : d;
    }
    // The scale is units per second: 90000 units at a scale of 600 are 150 seconds.
    if (scale > 0) SetDuration(facts, static_cast<double>(duration) / scale);
    // The modification time is preferred, with the creation time used when it is zero. The
    // comparison below also keeps the unsigned subtraction from wrapping for times before 1970.
    const std::uint64_t when = modified != 0 ? modified : created;
    if (when > kFrom1904) {
        facts.date = DateFromUnixSeconds(static_cast<std::int64_t>(when - kFrom1904));
        if (facts.date.Known()) facts.dateFrom = "ISO media movie header";
    }
    // The first track whose header gives a picture size (sound tracks give none): its
    // width and height are the header's last eight bytes, 16.16 fixed point.
    std::uint64_t at = movie;
    // Restarting the search at the end of the last track yields the next one, up to 64 tracks.
    for (int tracks = 0; tracks < 64; ++tracks) {
        std::uint64_t track = 0;
        std::uint64_t trackEnd = 0;
        std::uint64_t tkhd = 0;
        std::uint64_t tkhdEnd = 0;
        if (!FindBox(file, at, movieEnd, Type("trak"), track, trackEnd)) return;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // The header must hold at least eight bytes of data before its tail is read. The upper 16
        // bits are the whole pixels: 0x07800000 is 1920.
        if (FindBox(file, track, trackEnd, Type("tkhd"), tkhd, tkhdEnd) && tkhdEnd >= tkhd + 8 &&
            file.U32Be(tkhdEnd - 8, width) && file.U32Be(tkhdEnd - 4, height) && width >> 16 != 0 &&
            height >> 16 != 0) {
            facts.width = width >> 16;
            facts.height = height >> 16;
            return;
        }
        at = trackEnd;
    }
}

namespace {

// One element's header after parsing. The ID keeps its length marker bits, data is the file offset
// of the content, and unknown is set when the size field is all ones, in which case size must not
// be used to find the end.
struct Element {
    std::uint32_t id = 0;
    std::uint64_t data = 0;
    std::uint64_t size = 0;
    bool unknown = false;
};

// The EBML element at at: an ID of one to four bytes, a size of one to eight.
bool ReadElement(FactReader& file, std::uint64_t at, Element& element) {
    std::uint32_t first = 0;
    // A first byte below 0x10 would announce an ID longer than four bytes.
    if (!file.U8(at, first) || first < 0x10) return false;
    const unsigned idLength = first >= 0x80 ? 1 : first >= 0x40 ? 2 : first >= 0x20 ? 3 : 4;
    element.id = 0;
    for (unsigned k = 0; k < idLength; ++k) {
        std::uint32_t b = 0;
        if (!file.U8(at + k, b)) return false;
        element.id = element.id << 8 | b;
    }
    std::uint32_t sizeFirst = 0;
    // A zero byte has no length marker within eight bits. Refusing it also guarantees that the
    // loop below finds a set bit and ends.
    if (!file.U8(at + idLength, sizeFirst) || sizeFirst == 0) return false;
    unsigned sizeLength = 1;
    while ((sizeFirst & (0x80u >> (sizeLength - 1))) == 0) ++sizeLength;
    // Removes the marker bit, unlike for the ID. The bytes 40 02 have length 2, leave 0 from the
    // first byte and give size 2.
    std::uint64_t size = sizeFirst & (0xFFu >> sizeLength);
    // The size is unknown when its value bits are all ones, so the later bytes must be FF as well;
    // a single FF already qualifies.
    bool ones = size == (0xFFu >> sizeLength);
    for (unsigned k = 1; k < sizeLength; ++k) {
        std::uint32_t b = 0;
        if (!file.U8(at + idLength + k, b)) return false;
        size = size << 8 | b;
        ones = ones && b == 0xFF;
    }
    element.data = at + idLength + sizeLength;
    element.size = size;
    element.unknown = ones;
    return true;
}

bool Unsigned(FactReader& file, const Element& e, std::uint64_t& value) {
    // Big-endian with up to eight bytes. An empty element counts as a failure and leaves value
    // alone.
    if (e.size == 0 || e.size > 8) return false;
    value = 0;
    for (std::uint64_t k = 0; k < e.size; ++k) {
        std::uint32_t b = 0;
        if (!file.U8(e.data + k, b)) return false;
        value = value << 8 | b;
    }
    return true;
}

bool Float(FactReader& file, const Element& e, double& value) {
    std::uint64_t bits = 0;
    if (!Unsigned(file, e, bits)) return false;
    // The stored bits are an IEEE number, so they are copied and not converted. Sizes other than 4
    // and 8 are refused.
    if (e.size == 4) {
        float single = 0;
        const auto b32 = static_cast<std::uint32_t>(bits);
        std::memcpy(&single, &b32, 4);
        value = single;
        return true;
    }
    if (e.size != 8) return false;
    std::memcpy(&value, &bits, 8);
    return true;
}

// Seconds from 1970 to 2001-01-01, Matroska's epoch.
constexpr std::int64_t kFrom2001 = 978307200;

// How many elements a look at a file's start reads at most: real files need a few dozen.
constexpr int kMostElements = 4096;

// Reads the length, date and title. The budget is shared with TrackSizes through the reference, so
// elements read here leave fewer for the tracks.
void SegmentInformation(FactReader& file, const Element& info, int& budget, FileFacts& facts) {
    std::uint64_t scale = 1000000;  // nanoseconds per timestamp step, unless it says
    double duration = -1;
    const std::uint64_t end = info.data + info.size;
    for (std::uint64_t at = info.data; at < end && --budget > 0;) {
        Element e;
        if (!ReadElement(file, at, e) || e.unknown || e.size > end - e.data) return;
        std::uint64_t number = 0;
        if (e.id == 0x2AD7B1 && Unsigned(file, e, number) && number > 0) scale = number;
        if (e.id == 0x4489) Float(file, e, duration);
        if (e.id == 0x4461 && e.size == 8 && Unsigned(file, e, number)) {
            // The stored value is a signed count of nanoseconds, so dates before 2001 are negative
            // until the epoch is added.
            const auto since = static_cast<std::int64_t>(number) / 1000000000;
            facts.date = DateFromUnixSeconds(since + kFrom2001);
            if (facts.date.Known()) facts.dateFrom = "Matroska DateUTC";
        }
        if (e.id == 0x7BA9 && e.size > 0) {
            // A title longer than the buffer is read up to the buffer's size, so the size stored
            // in the file does not decide how much is read.
            std::uint8_t title[kMostOwnNameBytes];
            const auto count =
                static_cast<std::size_t>(e.size < sizeof title ? e.size : sizeof title);
            if (file.Read(e.data, title, count)) facts.ownName = TextFromUtf8(title, count);
        }
        at = e.data + e.size;
    }
    // Worked out after the loop because the scale may follow the duration. With the default scale,
    // 90000 steps * 1000000 / 1e9 are 90 seconds.
    if (duration > 0) SetDuration(facts, duration * static_cast<double>(scale) / 1e9);
}

// The first video track's pixel size.
void TrackSizes(FactReader& file, const Element& tracks, int& budget, FileFacts& facts) {
    // Three nested walks: over the track entries (0xAE), the fields of an entry, and the contents
    // of its video settings (0xE0). For other IDs the inner loop's condition is false at once, so
    // the element is stepped over. All three draw on the same budget.
    const std::uint64_t end = tracks.data + tracks.size;
    for (std::uint64_t at = tracks.data; at < end && --budget > 0;) {
        Element entry;
        if (!ReadElement(file, at, entry) || entry.unknown || entry.size > end - entry.data) return;
        const std::uint64_t entryEnd = entry.data + entry.size;
        for (std::uint64_t field = entry.data;
             entry.id == 0xAE && field < entryEnd && --budget > 0;) {
            Element video;
            if (!ReadElement(file, field, video) || video.unknown) return;
            const std::uint64_t videoEnd = video.data + video.size;
            std::uint64_t width = 0;
            std::uint64_t height = 0;
            for (std::uint64_t v = video.data; video.id == 0xE0 && v < videoEnd && --budget > 0;) {
                Element e;
                if (!ReadElement(file, v, e) || e.unknown) return;
                if (e.id == 0xB0) Unsigned(file, e, width);
                if (e.id == 0xBA) Unsigned(file, e, height);
                v = e.data + e.size;
            }
            // Both sizes must be present, and they must fit in 32 bits before they are narrowed,
            // since the file may store up to eight bytes. Otherwise the search goes on with the
            // next field.
            if (width > 0 && height > 0 && width <= 0xFFFFFFFF && height <= 0xFFFFFFFF) {
                facts.width = static_cast<std::uint32_t>(width);
                facts.height = static_cast<std::uint32_t>(height);
                return;
            }
            field = videoEnd;
        }
        at = entryEnd;
    }
}

}  // namespace

void MatroskaFacts(FactReader& file, FileFacts& facts) {
    Element header;
    Element segment;
    // The EBML header's contents are skipped; the segment has to follow directly after it.
    if (!ReadElement(file, 0, header) || header.unknown ||
        !ReadElement(file, header.data + header.size, segment) || segment.id != 0x18538067) {
        return;
    }
    // The segment's first elements, up to its first cluster: the information and tracks
    // lie there.
    const std::uint64_t end = segment.unknown ? file.Size() : segment.data + segment.size;
    // The budget covers the elements inside the information and the tracks, while the loop's limit
    // of 256 covers those directly in the segment.
    int budget = kMostElements;
    bool information = false;
    bool tracks = false;
    std::uint64_t at = segment.data;
    // Ends as soon as both parts have been handled, even when they held no usable facts.
    for (int elements = 0; at < end && elements < 256 && !(information && tracks); ++elements) {
        Element e;
        // An element of unknown size cannot be stepped over, and 0x1F43B675 is the cluster that
        // ends the search. Facts found up to here remain.
        if (!ReadElement(file, at, e) || e.unknown || e.id == 0x1F43B675) return;
        // A second information element is skipped, so it cannot replace what the first one gave.
        if (e.id == 0x1549A966 && !information) {
            SegmentInformation(file, e, budget, facts);
            information = true;
        }
        if (e.id == 0x1654AE6B && !tracks) {
            TrackSizes(file, e, budget, facts);
            tracks = true;
        }
        at = e.data + e.size;
    }
}

}  // namespace vantrelo
