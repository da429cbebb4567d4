/*
 * Finds the positions in a window of bytes where a file signature matches. Preparation picks a few
 * anchor bytes of the pattern, the rarest first, and Find looks for those with memchr, a plain
 * loop, SSE2 or AVX2, as g_level and the kind of search decide. Anchors only propose positions:
 * MatchesAt confirms each one before it goes to a sink, which says whether to stop. Matches come
 * in rising order at every level, and a result equal to length means that the sink never stopped.
 * A SignatureSearch has to be prepared before it is searched with.
 */
#include "engine/signature_search.h"

#include <cstring>

#include "catalogue/compile_signature.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTRELO_X86 1
#endif

namespace vantrelo {
namespace {

// How often a byte value turns up in typical sources (zero fill, 0xFF padding, text),
// lower is rarer. Only the order matters.
int Commonness(std::uint8_t value) {
    // The tests run from special to general, so their order matters: 00 would otherwise count as a
    // control byte (20) and 20 as plain ASCII (8). Bytes from 80 to FE score lowest and are
    // preferred as anchors.
    if (value == 0x00) return 100;
    if (value == 0xFF) return 60;
    if (value == 0x20) return 40;
    if (value < 0x10) return 20;
    if (value >= 0x30 && value <= 0x39) return 14;
    if ((value >= 0x41 && value <= 0x5A) || (value >= 0x61 && value <= 0x7A)) return 12;
    if (value < 0x80) return 8;
    return 4;
}

// Where a search's matches go: the first one, or as many as a buffer holds. Take returns
// true when the search is to stop there.
struct FirstMatch {
    // Keeps no position, since the search returns the one where the sink stopped.
    bool Take(std::uint32_t) { return true; }
};

// capacity must be at least 1: Take stores first and compares afterwards, so with 0 the count
// would step past the limit and the writes would not end.
struct MatchList {
    std::uint32_t* out;
    std::size_t capacity;
    std::size_t count = 0;
    bool Take(std::uint32_t p) {
        out[count++] = p;
        // The match that fills the buffer is already stored when the search stops, so the next
        // search starts one position after it.
        return count == capacity;
    }
};

// Confirms the candidates in mask (bit i stands for position base + i) in rising order,
// handing each real match to sink; returns the one where sink stopped, or length.
// Positions before from or at and past length are dropped first.
template <typename Sink>
std::uint32_t ConfirmCandidates(const SignatureSearch& search, const std::uint8_t* window,
                                std::uint32_t base, std::uint64_t mask, std::uint32_t from,
                                std::uint32_t length, Sink& sink) {
    // Only a search's first step can have base below from, by at most 63, which keeps the shift
    // defined. With from 70 and base 64 the low 6 bits go, and position 70 is the first left.
    if (base < from) mask &= ~std::uint64_t{0} << (from - base);
    // The guard is needed because shifting a 64-bit value by 64 is undefined. With length 100 and
    // base 64, bits 0 to 35 stay, for positions 64 to 99.
    if (length - base < 64) mask &= (std::uint64_t{1} << (length - base)) - 1;
    while (mask != 0) {
        std::uint32_t p = base + static_cast<std::uint32_t>(__builtin_ctzll(mask));
        if (MatchesAt(search, window, p) && sink.Take(p)) return p;
        // Clears the lowest set bit, the candidate just handled, so the loop runs once per
        // candidate and not once per position.
        mask &= mask - 1;
    }
    // Matches may have been taken on the way here; length only says that sink wanted more.
    return length;
}

// Serves searches whose lead anchor compares only some bits, which memchr cannot look for.
template <typename Sink>
std::uint32_t FindMaskedPortable(const SignatureSearch& search, const std::uint8_t* window,
                                 std::uint32_t from, std::uint32_t length, Sink& sink) {
    for (std::uint32_t p = from; p < length; ++p) {
        bool anchored = !search.leadNonZero ||
                        window[p + static_cast<std::uint32_t>(search.anchorIndex[0])] != 0;
        // Each anchor is compared under its own mask here, while the vector versions mask the lead
        // alone. The levels agree only as long as the masks after the first are FF.
        for (int a = 0; a < search.anchorCount && anchored; ++a) {
            anchored = (window[p + static_cast<std::uint32_t>(search.anchorIndex[a])] &
                        search.anchorMask[a]) == search.anchorByte[a];
        }
        if (anchored && MatchesAt(search, window, p) && sink.Take(p)) return p;
    }
    return length;
}

template <typename Sink>
std::uint32_t FindPortable(const SignatureSearch& search, const std::uint8_t* window,
                           std::uint32_t from, std::uint32_t length, Sink& sink) {
    if (search.masked) return FindMaskedPortable(search, window, from, length, sink);
    const int lead = search.anchorIndex[0];
    const std::uint8_t byte = search.anchorByte[0];
    std::uint32_t p = from;
    while (p < length) {
        // The scan is shifted by lead, so its length - p bytes stand for the starts p to length -
        // 1. With lead 4, p 100 and length 1000 it reads bytes 104 to 1003, so the window must be
        // readable a little past length.
        const void* found = std::memchr(window + p + lead, byte, length - p);
        if (found == nullptr) return length;
        p = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(found) - window - lead);
        if (MatchesAt(search, window, p) && sink.Take(p)) return p;
        // Without this step memchr would find the same byte again and the loop would not end.
        ++p;
    }
    return length;
}

#ifdef VANTRELO_X86

// Both vector levels test 64 positions per step: for each anchor a, the bytes at
// base + anchorIndex[a] .. + 63 against anchorByte[a]. base is below length, so a step
// reads at most 71 bytes past the data, inside the window's padding. N is the number of
// anchors tested, a constant so that the wanted bytes stay in registers. Each level is
// compiled for its own instructions and chosen at run time.

__attribute__((target("sse2"))) inline __m128i Equal16(const std::uint8_t* at, __m128i wanted) {
    // The load is the unaligned one because a lane starts anchorIndex[a] bytes into the window,
    // wherever that falls.
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted);
}

