#include "engine/multi_signature_search.h"

#include <cstdio>
#include <string>

#include "catalogue/compile_signature.h"
#include "core/scan_window.h"

#ifdef VANTRELO_HAVE_VECTORSCAN
#include <hs.h>
#endif

namespace vantrelo {
namespace {

bool g_forceFallback = false;

}  // namespace

bool VectorscanBuiltIn() {
#ifdef VANTRELO_HAVE_VECTORSCAN
    return true;
#else
    return false;
#endif
}

void ForceMultiSearchFallback(bool fallback) {
    g_forceFallback = fallback;
}

bool MultiSearchFallbackForced() {
    return g_forceFallback;
}

MultiSignatureSearch::~MultiSignatureSearch() {
    Release();
}

void MultiSignatureSearch::Release() {
#ifdef VANTRELO_HAVE_VECTORSCAN
    hs_free_scratch(static_cast<hs_scratch_t*>(scratch_));
    hs_free_database(static_cast<hs_database_t*>(database_));
#endif
    scratch_ = nullptr;
    database_ = nullptr;
}

struct MultiSignatureSearch::Match {
#ifdef VANTRELO_HAVE_VECTORSCAN
    // Marks the position where signature id's match that ends at end starts, once MatchAt
    // has confirmed it.
    static int OnMatch(unsigned int id, unsigned long long /*from*/, unsigned long long end,
                       unsigned int /*flags*/, void* context) {
        auto& search = *static_cast<MultiSignatureSearch*>(context);
        // A literal after leading wildcards can end before the signature could start.
        if (end < search.spans_[id]) return 0;
        const std::uint64_t start = end - search.spans_[id];
        if (start >= search.length_) return 0;
        const auto p = static_cast<std::uint32_t>(start);
        if (!MatchAt(search.kinds_[id]->pattern, search.window_, p)) return 0;
        const std::uint32_t word = p / 64;
        std::uint64_t* marks = search.marks_.data() + std::size_t{id} * kWords;
        marks[word] |= std::uint64_t{1} << (p % 64);
        if (word < search.firstWord_[id]) search.firstWord_[id] = word;
        if (word + 1 > search.endWord_[id]) search.endWord_[id] = word + 1;
        return 0;
    }
#endif
};

void MultiSignatureSearch::Prepare(const std::vector<const SignatureSearch*>& kinds) {
    Release();
    kinds_ = kinds;
    spans_.assign(kinds.size(), 0);
#ifdef VANTRELO_HAVE_VECTORSCAN
    // One kind is searched as fast by its own vector search, without the compile.
    if (g_forceFallback || kinds.size() < 2) return;
    // Each signature's longest run of fixed bytes other than 00 is handed over as a plain
    // literal; MatchAt then checks the whole signature at each candidate. (The literal API
    // takes no literal that starts with 00, one that ends in 00 made the compile some 25
    // times slower, and one made mostly of 00, like 02 00 00 00 00 00, made the sweep of
    // zero-heavy data three times slower.) A signature without two such bytes in a row keeps
    // its own search, which tests its 00 bytes at once.
    std::vector<std::string> literals;
    std::vector<unsigned int> ids;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const SignaturePattern& pattern = kinds[k]->pattern;
        int bestStart = 0;
        int bestLength = 0;
        for (int i = 0; i < kSignatureLength;) {
            if (pattern.isWildcard[i] || pattern.bytes[i] == 0) {
                ++i;
                continue;
            }
            int end = i;
            while (end < kSignatureLength && !pattern.isWildcard[end] && pattern.bytes[end] != 0) {
                ++end;
            }
            if (end - i > bestLength) {
                bestStart = i;
                bestLength = end - i;
            }
            i = end;
        }
        if (bestLength < 2) continue;
        literals.emplace_back(reinterpret_cast<const char*>(pattern.bytes) + bestStart,
                              static_cast<std::size_t>(bestLength));
        ids.push_back(static_cast<unsigned int>(k));
        // A candidate's literal ends this many bytes after the signature's first byte.
        spans_[k] = static_cast<std::uint32_t>(bestStart + bestLength);
    }
    if (literals.empty()) return;
    std::vector<const char*> texts;
    std::vector<std::size_t> lengths;
    std::vector<unsigned int> flags(literals.size(), 0);
    for (const std::string& literal : literals) {
        texts.push_back(literal.data());
        lengths.push_back(literal.size());
    }
    hs_database_t* database = nullptr;
    hs_compile_error_t* error = nullptr;
    if (hs_compile_lit_multi(texts.data(), flags.data(), ids.data(), lengths.data(),
                             static_cast<unsigned int>(literals.size()), HS_MODE_BLOCK, nullptr,
                             &database, &error) != HS_SUCCESS) {
        // Each kind's own search finds the same hits.
        hs_free_compile_error(error);
        return;
    }
    hs_scratch_t* scratch = nullptr;
    if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS) {
        hs_free_database(database);
        return;
    }
    database_ = database;
    scratch_ = scratch;
    swept_.assign(kinds.size(), false);
    for (unsigned int id : ids) swept_[id] = true;
    marks_.assign(kinds.size() * kWords, 0);
    firstWord_.assign(kinds.size(), kWords);
    endWord_.assign(kinds.size(), 0);
#endif
}

void MultiSignatureSearch::SearchWindow(const std::uint8_t* window, std::uint32_t length) {
    window_ = window;
    length_ = length;
    sweepFailed_ = true;
#ifdef VANTRELO_HAVE_VECTORSCAN
    if (database_ == nullptr) return;
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        std::uint64_t* marks = marks_.data() + k * kWords;
        for (std::uint32_t w = firstWord_[k]; w < endWord_[k]; ++w) marks[w] = 0;
        firstWord_[k] = kWords;
        endWord_[k] = 0;
    }
    // A match may run nine bytes past the data, into the padding's 00.
    const std::uint32_t scanned = length + static_cast<std::uint32_t>(kSignatureLength) - 1;
    // Should the sweep fail, each kind's own search serves this window.
    sweepFailed_ =
        hs_scan(static_cast<hs_database_t*>(database_), reinterpret_cast<const char*>(window),
                scanned, 0, static_cast<hs_scratch_t*>(scratch_), Match::OnMatch,
                this) != HS_SUCCESS;
#endif
}

std::uint32_t MultiSignatureSearch::NextHit(std::size_t k, std::uint32_t from) const {
    if (sweepFailed_ || !swept_[k]) return FindNextMatch(*kinds_[k], window_, from, length_);
    const std::uint64_t* marks = marks_.data() + k * kWords;
    for (std::uint32_t w = from / 64; w < endWord_[k]; ++w) {
        std::uint64_t bits = marks[w];
        if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
        if (bits != 0) return w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits));
    }
    return length_;
}

}  // namespace vantrelo
