// PNG: the signature, IHDR first (its fields in range and its CRC right), then chunk by chunk
// to IEND and its CRC. Only IHDR's CRC is checked: it is enough to refuse a stray signature,
// and the chunks after it are skipped by their lengths without being read.
//
// A walk that stops holding may find the rest of the file in a second piece (with zlib):
// every chunk's CRC is then checked, the chunks' order, and the image data must inflate to
// exactly the rows the header gives, each with a filter type of its own.
#include <algorithm>
#include <cstring>
#include <vector>

#include "probes/rejoin.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#ifdef VANTRELO_HAVE_ZLIB
#include <zlib.h>
#endif

namespace vantrelo {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool IsChunkType(const std::uint8_t* type) {
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t c = type[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}


// Bit depths each colour type allows, one bit per depth.
bool DepthFits(std::uint8_t colourType, std::uint8_t depth) {
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}


constexpr std::uint64_t kFirstChunk = 33;
constexpr std::uint64_t kEnded = ~std::uint64_t{0};

// The header's fields a rejoin checks the image data against.
struct ImageHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 0;
    std::uint8_t colourType = 0;
    bool interlaced = false;
};

#ifdef VANTRELO_HAVE_ZLIB

constexpr std::size_t kBlock = 4096;

bool Is(const std::uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Where the chunks stand in their order: IHDR first (already read), PLTE before the image
// data, the IDAT chunks one after the other, IEND last.
struct ChunkOrder {
    bool sawPalette = false;
    bool sawData = false;
    bool dataEnded = false;
    // The chunk type may come next. Unknown ancillary chunks may stand anywhere; an unknown
    // critical one (upper-case first letter) is no chunk a writer puts.
    bool Allows(const std::uint8_t* type) const {
        if (!IsChunkType(type) || Is(type, "IHDR")) return false;
        if (Is(type, "IDAT")) return !dataEnded;
        if (Is(type, "PLTE")) return !sawPalette && !sawData;
        if (Is(type, "IEND")) return sawData;
        return (type[0] & 0x20) != 0;
    }
    void Take(const std::uint8_t* type) {
        if (Is(type, "PLTE")) sawPalette = true;
        if (Is(type, "IDAT")) {
            sawData = true;
        } else if (sawData) {
            dataEnded = true;
        }
    }
};

std::uint32_t Channels(std::uint8_t colourType) {
    switch (colourType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

// Checks the inflated image data as it comes: every row begins with a filter type 0 to 4,
// and there are exactly the rows of the header's passes.
class RowCheck {
  public:
    explicit RowCheck(const ImageHeader& image) : image_(image) { NextPass(); }

    // False once the bytes cannot be the image's rows.
    bool Take(const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count;) {
            if (done_) return false;
            if (left_ == 0) {
                if (bytes[i] > 4) return false;
                left_ = rowBytes_;
                ++i;
                if (--rows_ == 0 && rowBytes_ == 0) NextPass();
                continue;
            }
            const std::uint64_t take = std::min<std::uint64_t>(left_, count - i);
            left_ -= take;
            i += static_cast<std::size_t>(take);
            if (left_ == 0 && rows_ == 0) NextPass();
        }
        return true;
    }
    bool Complete() const { return done_; }

  private:
    void NextPass() {
        static constexpr std::uint32_t kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0},
                                                       {0, 2}, {1, 0}, {0, 1}};
        static constexpr std::uint32_t kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4},
                                                      {2, 4}, {2, 2}, {1, 2}};
        const std::uint64_t bits = std::uint64_t{image_.depth} * Channels(image_.colourType);
        for (;;) {
            if (pass_ == (image_.interlaced ? 7 : 1)) {
                done_ = true;
                return;
            }
            std::uint64_t columns = image_.width;
            std::uint64_t lines = image_.height;
            if (image_.interlaced) {
                const auto* start = kStart[pass_];
                const auto* step = kStep[pass_];
                columns = image_.width > start[0] ? (image_.width - start[0] + step[0] - 1) / step[0] : 0;
                lines = image_.height > start[1] ? (image_.height - start[1] + step[1] - 1) / step[1] : 0;
            }
            ++pass_;
            if (columns == 0 || lines == 0) continue;
            rowBytes_ = (columns * bits + 7) / 8;
            rows_ = lines;
            left_ = 0;
            return;
        }
    }

    ImageHeader image_;
    int pass_ = 0;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t rows_ = 0;
    std::uint64_t left_ = 0;  // bytes of the current row still to come
    bool done_ = false;
};