__attribute__((target("avx2"))) inline __m256i Equal32(const std::uint8_t* at, __m256i wanted) {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), wanted);
}

// How the lead anchor is tested: all of its bits, the bits of its mask, or those and not 00.
enum Lead { kExact, kMasked, kMaskedNonZero };

__attribute__((target("sse2"))) inline __m128i Masked16(const std::uint8_t* at, __m128i wanted,
                                                        __m128i mask, bool nonZero) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // wanted must have no bits outside mask, or no byte could ever compare equal;
    // PrepareSharedSearch cuts it down to the mask beforehand.
    const __m128i hit = _mm_cmpeq_epi8(_mm_and_si128(bytes, mask), wanted);
    if (!nonZero) return hit;
    // andnot inverts its first operand, so this keeps the hits whose source byte is not 00.
    return _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), hit);
}

__attribute__((target("avx2"))) inline __m256i Masked32(const std::uint8_t* at, __m256i wanted,
                                                        __m256i mask, bool nonZero) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i hit = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, mask), wanted);
    if (!nonZero) return hit;
    return _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()), hit);
}

template <std::size_t N, Lead L, typename Sink>
__attribute__((target("sse2"))) std::uint32_t FindSse2(const SignatureSearch& search,
                                                       const std::uint8_t* window,
                                                       std::uint32_t from, std::uint32_t length,
                                                       Sink& sink) {
    __m128i wanted[N];
    const std::uint8_t* lane[N];
    for (std::size_t a = 0; a < N; ++a) {
        wanted[a] = _mm_set1_epi8(static_cast<char>(search.anchorByte[a]));
        lane[a] = window + search.anchorIndex[a];
    }
    const __m128i leadMask = _mm_set1_epi8(static_cast<char>(search.anchorMask[0]));
    const auto lead = [&](std::uint32_t at) {
        if constexpr (L != kExact) {
            return Masked16(lane[0] + at, wanted[0], leadMask, L == kMaskedNonZero);
        }
        return Equal16(lane[0] + at, wanted[0]);
    };
    // Starts at the multiple of 64 at or below from; ConfirmCandidates drops the positions this
    // adds in front.
    for (std::uint32_t base = from & ~63u; base < length; base += 64) {
        // Four named vectors rather than an array: the compiler keeps them in registers.
        __m128i hit0 = lead(base);
        __m128i hit1 = lead(base + 16);
        __m128i hit2 = lead(base + 32);
        __m128i hit3 = lead(base + 48);
        for (std::size_t a = 1; a < N; ++a) {
            hit0 = _mm_and_si128(hit0, Equal16(lane[a] + base, wanted[a]));
            hit1 = _mm_and_si128(hit1, Equal16(lane[a] + base + 16, wanted[a]));
            hit2 = _mm_and_si128(hit2, Equal16(lane[a] + base + 32, wanted[a]));
            hit3 = _mm_and_si128(hit3, Equal16(lane[a] + base + 48, wanted[a]));
        }
        // One test on the four joined vectors skips the common case of no candidate, before the
        // costlier building of the mask.
        __m128i any = _mm_or_si128(_mm_or_si128(hit0, hit1), _mm_or_si128(hit2, hit3));
        if (_mm_movemask_epi8(any) == 0) continue;
        // Each vector gives 16 bits, set side by side so that bit i is position base + i: bit 3 of
        // hit1 becomes bit 19.
        std::uint64_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(hit0)) |
                             static_cast<std::uint64_t>(_mm_movemask_epi8(hit1)) << 16 |
                             static_cast<std::uint64_t>(_mm_movemask_epi8(hit2)) << 32 |
                             static_cast<std::uint64_t>(_mm_movemask_epi8(hit3)) << 48;
        std::uint32_t p = ConfirmCandidates(search, window, base, mask, from, length, sink);
        // A p equal to length means that the step's candidates failed or sink wants more, so the
        // scan goes on.
        if (p < length) return p;
    }
    return length;
}

