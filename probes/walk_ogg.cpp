// Ogg: the pages of one physical stream, from its first beginning-of-stream page until every
// logical stream begun there has ended. Each page's CRC is checked, so a stray capture
// pattern or a damaged page gives no file. A chained file is several such streams one after
// the other: where a new beginning-of-stream page starts right after all streams have
// ended, the file goes on with the next link, and a link that does not hold ends the file
// where the last whole link ended.
#include <array>
#include <cstring>

#include "probes/rejoin.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::size_t kMaxLogicalStreams = 64;
constexpr std::uint8_t kContinued = 0x01;
constexpr std::uint8_t kBeginning = 0x02;
constexpr std::uint8_t kEnding = 0x04;

// The Ogg CRC: polynomial 04C11DB7, most significant bit first, no reflection, start 0.
// Eight tables let the walk take eight bytes a step: every page's bytes are checked.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
        tables[0][i] = r;
    }
    for (std::size_t t = 1; t < 8; ++t) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[t - 1][i];
            tables[t][i] = (previous << 8) ^ tables[0][previous >> 24];
        }
    }
    return tables;
}
constexpr CrcTables kCrc = MakeCrcTables();


std::uint32_t CrcUpdate(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint32_t high = crc ^ LoadBe32(bytes + i);
        const std::uint32_t low = LoadBe32(bytes + i + 4);
        crc = kCrc[7][high >> 24] ^ kCrc[6][(high >> 16) & 0xFF] ^ kCrc[5][(high >> 8) & 0xFF] ^
              kCrc[4][high & 0xFF] ^ kCrc[3][low >> 24] ^ kCrc[2][(low >> 16) & 0xFF] ^
              kCrc[1][(low >> 8) & 0xFF] ^ kCrc[0][low & 0xFF];
    }
    for (; i < count; ++i) crc = (crc << 8) ^ kCrc[0][((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

// The logical streams of the link being walked.
struct OggStreams {
    std::uint32_t serials[kMaxLogicalStreams];
    std::uint32_t sequence[kMaxLogicalStreams];  // of each stream's last page
    bool ended[kMaxLogicalStreams];
    std::size_t count = 0;
    std::size_t open = 0;

    std::size_t Find(std::uint32_t serial) const {
        std::size_t index = 0;
        while (index < count && serials[index] != serial) ++index;
        return index;
    }
};

enum class PageStatus { Holds, Wrong, RanOut };

struct Page {
    PageStatus status = PageStatus::Wrong;
    std::uint64_t next = 0;     // where the next page begins, when this one holds
    std::uint64_t wrongBy = 0;  // when wrong: a byte at or before it is not the page's own
};

// What a join's proof asks of a page beyond its own CRC and stream.
struct PageChecks {
    // Its sequence number follows its stream's last one.
    bool sequence = false;
    // The page after it begins where it ends, in one of the open streams with the next
    // sequence number (looked at before the CRC, which costs the page's bytes).
    bool next = false;
    // Counts the pages whose CRC was taken.
    std::uint32_t* crcs = nullptr;
};

// Reads the page at distance page and, when it holds, adds it to the streams.
Page ReadPage(WalkReader& reader, std::uint64_t page, OggStreams& streams, PageChecks checks) {
    Page result;
    std::uint8_t header[kPageHeader + 255];
    if (!reader.Read(page, header, kPageHeader)) return {PageStatus::RanOut};
    static constexpr std::uint8_t kCapture[5] = {'O', 'g', 'g', 'S', 0};
    for (std::size_t k = 0; k < sizeof kCapture; ++k) {
        if (header[k] != kCapture[k]) return {PageStatus::Wrong, 0, page + k};
    }
    const std::uint8_t flags = header[5];
    if ((flags & ~(kContinued | kBeginning | kEnding)) != 0) {
        return {PageStatus::Wrong, 0, page + 5};
    }
    const std::size_t segments = header[26];
    if (!reader.Read(page + kPageHeader, header + kPageHeader, segments)) {
        return {PageStatus::RanOut};
    }
    std::uint64_t body = 0;
    for (std::size_t k = 0; k < segments; ++k) body += header[kPageHeader + k];
    const std::uint64_t end = page + kPageHeader + segments + body;

    // Every page belongs to a logical stream begun in this link and not yet ended.
    const std::uint32_t serial = LoadLe32(header + 14);
    const std::uint32_t sequence = LoadLe32(header + 18);
    const std::size_t index = streams.Find(serial);
    const bool begins = (flags & kBeginning) != 0;
    const bool wrongStream =
        (begins ? index < streams.count || streams.count == kMaxLogicalStreams
                : index == streams.count || streams.ended[index]) ||
        (checks.sequence && !begins && sequence != streams.sequence[index] + 1);
    // A proof looks at the stream first; a walk reads the page first, so that a page cut by
    // the end of the source is told as such, whatever its stream.
    if (wrongStream && checks.sequence) return {PageStatus::Wrong, 0, page + 21};
    const bool ends = (flags & kEnding) != 0;
    if (checks.next && !(ends && streams.open == 1 && !begins)) {
        std::uint8_t next[kPageHeader];
        if (!reader.Read(end, next, sizeof next)) return {PageStatus::RanOut};
        const std::uint32_t nextSerial = LoadLe32(next + 14);
        const std::size_t nextIndex = nextSerial == serial ? index : streams.Find(nextSerial);
        const std::uint32_t last = nextIndex == index ? sequence : streams.sequence[nextIndex];
        if (std::memcmp(next, kCapture, sizeof kCapture) != 0 || (next[5] & kBeginning) != 0 ||
            (nextIndex == streams.count && nextSerial != serial) ||
            (nextIndex == index ? ends : streams.ended[nextIndex]) ||
            LoadLe32(next + 18) != last + 1) {
            return {PageStatus::Wrong, 0, end - 1};
        }
    }

    const std::uint32_t stated = LoadLe32(header + 22);
    if (checks.crcs != nullptr) ++*checks.crcs;
    std::memset(header + 22, 0, 4);
    std::uint32_t crc = CrcUpdate(0, header, kPageHeader + segments);
    std::uint8_t chunk[4096];
    std::uint64_t at = page + kPageHeader + segments;
    for (std::uint64_t left = body; left > 0;) {
        const std::size_t take =
            left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
        if (!reader.Read(at, chunk, take)) return {PageStatus::RanOut};
        crc = CrcUpdate(crc, chunk, take);
        at += take;
        left -= take;
    }
    if (crc != stated) return {PageStatus::Wrong, 0, end - 1};
    if (wrongStream) return {PageStatus::Wrong, 0, page + 21};

    std::size_t stream = index;
    if (begins) {
        stream = streams.count++;
        streams.serials[stream] = serial;
        streams.ended[stream] = false;
        ++streams.open;
    }
    streams.sequence[stream] = sequence;
    if (ends) {
        streams.ended[stream] = true;
        --streams.open;
    }
    result.status = PageStatus::Holds;
    result.next = end;
    return result;
}

// A join proves itself when the page across it holds, in its stream with the next sequence
// number, and so does the page after it (unless it ends the link's last stream).
class OggJoinProof final : public JoinProof {
  public:
    // Reads the page's header from the first piece, as far as it is there.
    OggJoinProof(WalkReader& reader, std::uint64_t page, const OggStreams& streams)
        : page_(page), streams_(streams) {
        std::uint8_t header[kPageHeader + 255];
        if (!reader.Read(page, header, kPageHeader) || std::memcmp(header, "OggS", 4) != 0 ||
            !reader.Read(page + kPageHeader, header + kPageHeader, header[26])) {
            return;
        }
        std::uint64_t body = 0;
        for (std::size_t k = 0; k < header[26]; ++k) body += header[kPageHeader + k];
        headerEnd_ = page + kPageHeader + header[26];
        end_ = headerEnd_ + body;
        serial_ = LoadLe32(header + 14);
        sequence_ = LoadLe32(header + 18);
        const std::size_t index = streams.Find(serial_);
        last_ = (header[5] & kEnding) != 0 && streams.open == 1 && index < streams.count;
    }
    // Where the page's header ends: cuts from there on share where the next page begins.
    std::uint64_t SharedFrom() const { return headerEnd_; }
    std::unique_ptr<JoinProof> Clone() const override {
        return std::make_unique<OggJoinProof>(*this);
    }
    std::uint64_t SharedAt() const override { return last_ ? 0 : end_; }

    // The next page begins where this one ends, in its stream with the next number, or in
    // another open stream with that one's next number.
    bool Plausible(WalkReader& reader) override {
        if (last_) return true;
        std::uint8_t next[kPageHeader];
        if (!reader.Read(end_, next, sizeof next) || std::memcmp(next, "OggS", 5) != 0) return false;
        const std::uint32_t serial = LoadLe32(next + 14);
        const std::uint32_t sequence = LoadLe32(next + 18);
        if (serial == serial_) return sequence == sequence_ + 1;
        const std::size_t index = streams_.Find(serial);
        return index < streams_.count && !streams_.ended[index] &&
               sequence == streams_.sequence[index] + 1;
    }

    bool Holds(WalkReader& reader) override {
        OggStreams streams = streams_;
        std::uint32_t crcs = 0;
        const Page across = ReadPage(reader, page_, streams, {true, true, &crcs});
        checked += crcs;
        if (across.status != PageStatus::Holds) return false;
        if (streams.open == 0) return true;
        return ReadPage(reader, across.next, streams, {true, false}).status == PageStatus::Holds;
    }

  private:
    std::uint64_t page_;
    // A copy of the walk's, for a look that goes on after the walk has returned.
    OggStreams streams_;
    std::uint64_t headerEnd_ = ~std::uint64_t{0};
    std::uint64_t end_ = 0;
    std::uint32_t serial_ = 0;
    std::uint32_t sequence_ = 0;
    bool last_ = false;  // it ends the link's last open stream: no page after it
};

}  // namespace

WalkResult WalkOgg(WalkReader& reader) {
    OggStreams streams;
    std::uint64_t page = 0;
    // One past the last whole link, 0 until the first link has ended.
    std::uint64_t linked = 0;
    // What the walk gives without the second piece, once it has joined one.
    WalkResult unjoined;
    JoinFound look;
    auto result = [&](WalkResult walked) {
        if (reader.JoinAt() != 0 && walked.size <= reader.JoinAt()) {
            reader.Unjoin();
            return unjoined;
        }
        return Told(walked, look);
    };
    auto refused = [&] {
        return result(linked > 0 ? reader.Pieces(WalkHolds(linked)) : WalkDoesNotHold());
    };
    auto ranOut = [&] {
        return result(linked > 0 && !reader.Stopped() ? reader.Pieces(WalkHolds(linked))
                                                      : reader.RanOut());
    };
    for (;;) {
        const Page read = ReadPage(reader, page, streams, {});
        if (read.status != PageStatus::Holds) {
            // A page that does not hold inside a link may go on in a second piece.
            if (page > 0 && reader.MayRejoin() && !reader.Stopped() && streams.open > 0) {
                unjoined = read.status == PageStatus::RanOut ? ranOut() : refused();
                OggJoinProof proof(reader, page, streams);
                const std::uint64_t wrongBy = read.status == PageStatus::RanOut
                                                  ? reader.SourceAvailable() - 1
                                                  : read.wrongBy;
                look = FindJoin(reader, page, page, wrongBy, proof.SharedFrom(), proof);
                if (look.held > 0) {
                    reader.Join(look.joinAt, look.resumeAt);
                    continue;
                }
                return Told(unjoined, look);
            }
            return read.status == PageStatus::RanOut ? ranOut() : refused();
        }
        page = read.next;
        if (streams.open == 0) {
            linked = page;
            // The next link, if one begins here.
            std::uint8_t next[6];
            if (!reader.Read(page, next, sizeof next) || std::memcmp(next, "OggS", 4) != 0 ||
                next[4] != 0 || (next[5] & kBeginning) == 0) {
                return result(reader.Pieces(WalkHolds(linked)));
            }
            streams.count = 0;
        }
    }
}

}  // namespace vantrelo