// The image data's chunks, in order: where each one's data lies and how long it is.
struct DataChunk {
    std::uint64_t data;
    std::uint32_t length;
};

// Inflates the image data of chunks. Gives true when it is exactly the header's rows, in one
// zlib stream that ends with the last chunk's data; otherwise false, with wrongBy the last
// byte of the input slice it was found wrong in, or kEnded when the bytes given hold but
// are not all of the image.
bool InflatesToTheImage(WalkReader& reader, const ImageHeader& image,
                        const std::vector<DataChunk>& chunks, std::uint64_t& wrongBy) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    RowCheck rows(image);
    std::uint8_t in[512];
    std::vector<std::uint8_t> out(65536);
    bool ended = false;
    bool right = true;
    bool faulted = false;
    for (std::size_t c = 0; c < chunks.size() && right; ++c) {
        for (std::uint32_t done = 0; done < chunks[c].length && right;) {
            const auto take = static_cast<uInt>(std::min<std::uint32_t>(sizeof in, chunks[c].length - done));
            wrongBy = chunks[c].data + done + take - 1;
            if (ended || !reader.Read(chunks[c].data + done, in, take)) {
                right = false;
                break;
            }
            done += take;
            stream.next_in = in;
            stream.avail_in = take;
            // On while the input lasts, or while inflate fills all the room it is given.
            do {
                stream.next_out = out.data();
                stream.avail_out = static_cast<uInt>(out.size());
                const int status = inflate(&stream, Z_NO_FLUSH);
                const bool wantsInput = status == Z_BUF_ERROR && stream.avail_in == 0;
                right = (status == Z_OK || status == Z_STREAM_END || wantsInput) &&
                        rows.Take(out.data(), out.size() - stream.avail_out);
                ended = status == Z_STREAM_END;
            } while (right && !ended && (stream.avail_in > 0 || stream.avail_out == 0));
            if (ended && (stream.avail_in > 0 || done < chunks[c].length || c + 1 < chunks.size())) {
                right = false;
            }
            faulted = !right;
        }
    }
    inflateEnd(&stream);
    if (!faulted) wrongBy = kEnded;
    return right && ended && rows.Complete();
}

// Reads the chunk at distance at: its length and type. False when it is no chunk that may
// come next, or does not fit in what can be read.
bool ChunkHeader(WalkReader& reader, std::uint64_t at, const ChunkOrder& order,
                 std::uint32_t& length, std::uint8_t* type, const std::uint8_t* known = nullptr) {
    std::uint8_t header[8];
    if (known != nullptr) {
        std::memcpy(header, known, sizeof header);
    } else if (!reader.Read(at, header, sizeof header)) {
        return false;
    }
    length = LoadBe32(header);
    std::memcpy(type, header + 4, 4);
    if (length > kMaxChunkLength || !order.Allows(type)) return false;
    if (Is(type, "IEND") && length != 0) return false;
    return at + 12u + length <= reader.Available();
}

// Whether the chunk at distance at, whose header has been read, has its CRC right.
bool CrcHolds(WalkReader& reader, std::uint64_t at, std::uint32_t length, const std::uint8_t* type) {
    std::uint8_t block[kBlock];
    auto crc = static_cast<std::uint32_t>(crc32(0, type, 4));
    for (std::uint64_t done = 0; done < length;) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, length - done));
        if (!reader.Read(at + 8 + done, block, take)) return false;
        crc = static_cast<std::uint32_t>(crc32(crc, block, static_cast<uInt>(take)));
        done += take;
    }
    std::uint32_t stated = 0;
    return reader.U32Be(at + 8 + length, stated) && stated == crc;
}

// The chunks from at to IEND, every one's CRC checked, in order; then the image data,
// the chunks before at's and those after, must inflate to the image. Before each chunk's
// CRC (which costs its bytes), the chunk after it must be one that may come next. firstCrc,
// when given, is whether the first chunk's CRC holds, found already; firstHeader, the first
// chunk's header, read already.
bool ChunksHoldToTheEnd(WalkReader& reader, std::uint64_t at, ChunkOrder order,
                        const ImageHeader& image, std::vector<DataChunk>& data, std::uint32_t& crcs,
                        const bool* firstCrc = nullptr, const std::uint8_t* firstHeader = nullptr) {
    std::uint32_t length = 0;
    std::uint8_t type[4];
    if (!ChunkHeader(reader, at, order, length, type, firstHeader)) return false;
    for (;;) {
        order.Take(type);
        const std::uint64_t next = at + 12u + length;
        const bool last = Is(type, "IEND");
        std::uint32_t nextLength = 0;
        std::uint8_t nextType[4];
        if (!last && !ChunkHeader(reader, next, order, nextLength, nextType)) return false;
        ++crcs;
        if (firstCrc != nullptr ? !*firstCrc : !CrcHolds(reader, at, length, type)) return false;
        firstCrc = nullptr;
        if (Is(type, "IDAT")) data.push_back({at + 8, length});
        if (last) break;
        at = next;
        length = nextLength;
        std::memcpy(type, nextType, 4);
    }
    std::uint64_t wrongBy = 0;
    return InflatesToTheImage(reader, image, data, wrongBy);
}