template <std::size_t N, Lead L, typename Sink>
__attribute__((target("avx2"))) std::uint32_t FindAvx2(const SignatureSearch& search,
                                                       const std::uint8_t* window,
                                                       std::uint32_t from, std::uint32_t length,
                                                       Sink& sink) {
    __m256i wanted[N];
    const std::uint8_t* lane[N];
    for (std::size_t a = 0; a < N; ++a) {
        wanted[a] = _mm256_set1_epi8(static_cast<char>(search.anchorByte[a]));
        lane[a] = window + search.anchorIndex[a];
    }
    const __m256i leadMask = _mm256_set1_epi8(static_cast<char>(search.anchorMask[0]));
    for (std::uint32_t base = from & ~63u; base < length; base += 64) {
        __m256i low;
        __m256i high;
        if constexpr (L != kExact) {
            low = Masked32(lane[0] + base, wanted[0], leadMask, L == kMaskedNonZero);
            high = Masked32(lane[0] + base + 32, wanted[0], leadMask, L == kMaskedNonZero);
        } else {
            low = Equal32(lane[0] + base, wanted[0]);
            high = Equal32(lane[0] + base + 32, wanted[0]);
        }
        for (std::size_t a = 1; a < N; ++a) {
            low = _mm256_and_si256(low, Equal32(lane[a] + base, wanted[a]));
            high = _mm256_and_si256(high, Equal32(lane[a] + base + 32, wanted[a]));
        }
        __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any)) continue;
        // The cast to 32 unsigned bits comes before any widening: movemask returns an int, and a
        // hit in byte 31 makes it negative, which would fill the upper half of mask with ones.
        auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
        auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
        std::uint64_t mask = lowBits | static_cast<std::uint64_t>(highBits) << 32;
        std::uint32_t p = ConfirmCandidates(search, window, base, mask, from, length, sink);
        if (p < length) return p;
    }
    return length;
}

