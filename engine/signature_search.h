// Finds the positions of a window where a signature matches, fast.
//
// The answer is exactly MatchAt's at every position: a vector filter tests a few of the
// signature's fixed bytes at many positions at once, and MatchAt confirms each candidate.
#pragma once

#include <cstdint>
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
};

// Picks the anchors of pattern, which must have at least one fixed byte.
void PrepareSignatureSearch(const SignaturePattern& pattern, SignatureSearch& search);

// One search for the candidates of several signatures that agree on the bytes of shared and
// differ at position: shared holds what all of them fix alike, with position a wildcard, and
// values the bytes they fix there. Each position found matches shared, and its byte at
// position agrees with every value in the bits they all share; the caller confirms each
// signature there.
void PrepareSharedSearch(const SignaturePattern& shared, int position,
                         const std::vector<std::uint8_t>& values, SignatureSearch& search);

// The first position p with from <= p < length where the pattern matches, or length when
// there is none. window must hold length bytes followed by kWindowPadding bytes of 00.
std::uint32_t FindNextMatch(const SignatureSearch& search, const std::uint8_t* window,
                            std::uint32_t from, std::uint32_t length);

// The best level this processor runs; tests force a lower one to cover every path.
SearchLevel BestSearchLevel();
void ForceSearchLevel(SearchLevel level);
SearchLevel CurrentSearchLevel();

}  // namespace vantrelo