class PngJoinProof final : public JoinProof {
  public:
    // end: where the chunk ends by its header in the first piece; type: its type there.
    // header: the chunk's 8-byte header as read (headed), or bytes that are none.
    PngJoinProof(std::uint64_t chunk, const ChunkOrder& order, const ImageHeader& image,
                 const std::vector<DataChunk>& before, std::uint64_t end,
                 const std::uint8_t* header, bool headed)
        : chunk_(chunk),
          order_(order),
          after_(order),
          image_(image),
          before_(before),
          end_(end),
          headed_(headed) {
        after_.Take(header + 4);
        last_ = Is(header + 4, "IEND");
        std::memcpy(header_, header, sizeof header_);
        std::memcpy(type_, header + 4, sizeof type_);
    }
    std::unique_ptr<JoinProof> Clone() const override {
        return std::make_unique<PngJoinProof>(*this);
    }
    std::uint64_t SharedAt() const override { return last_ ? 0 : end_; }
    // The chunk after it is one that may come next.
    bool Plausible(WalkReader& reader) override {
        std::uint32_t length = 0;
        std::uint8_t type[4];
        return last_ || ChunkHeader(reader, end_, after_, length, type);
    }
    bool Holds(WalkReader& reader) override {
        data_ = before_;
        std::uint32_t crcs = 0;
        const bool* firstCrc = nullptr;
        bool found = false;
        for (std::size_t k = 0; k < crcCuts_.size(); ++k) {
            if (crcCuts_[k] != reader.JoinAt()) continue;
            found = crcHolds_[k] != 0;
            firstCrc = &found;
        }
        // A cut past the chunk's header leaves the header in the first piece, as it was read.
        const std::uint8_t* header = reader.JoinAt() >= chunk_ + 8 && headed_ ? header_ : nullptr;
        const bool holds =
            ChunksHoldToTheEnd(reader, chunk_, order_, image_, data_, crcs, firstCrc, header);
        checked += crcs > 0 ? 1 : 0;
        return holds;
    }

    // The chunk's CRC for every cut of the gap inside its data, from one read of each piece:
    // the first piece's bytes up to each cut (read once a look), the second's from each cut
    // at the gap on, and the CRCs joined (zlib's crc32_combine), in place of the whole chunk
    // read again for each cut. A chunk of megabytes has 128 cuts a gap.
    void SharedGap(WalkReader& reader, const std::uint64_t* cuts, std::size_t count,
                   std::uint64_t gap) override {
        crcCuts_.clear();
        crcHolds_.clear();
        const std::uint64_t dataStart = chunk_ + 8;
        std::size_t first = 0;
        while (first < count && cuts[first] <= dataStart) ++first;
        if (first == count || end_ < dataStart + 4 || cuts[count - 1] >= end_ - 4) return;
        if (!FirstPieceCrcs(reader, cuts + first, count - first, gap)) return;
        reader.Unjoin();
        // The second piece from each cut to the chunk's end: its segments between the cuts
        // in one pass forward, then joined from the end.
        const std::uint64_t dataEnd = end_ - 4;
        const std::size_t n = count - first;
        std::uint32_t stated = 0;
        if (!reader.U32Be(dataEnd + gap, stated)) {
            // A CRC past the source's end holds for no cut.
            if (reader.Stopped()) return;
            crcCuts_.assign(cuts + first, cuts + count);
            crcHolds_.assign(n, 0);
            return;
        }
        std::vector<std::uint32_t> after(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint64_t segmentEnd = k + 1 < n ? cuts[first + k + 1] : dataEnd;
            if (!Crc(reader, cuts[first + k] + gap, segmentEnd + gap, after[k])) return;
        }
        std::uint32_t crc = 0;
        std::uint64_t segmentEnd = dataEnd;
        for (std::size_t k = n; k-- > 0;) {
            crc = static_cast<std::uint32_t>(
                crc32_combine(after[k], crc, static_cast<z_off_t>(dataEnd - segmentEnd)));
            after[k] = crc;
            segmentEnd = cuts[first + k];
        }
        for (std::size_t k = 0; k < after.size(); ++k) {
            const std::uint64_t cut = cuts[first + k];
            crcCuts_.push_back(cut);
            crcHolds_.push_back(
                static_cast<std::uint32_t>(crc32_combine(
                    firstCrcs_[k], after[k], static_cast<z_off_t>(dataEnd - cut))) == stated);
        }
    }