#endif

// Runs while g_level is initialised, before main, so the processor data is set up explicitly
// before it is asked for. The widest level is tried first.
SearchLevel DetectLevel() {
#ifdef VANTRELO_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SearchLevel::Avx2;
    if (__builtin_cpu_supports("sse2")) return SearchLevel::Sse2;
#endif
    return SearchLevel::Portable;
}

// A plain global without locking, read by each search: change it through ForceSearchLevel before
// searches run on other threads.
SearchLevel g_level = DetectLevel();

}  // namespace

SearchLevel BestSearchLevel() {
    return DetectLevel();
}
void ForceSearchLevel(SearchLevel level) {
    // A level above what the processor supports is lowered to the best one, since its instructions
    // could not run. This relies on SearchLevel's values rising from Portable through Sse2 to
    // Avx2.
    g_level =
        static_cast<int>(level) > static_cast<int>(BestSearchLevel()) ? BestSearchLevel() : level;
}
SearchLevel CurrentSearchLevel() {
    return g_level;
}

// Prepares one search for several signatures that share all bytes but the one at position. values
// must hold at least one entry, as values[0] is the reference, and no 00, which leadNonZero would
// skip.
void PrepareSharedSearch(const SignaturePattern& shared, int position,
                         const std::vector<std::uint8_t>& values, SignatureSearch& search) {
    PrepareSignatureSearch(shared, search);
    // The bits all the values agree on lead, the shared bytes' two rarest after them.
    std::uint8_t agree = 0xFF;
    // Clears each bit in which a value differs from the first. For 41 and 42 the mask becomes FC
    // and the lead byte 40, which also lets 40 and 43 through, so a match does not tell which
    // value stands there.
    for (std::uint8_t value : values) agree &= static_cast<std::uint8_t>(~(value ^ values[0]));
    // When all the slots are in use, the last anchor, the commonest of them, gives way to the new
    // lead.
    const int kept = search.anchorCount < kMaxAnchors - 1 ? search.anchorCount : kMaxAnchors - 1;
    // Moves from the top down so that no anchor is overwritten before it is copied.
    for (int a = kept; a > 0; --a) {
        search.anchorIndex[a] = search.anchorIndex[a - 1];
        search.anchorByte[a] = search.anchorByte[a - 1];
    }
    search.anchorCount = kept + 1;
    search.anchorIndex[0] = position;
    search.anchorMask[0] = agree;
    search.anchorByte[0] = static_cast<std::uint8_t>(values[0] & agree);
    search.masked = true;
    // Bits that 00 shares would make every run of zeros a candidate.
    search.leadNonZero = search.anchorByte[0] == 0;
}

