// Real files laid in two pieces, as a file system stores a file it could not keep in one
// run: the file's start at a block boundary, its first piece up to a cut at a block
// boundary, blocks of something else, then the rest of the file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/search_fixture.h"

namespace vantrelo::testing {

inline Bytes TwoPieceFixture(const std::string& name) {
    return ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "rejoin" / name);
}

// A unit of a file's format (an Ogg page, a PNG chunk): where it begins, its header's
// length, and where it ends.
struct Unit {
    std::size_t start;
    std::size_t header;
    std::size_t end;
};

inline std::vector<Unit> Units(const Bytes& file) {
    std::vector<Unit> units;
    const bool ogg = file.size() > 4 && file[0] == 'O';
    for (std::size_t at = ogg ? 0 : 8; at + 12 <= file.size();) {
        if (ogg) {
            const std::size_t segments = file[at + 26];
            std::size_t body = 0;
            for (std::size_t k = 0; k < segments; ++k) body += file[at + 27 + k];
            units.push_back({at, 27 + segments, at + 27 + segments + body});
        } else {
            const std::size_t length = (std::size_t{file[at]} << 24) | (std::size_t{file[at + 1]} << 16) |
                                       (std::size_t{file[at + 2]} << 8) | file[at + 3];
            units.push_back({at, 8, at + 12 + length});
        }
        at = units.back().end;
    }
    return units;
}

enum class CutAt { Boundary, Header, Data };

inline const char* CutName(CutAt cut) {
    return cut == CutAt::Boundary ? "on a unit boundary"
           : cut == CutAt::Header ? "inside a unit header"
                                  : "inside the data";
}

// The first cut of that kind at a multiple of block, past the first block and before the
// last unit; 0 when the file has none.
inline std::size_t FindCut(const Bytes& file, std::size_t block, CutAt cut) {
    const std::vector<Unit> units = Units(file);
    const std::size_t last = units.empty() ? 0 : units.back().start;
    for (std::size_t at = block; at < last; at += block) {
        for (const Unit& unit : units) {
            const bool here = cut == CutAt::Boundary ? at == unit.start
                              : cut == CutAt::Header ? at > unit.start && at < unit.start + unit.header
                                                     : at > unit.start + unit.header && at < unit.end - 4;
            // Data cuts from the file's middle on, so that the two pieces are alike.
            if (here && (cut != CutAt::Data || at >= file.size() / 2)) return at;
        }
    }
    return 0;
}

// What fills the blocks between the pieces.
enum class Gap { Zeros, OtherFile, Decoy, TruncatedDecoy, WholeDecoy };

inline const char* GapName(Gap gap) {
    switch (gap) {
        case Gap::Zeros: return "zeros";
        case Gap::OtherFile: return "another file's blocks";
        case Gap::Decoy: return "blocks of a decoy of the same format";
        case Gap::TruncatedDecoy: return "a truncated decoy";
        default: return "a whole decoy";
    }
}

// blocks blocks of filler; a whole decoy takes the blocks it needs beyond them.
inline Bytes GapBytes(Gap gap, std::size_t block, std::size_t blocks, const Bytes& decoy) {
    const std::size_t length = block * blocks;
    const Bytes other = ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "media" / "picture.bmp");
    auto cycled = [&](const Bytes& from, std::size_t skip) {
        Bytes bytes(length);
        for (std::size_t k = 0; k < length; ++k) bytes[k] = from[(skip + k) % from.size()];
        return bytes;
    };
    switch (gap) {
        case Gap::Zeros: return Bytes(length, 0);
        case Gap::OtherFile: return cycled(other, 0);
        // From a block boundary inside it: its pages or chunks as they lie there.
        case Gap::Decoy: return cycled(decoy, block * 2);
        case Gap::TruncatedDecoy: {
            Bytes bytes(decoy.begin(), decoy.begin() + static_cast<long>(std::min(length, decoy.size() / 2)));
            bytes.resize(length, 0);
            return bytes;
        }
        default: {
            Bytes bytes = decoy;
            bytes.resize((decoy.size() + block - 1) / block * block + length, 0);
            return bytes;
        }
    }
}

// A source of lead bytes of junk (a multiple of 4 KiB), the file's first cut bytes, the gap,
// the rest of the file, and junk after it. withRest false leaves the rest out.
struct TwoPieceSource {
    Bytes bytes;
    std::size_t offset;  // the file's start
    std::size_t resume;  // the second piece's start, from the file's start
};

inline TwoPieceSource LayInTwoPieces(const Bytes& file, std::size_t cut, const Bytes& gap,
                                     std::size_t lead = 3 * 4096, bool withRest = true,
                                     std::uint32_t seed = 41) {
    TwoPieceSource laid;
    laid.offset = lead;
    laid.resume = cut + gap.size();
    laid.bytes = Junk(lead, seed);
    laid.bytes.insert(laid.bytes.end(), file.begin(), file.begin() + static_cast<long>(cut));
    laid.bytes.insert(laid.bytes.end(), gap.begin(), gap.end());
    if (withRest) laid.bytes.insert(laid.bytes.end(), file.begin() + static_cast<long>(cut), file.end());
    const Bytes after = Junk(5000, seed + 1);
    laid.bytes.insert(laid.bytes.end(), after.begin(), after.end());
    return laid;
}

}  // namespace vantrelo::testing