  private:
    // The CRC of bytes [from, to) from the hit, read as the reader reads them.
    static bool Crc(WalkReader& reader, std::uint64_t from, std::uint64_t to, std::uint32_t& crc) {
        std::uint8_t block[kBlock];
        crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
        while (from < to) {
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, to - from));
            if (!reader.Read(from, block, take)) return false;
            crc = static_cast<std::uint32_t>(crc32(crc, block, static_cast<uInt>(take)));
            from += take;
        }
        return true;
    }

    // The chunk's type and its first piece's data up to each cut (ascending), CRC'd: kept
    // for the cuts of the last gap that asked, since every gap asks the same of them. Read
    // joined at the last cut, so that the first piece's bytes kept at hand serve.
    bool FirstPieceCrcs(WalkReader& reader, const std::uint64_t* cuts, std::size_t count,
                        std::uint64_t gap) {
        if (firstCuts_.size() == count && std::equal(cuts, cuts + count, firstCuts_.begin())) {
            return true;
        }
        firstCuts_.assign(cuts, cuts + count);
        firstCrcs_.assign(count, 0);
        reader.Join(cuts[count - 1], cuts[count - 1] + gap);
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, type_, 4));
        std::uint64_t at = chunk_ + 8;
        for (std::size_t k = 0; k < count; ++k) {
            std::uint32_t segment = 0;
            if (!Crc(reader, at, cuts[k], segment)) {
                firstCuts_.clear();
                return false;
            }
            crc = static_cast<std::uint32_t>(
                crc32_combine(crc, segment, static_cast<z_off_t>(cuts[k] - at)));
            firstCrcs_[k] = crc;
            at = cuts[k];
        }
        return true;
    }

    // Copies of the walk's own, for a look that goes on after the walk has returned.
    std::uint64_t chunk_;
    ChunkOrder order_;
    ChunkOrder after_;
    ImageHeader image_;
    std::vector<DataChunk> before_;
    std::uint64_t end_;
    bool last_ = false;
    std::vector<DataChunk> data_;
    std::uint8_t type_[4] = {};
    std::uint8_t header_[8] = {};
    bool headed_ = false;
    // The cuts the last quick test held for, and whether the chunk's CRC holds at each.
    std::vector<std::uint64_t> crcCuts_;
    std::vector<std::uint8_t> crcHolds_;
    std::vector<std::uint64_t> firstCuts_;
    std::vector<std::uint32_t> firstCrcs_;
};

// Looks for the second piece of a file whose walk stopped holding at the chunk at distance
// stoppedAt. The chunks before it are checked from the first: the first whose CRC is wrong
// (or the one at stoppedAt) holds the cut, which lies before the first byte found wrong
// in it. Gives the join found, none when no second piece proves itself.
JoinFound LookForSecondPiece(WalkReader& reader, const ImageHeader& image, std::uint64_t stoppedAt) {
    ChunkOrder order;
    std::vector<DataChunk> data;
    std::uint64_t at = kFirstChunk;
    std::uint32_t length = 0;
    std::uint8_t type[4];
    bool whole = false;  // the chunk at `at` reads as a chunk, to its CRC
    while (at < stoppedAt) {
        whole = ChunkHeader(reader, at, order, length, type) && !Is(type, "IEND") &&
                CrcHolds(reader, at, length, type);
        if (!whole) break;
        order.Take(type);
        if (Is(type, "IDAT")) data.push_back({at + 8, length});
        at += 12u + length;
    }
    if (reader.Stopped()) return {};
    // The cut is at or after the chunk's start, and at or before the last byte of it that
    // can be read; inside image data, before where the data is first found wrong.
    std::uint64_t latest = reader.SourceAvailable() - 1;
    std::uint8_t header[8];
    if (reader.Read(at, header, sizeof header)) {
        const std::uint32_t stated = LoadBe32(header);
        const bool plausible = stated <= kMaxChunkLength && order.Allows(header + 4);
        // A chunk that does not fit in the source has its length from another file's bytes.
        if (!plausible || at + 12u + stated > reader.SourceAvailable()) {
            latest = at + 7;
        } else {
            latest = at + 11u + stated;
        }
        if (plausible && Is(header + 4, "IDAT")) {
            std::vector<DataChunk> through = data;
            const auto readable = std::min<std::uint64_t>(stated, reader.SourceAvailable() - at - 8);
            through.push_back({at + 8, static_cast<std::uint32_t>(readable)});
            std::uint64_t wrongBy = 0;
            if (!InflatesToTheImage(reader, image, through, wrongBy) && wrongBy != kEnded &&
                wrongBy >= at + 8) {
                latest = std::min(latest, wrongBy);
            }
        }
    }
    if (reader.Stopped()) return {};
    // Cuts past the chunk's header share where the chunk after it begins.
    const bool headed = reader.Read(at, header, sizeof header);
    const std::uint64_t end = headed ? at + 12u + LoadBe32(header) : 0;
    PngJoinProof proof(at, order, image, data, end, header, headed);
    return FindJoin(reader, at, at, latest, headed ? at + 8 : ~std::uint64_t{0}, proof);
}