void PrepareSignatureSearch(const SignaturePattern& pattern, SignatureSearch& search) {
    // Clears what an earlier preparation left, as the masks below are built up with |=.
    // PrepareSharedSearch therefore makes its own changes after this call.
    search = SignatureSearch{};
    search.pattern = pattern;
    for (int k = 0; k < kSignatureLength; ++k) {
        if (pattern.isWildcard[k]) continue;
        // Byte k goes to bit 8 * k, where a little-endian load of eight bytes puts it; bytes from
        // 8 on go to the tail in the same way. Wildcards stay zero in both mask and bytes.
        if (k < 8) {
            search.headMask |= std::uint64_t{0xFF} << (8 * k);
            search.headBytes |= std::uint64_t{pattern.bytes[k]} << (8 * k);
        } else {
            search.tailMask |= static_cast<std::uint16_t>(0xFFu << (8 * (k - 8)));
            search.tailBytes |= static_cast<std::uint16_t>(pattern.bytes[k] << (8 * (k - 8)));
        }
    }
    bool taken[kSignatureLength] = {};
    // Each anchor costs two loads per 64 positions; a third pays only when the second lets
    // many positions through.
    constexpr int kFillerCommonness = 40;
    // For FF D8 FF and wildcards, D8 is taken first, then the FF at 0; FF scores 60, at least 40,
    // so the FF at 2 becomes a third anchor. For 50 4B 03 04 the second anchor scores 12 and two
    // are enough.
    int wanted = 2;
    while (search.anchorCount < wanted) {
        int best = -1;
        for (int k = 0; k < kSignatureLength; ++k) {
            if (pattern.isWildcard[k] || taken[k]) continue;
            // The strict comparison leaves ties to the lowest index.
            if (best < 0 || Commonness(pattern.bytes[k]) < Commonness(pattern.bytes[best])) {
                best = k;
            }
        }
        // A pattern with fewer fixed bytes than wanted ends here with the anchors it has.
        if (best < 0) break;
        taken[best] = true;
        search.anchorIndex[search.anchorCount] = best;
        search.anchorByte[search.anchorCount] = pattern.bytes[best];
        ++search.anchorCount;
        if (search.anchorCount == 2 && Commonness(pattern.bytes[best]) >= kFillerCommonness) {
            wanted = kMaxAnchors;
        }
    }
}

#ifdef VANTRELO_X86
// Turns the anchor count, known only at run time, into the constant N of the scan. Find calls it
// only for a vector level, so whatever is not Avx2 is Sse2.
template <Lead L, typename Sink>
std::uint32_t FindVector(const SignatureSearch& search, const std::uint8_t* window,
                         std::uint32_t from, std::uint32_t length, Sink& sink) {
    if (g_level == SearchLevel::Avx2) {
        switch (search.anchorCount) {
            case 1:
                return FindAvx2<1, L>(search, window, from, length, sink);
            case 2:
                return FindAvx2<2, L>(search, window, from, length, sink);
            default:
                return FindAvx2<3, L>(search, window, from, length, sink);
        }
    }
    switch (search.anchorCount) {
        case 1:
            return FindSse2<1, L>(search, window, from, length, sink);
        case 2:
            return FindSse2<2, L>(search, window, from, length, sink);
        default:
            return FindSse2<3, L>(search, window, from, length, sink);
    }
}
#endif

template <typename Sink>
std::uint32_t Find(const SignatureSearch& search, const std::uint8_t* window, std::uint32_t from,
                   std::uint32_t length, Sink& sink) {
    // A FindMatches caller that has reached the end comes back with from equal to length and gets
    // no matches.
    if (from >= length) return length;
#ifdef VANTRELO_X86
    if (g_level != SearchLevel::Portable) {
        if (!search.masked) return FindVector<kExact>(search, window, from, length, sink);
        return search.leadNonZero ? FindVector<kMaskedNonZero>(search, window, from, length, sink)
                                  : FindVector<kMasked>(search, window, from, length, sink);
    }
#endif
    return FindPortable(search, window, from, length, sink);
}

std::uint32_t FindNextMatch(const SignatureSearch& search, const std::uint8_t* window,
                            std::uint32_t from, std::uint32_t length) {
    FirstMatch first;
    return Find(search, window, from, length, first);
}

std::size_t FindMatches(const SignatureSearch& search, const std::uint8_t* window,
                        std::uint32_t& from, std::uint32_t length, std::uint32_t* out,
                        std::size_t capacity) {
    MatchList list{out, capacity};
    const std::uint32_t stopped = Find(search, window, from, length, list);
    // With room for 2 and matches at 10, 40 and 90 in 100 bytes, the first call returns 2 and sets
    // from to 41; the second returns 1 and sets it to 100. from equal to length marks the end,
    // while a full buffer does not prove that more follow.
    from = stopped < length ? stopped + 1 : length;
    return list.count;
}

}  // namespace vantrelo
