// Ogg: the pages of one physical stream, from its first beginning-of-stream page until every
// logical stream begun there has ended. Each page's CRC is checked, so a stray capture
// pattern or a damaged page gives no file. A chained file is several such streams one after
// the other: where a new beginning-of-stream page starts right after all streams have
// ended, the file goes on with the next link, and a link that does not hold ends the file
// where the last whole link ended.
#include <array>
#include <cstring>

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

}  // namespace

WalkResult WalkOgg(WalkReader& reader) {
    std::uint32_t serials[kMaxLogicalStreams];
    bool ended[kMaxLogicalStreams];
    std::size_t streams = 0;
    std::size_t open = 0;

    std::uint8_t header[kPageHeader + 255];
    std::uint8_t chunk[4096];
    std::uint64_t page = 0;
    // One past the last whole link, 0 until the first link has ended.
    std::uint64_t linked = 0;
    auto refused = [&] { return linked > 0 ? WalkHolds(linked) : WalkDoesNotHold(); };
    auto ranOut = [&] {
        return linked > 0 && !reader.Stopped() ? WalkHolds(linked) : reader.RanOut();
    };
    for (;;) {
        if (!reader.Read(page, header, kPageHeader)) return ranOut();
        if (std::memcmp(header, "OggS", 4) != 0 || header[4] != 0) return refused();
        const std::uint8_t flags = header[5];
        if ((flags & ~(kContinued | kBeginning | kEnding)) != 0) return refused();
        const std::size_t segments = header[26];
        if (!reader.Read(page + kPageHeader, header + kPageHeader, segments)) {
            return ranOut();
        }
        std::uint64_t body = 0;
        for (std::size_t k = 0; k < segments; ++k) body += header[kPageHeader + k];

        const std::uint32_t stated = LoadLe32(header + 22);
        std::memset(header + 22, 0, 4);
        std::uint32_t crc = CrcUpdate(0, header, kPageHeader + segments);
        std::uint64_t at = page + kPageHeader + segments;
        for (std::uint64_t left = body; left > 0;) {
            const std::size_t take =
                left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
            if (!reader.Read(at, chunk, take)) return ranOut();
            crc = CrcUpdate(crc, chunk, take);
            at += take;
            left -= take;
        }
        if (crc != stated) return refused();

        // Every page belongs to a logical stream begun in this link and not yet ended.
        const std::uint32_t serial = LoadLe32(header + 14);
        std::size_t index = 0;
        while (index < streams && serials[index] != serial) ++index;
        if ((flags & kBeginning) != 0) {
            if (index < streams || streams == kMaxLogicalStreams) return refused();
            serials[streams] = serial;
            ended[streams] = false;
            ++streams;
            ++open;
        } else if (index == streams) {
            return refused();
        }
        if (ended[index]) return refused();
        if ((flags & kEnding) != 0) {
            ended[index] = true;
            --open;
        }
        page = at;
        if (open == 0) {
            linked = page;
            // The next link, if one begins here.
            std::uint8_t next[6];
            if (!reader.Read(page, next, sizeof next) || std::memcmp(next, "OggS", 4) != 0 ||
                next[4] != 0 || (next[5] & kBeginning) == 0) {
                return WalkHolds(linked);
            }
            streams = 0;
        }
    }
}

}  // namespace vantrelo