#endif  // VANTRELO_HAVE_ZLIB


// The chunks from the first after IHDR to IEND, skipped by their lengths. stoppedAt: where
// the walk stopped holding (the chunk it could not take), kEnded after IEND.
WalkResult FollowChunks(WalkReader& reader, std::uint64_t& stoppedAt) {
    std::uint64_t at = kFirstChunk;
    stoppedAt = kEnded;
    for (;;) {
        std::uint8_t chunk[8];
        stoppedAt = at;
        if (!reader.Read(at, chunk, sizeof chunk)) return reader.RanOut();
        const std::uint32_t length = LoadBe32(chunk);
        if (length > kMaxChunkLength || !IsChunkType(chunk + 4)) return WalkDoesNotHold();
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            std::uint8_t crc[4];
            if (length != 0) return WalkDoesNotHold();
            if (!reader.Read(at + 8, crc, sizeof crc)) return reader.RanOut();
            // IEND has no data, so its CRC is always the same.
            if (LoadBe32(crc) != 0xAE426082u) return WalkDoesNotHold();
            stoppedAt = kEnded;
            return reader.EndsAt(at + 12);
        }
        if (std::memcmp(chunk + 4, "IHDR", 4) == 0) return WalkDoesNotHold();
        at += 12u + length;
    }
}

}  // namespace

WalkResult WalkPng(WalkReader& reader) {
    // Signature, then IHDR: length, type, 13 bytes of fields, CRC.
    std::uint8_t head[kFirstChunk];
    if (!reader.Read(0, head, sizeof head)) return WalkDoesNotHold();  // nothing to check
    if (std::memcmp(head, kSignature, sizeof kSignature) != 0) return WalkDoesNotHold();
    const std::uint8_t* ihdr = head + 8;
    if (LoadBe32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return WalkDoesNotHold();
    ImageHeader image;
    image.width = LoadBe32(ihdr + 8);
    image.height = LoadBe32(ihdr + 12);
    image.depth = ihdr[16];
    image.colourType = ihdr[17];
    image.interlaced = ihdr[20] == 1;
    if (image.width == 0 || image.height == 0 || image.width > kMaxChunkLength ||
        image.height > kMaxChunkLength || !DepthFits(image.colourType, image.depth) ||
        ihdr[18] != 0 || ihdr[19] != 0 || ihdr[20] > 1) {
        return WalkDoesNotHold();
    }
    if (Crc32(ihdr + 4, 17) != LoadBe32(ihdr + 21)) return WalkDoesNotHold();

    std::uint64_t stoppedAt = 0;
    const WalkResult walked = FollowChunks(reader, stoppedAt);
    if (stoppedAt == kEnded || !reader.MayRejoin() || reader.Stopped()) return walked;
#ifdef VANTRELO_HAVE_ZLIB
    // Where the walk stopped holding, the rest of the file may lie in a second piece.
    const JoinFound join = LookForSecondPiece(reader, image, stoppedAt);
    const WalkResult unjoined = Told(walked, join);
    if (join.held == 0 || reader.Stopped()) return unjoined;
    reader.Join(join.joinAt, join.resumeAt);
    const WalkResult joined = FollowChunks(reader, stoppedAt);
    if (stoppedAt != kEnded) {  // not so: the proof followed the chunks to IEND
        reader.Unjoin();
        return unjoined;
    }
    return Told(joined, join);
#else
    return walked;
#endif
}

}  // namespace vantrelo
