// Finds the positions of a window where a signature matches, fast.
//
// The answer is exactly MatchAt's at every position: a vector filter tests a few of the
// signature's fixed bytes at many positions at once, and MatchAt confirms each candidate.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "catalogue/signature_pattern.h"

namespace vantrelo {

enum class SearchLevel { Portable, Sse2, Avx2 };

inline constexpr int kMaxAnchors = 3;

struct SignatureSearch {
    SignaturePattern pattern;
    // Fixed bytes the filter tests, rarest first; MatchAt checks the rest. Two are enough
    // unless the second is a byte that fills whole areas (00, FF, blanks): then three.
    int anchorCount = 0;
    int anchorIndex[kMaxAnchors] = {};
    std::uint8_t anchorByte[kMaxAnchors] = {};
    // The bits of each anchor's byte that are tested (FF: all). Fewer stand for several
    // values at once: one search then serves signatures that differ in that byte alone.
    std::uint8_t anchorMask[kMaxAnchors] = {0xFF, 0xFF, 0xFF};
    bool masked = false;
    // The pattern's fixed bytes as masks over its first eight bytes and its last two (as a
    // little-endian load sees them), so that MatchesAt tests them in a few instructions.
    std::uint64_t headMask = 0;
    std::uint64_t headBytes = 0;
    std::uint16_t tailMask = 0;
    std::uint16_t tailBytes = 0;
    // The lead anchor's byte is also not 00 (a masked search whose values' shared bits 00
    // has too, none of the values being 00).
    bool leadNonZero = false;
};

static_assert(kSignatureLength == 10);

// MatchAt(search.pattern, window, position), from the masks.
inline bool MatchesAt(const SignatureSearch& search, const std::uint8_t* window,
                      std::uint32_t position) {
    std::uint64_t head;
    std::uint16_t tail;
    std::memcpy(&head, window + position, sizeof head);
    std::memcpy(&tail, window + position + 8, sizeof tail);
    if constexpr (std::endian::native == std::endian::big) {
        head = __builtin_bswap64(head);
        tail = __builtin_bswap16(tail);
    }
    return (head & search.headMask) == search.headBytes &&
           (tail & search.tailMask) == search.tailBytes;
}

// Picks the anchors of pattern, which must have at least one fixed byte.
void PrepareSignatureSearch(const SignaturePattern& pattern, SignatureSearch& search);

// One search for the candidates of several signatures that agree on the bytes of shared and
// differ at position: shared holds what all of them fix alike, with position a wildcard, and
// values the bytes they fix there (none of them 00). Each position found matches shared, and
// its byte at position agrees with every value in the bits they all share and is not 00; the
// caller confirms each signature there.
void PrepareSharedSearch(const SignaturePattern& shared, int position,
                         const std::vector<std::uint8_t>& values, SignatureSearch& search);

// The first position p with from <= p < length where the pattern matches, or length when
// there is none. window must hold length bytes followed by kWindowPadding bytes of 00.
std::uint32_t FindNextMatch(const SignatureSearch& search, const std::uint8_t* window,
                            std::uint32_t from, std::uint32_t length);

// The matches p with from <= p < length in rising order, up to capacity of them, into out;
// returns how many. from moves on past the last one given (to length once all are).
std::size_t FindMatches(const SignatureSearch& search, const std::uint8_t* window,
                        std::uint32_t& from, std::uint32_t length, std::uint32_t* out,
                        std::size_t capacity);

// The best level this processor runs; tests force a lower one to cover every path.
SearchLevel BestSearchLevel();
void ForceSearchLevel(SearchLevel level);
SearchLevel CurrentSearchLevel();

}  // namespace vantrelo
