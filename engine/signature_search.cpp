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
    if (value == 0x00) return 100;
    if (value == 0xFF) return 60;
    if (value == 0x20) return 40;
    if (value < 0x10) return 20;
    if (value >= 0x30 && value <= 0x39) return 14;
    if ((value >= 0x41 && value <= 0x5A) || (value >= 0x61 && value <= 0x7A)) return 12;
    if (value < 0x80) return 8;
    return 4;
}

std::uint32_t FindPortable(const SignatureSearch& search, const std::uint8_t* window,
                           std::uint32_t from, std::uint32_t length) {
    const int lead = search.anchorIndex[0];
    const std::uint8_t byte = search.anchorByte[0];
    std::uint32_t p = from;
    while (p < length) {
        const void* found = std::memchr(window + p + lead, byte, length - p);
        if (found == nullptr) return length;
        p = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(found) - window - lead);
        if (MatchAt(search.pattern, window, p)) return p;
        ++p;
    }
    return length;
}

#ifdef VANTRELO_X86

std::uint32_t FindSse2(const SignatureSearch& search, const std::uint8_t* window,
                       std::uint32_t from, std::uint32_t length) {
    __m128i wanted[kMaxAnchors];
    for (int a = 0; a < search.anchorCount; ++a) {
        wanted[a] = _mm_set1_epi8(static_cast<char>(search.anchorByte[a]));
    }
    for (std::uint32_t base = from & ~15u; base < length; base += 16) {
        const std::uint8_t* at = window + base;
        __m128i hit = _mm_cmpeq_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + search.anchorIndex[0])),
            wanted[0]);
        for (int a = 1; a < search.anchorCount; ++a) {
            hit = _mm_and_si128(
                hit, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                        at + search.anchorIndex[a])),
                                    wanted[a]));
        }
        std::uint32_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
        if (mask == 0) continue;
        if (base < from) mask &= ~0u << (from - base);
        if (length - base < 16) mask &= (1u << (length - base)) - 1;
        while (mask != 0) {
            std::uint32_t p = base + static_cast<std::uint32_t>(__builtin_ctz(mask));
            if (MatchAt(search.pattern, window, p)) return p;
            mask &= mask - 1;
        }
    }
    return length;
}

__attribute__((target("avx2"))) std::uint32_t FindAvx2(const SignatureSearch& search,
                                                       const std::uint8_t* window,
                                                       std::uint32_t from,
                                                       std::uint32_t length) {
    __m256i wanted[kMaxAnchors];
    for (int a = 0; a < search.anchorCount; ++a) {
        wanted[a] = _mm256_set1_epi8(static_cast<char>(search.anchorByte[a]));
    }
    for (std::uint32_t base = from & ~31u; base < length; base += 32) {
        const std::uint8_t* at = window + base;
        __m256i hit = _mm256_cmpeq_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + search.anchorIndex[0])),
            wanted[0]);
        for (int a = 1; a < search.anchorCount; ++a) {
            hit = _mm256_and_si256(
                hit, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                           at + search.anchorIndex[a])),
                                       wanted[a]));
        }
        std::uint32_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
        if (mask == 0) continue;
        if (base < from) mask &= ~0u << (from - base);
        if (length - base < 32) mask &= (1u << (length - base)) - 1;
        while (mask != 0) {
            std::uint32_t p = base + static_cast<std::uint32_t>(__builtin_ctz(mask));
            if (MatchAt(search.pattern, window, p)) return p;
            mask &= mask - 1;
        }
    }
    return length;
}

#endif

SearchLevel DetectLevel() {
#ifdef VANTRELO_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SearchLevel::Avx2;
#if defined(__SSE2__)
    return SearchLevel::Sse2;
#endif
#endif
    return SearchLevel::Portable;
}

SearchLevel g_level = DetectLevel();

}  // namespace

SearchLevel BestSearchLevel() { return DetectLevel(); }
void ForceSearchLevel(SearchLevel level) {
    g_level = static_cast<int>(level) > static_cast<int>(BestSearchLevel()) ? BestSearchLevel()
                                                                             : level;
}
SearchLevel CurrentSearchLevel() { return g_level; }

void PrepareSignatureSearch(const SignaturePattern& pattern, SignatureSearch& search) {
    search = SignatureSearch{};
    search.pattern = pattern;
    bool taken[kSignatureLength] = {};
    while (search.anchorCount < kMaxAnchors) {
        int best = -1;
        for (int k = 0; k < kSignatureLength; ++k) {
            if (pattern.isWildcard[k] || taken[k]) continue;
            if (best < 0 || Commonness(pattern.bytes[k]) < Commonness(pattern.bytes[best])) {
                best = k;
            }
        }
        if (best < 0) break;
        taken[best] = true;
        search.anchorIndex[search.anchorCount] = best;
        search.anchorByte[search.anchorCount] = pattern.bytes[best];
        ++search.anchorCount;
    }
}

std::uint32_t FindNextMatch(const SignatureSearch& search, const std::uint8_t* window,
                            std::uint32_t from, std::uint32_t length) {
    if (from >= length) return length;
    switch (g_level) {
#ifdef VANTRELO_X86
        case SearchLevel::Avx2:
            return FindAvx2(search, window, from, length);
        case SearchLevel::Sse2:
            return FindSse2(search, window, from, length);
#endif
        default:
            return FindPortable(search, window, from, length);
    }
}

}  // namespace vantrelo
