// TIFF, either byte order: every image file directory (the chain from the header, and the
// sub-IFDs, EXIF, GPS and interoperability directories they point to), each entry's
// out-of-line values, and the strips, tiles and JPEG stream the directories locate. The
// file ends at the furthest byte any of them uses, wherever the writer put it.
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxEntries = 1024;  // a directory with more is not a real one
constexpr int kRemembered = 256;             // directories checked for a chain that loops
constexpr int kMaxDirectories = 65536;       // and a bound on a loop longer than that
constexpr int kMaxPending = 64;
constexpr std::uint32_t kChunk = 1024;  // strip offsets and counts read this many at a time

enum : std::uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kStripOffsets = 273,
    kStripByteCounts = 279,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIfds = 330,
    kJpegInterchange = 513,
    kJpegInterchangeLength = 514,
    kExifIfd = 34665,
    kGpsIfd = 34853,
    kInteroperabilityIfd = 40965,
};

// Bytes per value of each field type; 0 for a type classic TIFF does not define.
std::uint32_t TypeSize(std::uint32_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
        case 13:
            return 4;
        case 5:
        case 10:
        case 12:
            return 8;
        default:
            return 0;
    }
}

// An entry's values: count of them, type, and where the first one lies from the hit.
struct Values {
    std::uint32_t type = 0;
    std::uint32_t count = 0;
    std::uint64_t at = 0;
};

class TiffWalk {
  public:
    explicit TiffWalk(WalkReader& reader, bool bigEndian) : reader_(reader), big_(bigEndian) {}

    WalkResult Run(std::uint32_t firstIfd) {
        Push(firstIfd, true);
        bool first = true;
        while (pendingCount_ > 0) {
            Pending next = pending_[--pendingCount_];
            if (Visited(next.offset)) continue;
            if (walked_ == kMaxDirectories) break;
            if (walked_ < kRemembered) visited_[walked_] = next.offset;
            ++walked_;
            Outcome outcome = Directory(next.offset, next.main, first);
            // The first directory is all that proves the header: without it whole, no file.
            if (reader_.Stopped() ||
                (first && (outcome == Outcome::Missing || outcome == Outcome::Broken))) {
                return WalkDoesNotHold();
            }
            // A directory of the chain past the end of the source, or values of a whole one,
            // mean the file is cut short. A sub-IFD pointer that leads nowhere is only lost
            // detail, not a reason to take the rest of the source; a later directory that is
            // no directory ends its chain there.
            ranOut_ =
                ranOut_ || outcome == Outcome::RanOut || (outcome == Outcome::Missing && next.main);
            first = false;
        }
        return ranOut_ ? reader_.RanOut() : reader_.EndsAt(end_);
    }

  private:
    // Missing: the directory itself lies past the end; RanOut: it is whole, but values it
    // points to lie past the end.
    enum class Outcome { Holds, Missing, RanOut, Broken };
    struct Pending {
        std::uint32_t offset;
        bool main;
    };

    bool U16(std::uint64_t at, std::uint32_t& v) {
        return big_ ? reader_.U16Be(at, v) : reader_.U16Le(at, v);
    }
    bool U32(std::uint64_t at, std::uint32_t& v) {
        return big_ ? reader_.U32Be(at, v) : reader_.U32Le(at, v);
    }
    // Value index of a SHORT or LONG array.
    bool Element(const Values& values, std::uint32_t index, std::uint32_t& v) {
        if (values.type == 3) return U16(values.at + 2ull * index, v);
        return U32(values.at + 4ull * index, v);
    }

    void Push(std::uint32_t offset, bool main) {
        if (offset >= 8 && pendingCount_ < kMaxPending) pending_[pendingCount_++] = {offset, main};
    }
    bool Visited(std::uint32_t offset) const {
        for (int k = 0; k < walked_ && k < kRemembered; ++k) {
            if (visited_[k] == offset) return true;
        }
        return false;
    }
    void Use(std::uint64_t end) {
        if (end > end_) end_ = end;
    }

    // What a directory's entries tell: where its picture's data lies, whether it names the
    // picture's size, the furthest byte its values use, and the directories it points to.
    struct Fields {
        Values stripOffsets, stripCounts, tileOffsets, tileCounts;
        std::uint32_t jpegAt = 0, jpegLength = 0;
        bool width = false, length = false;
        std::uint64_t furthest = 0;
        std::uint32_t subs[kMaxPending] = {};
        int subCount = 0;

        bool Strips() const { return stripOffsets.count > 0 && stripCounts.count > 0; }
        bool Tiles() const { return tileOffsets.count > 0 && tileCounts.count > 0; }
        // A picture: its size and its data.
        bool Picture() const { return width && length && (Strips() || Tiles() || jpegLength > 0); }
    };

    // One directory: its entries must all have defined types and values inside 32-bit
    // offsets; the first one must name the picture's size and its data.
    Outcome Directory(std::uint32_t offset, bool main, bool first) {
        std::uint32_t count = 0;
        if (!U16(offset, count)) return Outcome::Missing;
        if (count == 0 || count > kMaxEntries) return Outcome::Broken;
        const std::uint64_t tableEnd = offset + 2ull + 12ull * count + 4;
        if (tableEnd > reader_.Available()) return Outcome::Missing;
        // Extents found before the directory proves whole; kept only if it does.
        Fields fields;
        fields.furthest = tableEnd;
        for (std::uint32_t k = 0; k < count; ++k) {
            const Outcome entry = Entry(offset + 2ull + 12ull * k, fields);
            if (entry != Outcome::Holds) return entry;
        }
        return Close(tableEnd, main, first, fields);
    }

    // A directory whose entries held: the first must be a picture; then its values and data
    // count, and the directories it leads to are to be walked.
    Outcome Close(std::uint64_t tableEnd, bool main, bool first, const Fields& fields) {
        // The first directory is the image itself: an EXIF block's TIFF header, whose first
        // directory describes no picture, is not a file of its own.
        if (first && !fields.Picture()) return Outcome::Broken;
        std::uint32_t next = 0;
        if (!U32(tableEnd - 4, next)) return Outcome::Missing;

        Use(fields.furthest);
        if (fields.jpegAt >= 8 && fields.jpegLength > 0) {
            Use(static_cast<std::uint64_t>(fields.jpegAt) + fields.jpegLength);
        }
        Outcome data = Outcome::Holds;
        if (fields.Strips()) data = Data(fields.stripOffsets, fields.stripCounts);
        if (data == Outcome::Holds && fields.Tiles())
            data = Data(fields.tileOffsets, fields.tileCounts);
        if (data != Outcome::Holds) return data;
        // The next directory of the chain this one belongs to, then its sub-directories, so
        // that the sub-directories are walked first.
        if (next != 0) Push(next, main);
        for (int i = 0; i < fields.subCount; ++i) Push(fields.subs[i], false);
        return Outcome::Holds;
    }

    // The entry at distance entry: a defined type, and values out of line inside 32-bit
    // offsets.
    Outcome Entry(std::uint64_t entry, Fields& fields) {
        std::uint32_t tag = 0, type = 0, n = 0, field = 0;
        if (!U16(entry, tag) || !U16(entry + 2, type) || !U32(entry + 4, n) ||
            !U32(entry + 8, field)) {
            return Outcome::Missing;
        }
        const std::uint32_t size = TypeSize(type);
        if (size == 0) return Outcome::Broken;
        const std::uint64_t bytes = static_cast<std::uint64_t>(n) * size;
        Values values{type, n, entry + 8};
        if (bytes > 4) {
            if (field < 8 || field + bytes > (1ull << 32)) return Outcome::Broken;
            values.at = field;
            if (field + bytes > fields.furthest) fields.furthest = field + bytes;
        }
        return Note(tag, values, field, fields);
    }

    // What an entry of tag tells of the picture.
    Outcome Note(std::uint32_t tag, const Values& values, std::uint32_t field, Fields& fields) {
        const bool integers = values.type == 3 || values.type == 4 || values.type == 13;
        switch (tag) {
            case kImageWidth:
                fields.width = true;
                break;
            case kImageLength:
                fields.length = true;
                break;
            case kStripOffsets:
                if (integers) fields.stripOffsets = values;
                break;
            case kStripByteCounts:
                if (integers) fields.stripCounts = values;
                break;
            case kTileOffsets:
                if (integers) fields.tileOffsets = values;
                break;
            case kTileByteCounts:
                if (integers) fields.tileCounts = values;
                break;
            case kJpegInterchange:
                fields.jpegAt = field;
                break;
            case kJpegInterchangeLength:
                fields.jpegLength = field;
                break;
            case kSubIfds:
            case kExifIfd:
            case kGpsIfd:
            case kInteroperabilityIfd:
                return SubDirectories(values, fields);
            default:
                break;
        }
        return Outcome::Holds;
    }

    // The directories an entry points to (LONG or IFD values).
    Outcome SubDirectories(const Values& values, Fields& fields) {
        if (values.type != 4 && values.type != 13) return Outcome::Holds;
        for (std::uint32_t i = 0; i < values.count && fields.subCount < kMaxPending; ++i) {
            if (!Element(values, i, fields.subs[fields.subCount])) return Outcome::RanOut;
            ++fields.subCount;
        }
        return Outcome::Holds;
    }

    // The furthest byte of the strips or tiles of one directory: offsets and byte counts
    // read in chunks, so that two arrays far apart cost two blocks per chunk, not per value.
    Outcome Data(const Values& offsets, const Values& counts) {
        const std::uint32_t n = offsets.count < counts.count ? offsets.count : counts.count;
        for (std::uint32_t base = 0; base < n; base += kChunk) {
            const std::uint32_t take = n - base < kChunk ? n - base : kChunk;
            if (DataChunk(offsets, counts, base, take) != Outcome::Holds) return Outcome::RanOut;
        }
        return Outcome::Holds;
    }

    Outcome DataChunk(const Values& offsets, const Values& counts, std::uint32_t base,
                      std::uint32_t take) {
        std::uint32_t at[kChunk];
        for (std::uint32_t i = 0; i < take; ++i) {
            if (!Element(offsets, base + i, at[i])) return Outcome::RanOut;
        }
        for (std::uint32_t i = 0; i < take; ++i) {
            std::uint32_t bytes = 0;
            if (!Element(counts, base + i, bytes)) return Outcome::RanOut;
            // A strip never written has offset or count 0.
            if (at[i] != 0 && bytes != 0) Use(static_cast<std::uint64_t>(at[i]) + bytes);
        }
        return Outcome::Holds;
    }

    WalkReader& reader_;
    bool big_;
    std::uint64_t end_ = 8;
    bool ranOut_ = false;
    Pending pending_[kMaxPending];
    int pendingCount_ = 0;
    std::uint32_t visited_[kRemembered];
    int walked_ = 0;
};

}  // namespace

WalkResult WalkTiff(WalkReader& reader) {
    std::uint8_t header[4];
    if (!reader.Read(0, header, sizeof header)) return WalkDoesNotHold();
    bool big = false;
    if (header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0) {
        big = false;
    } else if (header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42) {
        big = true;
    } else {
        return WalkDoesNotHold();
    }
    std::uint32_t first = 0;
    if (!(big ? reader.U32Be(4, first) : reader.U32Le(4, first))) return WalkDoesNotHold();
    if (first < 8) return WalkDoesNotHold();
    TiffWalk walk(reader, big);
    return walk.Run(first);
}

}  // namespace vantrelo
