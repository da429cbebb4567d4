#include "engine/multi_signature_search.h"

#include <cstdio>
#include <new>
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
    if (ownsDatabases_) {
        for (void* database : databases_) hs_free_database(static_cast<hs_database_t*>(database));
    }
#endif
    scratch_ = nullptr;
    databases_.clear();
    ownsDatabases_ = true;
}

void MultiSignatureSearch::PrepareAsCopyOf(const MultiSignatureSearch& prepared) {
    Release();
    kinds_ = prepared.kinds_;
    spans_ = prepared.spans_;
    swept_ = prepared.swept_;
#ifdef VANTRELO_HAVE_VECTORSCAN
    if (prepared.databases_.empty()) return;
    hs_scratch_t* scratch = nullptr;
    // Without scratch space of its own, each kind's own search serves this copy.
    if (hs_clone_scratch(static_cast<const hs_scratch_t*>(prepared.scratch_), &scratch) !=
        HS_SUCCESS) {
        return;
    }
    scratch_ = scratch;
    databases_ = prepared.databases_;
    ownsDatabases_ = false;
    AllocateMarks();
#endif
}

void MultiSignatureSearch::AllocateMarks() {
    marks_.reset(
        static_cast<std::uint64_t*>(std::calloc(kinds_.size() * kWords, sizeof(std::uint64_t))));
    if (marks_ == nullptr) throw std::bad_alloc();
    firstWord_.assign(kinds_.size(), kWords);
    endWord_.assign(kinds_.size(), 0);
}

struct MultiSignatureSearch::Match {
#ifdef VANTRELO_HAVE_VECTORSCAN
    // Marks the position where signature id's match that ends at end starts, once MatchAt
    // has confirmed it.
    static int OnMatch(unsigned int id, unsigned long long /*from*/, unsigned long long end,
                       unsigned int /*flags*/, void* context) {
        auto& search = *static_cast<MultiSignatureSearch*>(context);
        if (id >= search.spans_.size()) return 0;  // a filler
        // A literal after leading wildcards can end before the signature could start.
        if (end < search.spans_[id]) return 0;
        const std::uint64_t start = end - search.spans_[id];
        if (start >= search.length_) return 0;
        const auto p = static_cast<std::uint32_t>(start);
        if (!MatchAt(search.kinds_[id]->pattern, search.window_, p)) return 0;
        const std::uint32_t word = p / 64;
        std::uint64_t* marks = search.marks_.get() + std::size_t{id} * kWords;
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
    // Vectorscan picks its engine by the number of literals, and some counts sweep far
    // slower than others: measured here, up to 8 and 17 to 32 literals took 0.028 s per GiB,
    // 9 to 16 and 33 or more 0.067 to 0.09 s. So a set of 9 to 16 is made up to 17 with
    // fillers (ten bytes that a match of is ignored), and a set of more than 32 is swept
    // in two halves, each made up to 17.
    std::vector<std::vector<std::size_t>> groups(literals.size() > 32 ? 2 : 1);
    for (std::size_t i = 0; i < literals.size(); ++i)
        groups[i * groups.size() / literals.size()].push_back(i);
    unsigned int nextFiller = static_cast<unsigned int>(kinds.size());
    std::vector<std::string> fillers;
    fillers.reserve(64);
    for (const std::vector<std::size_t>& group : groups) {
        std::vector<const char*> texts;
        std::vector<std::size_t> lengths;
        std::vector<unsigned int> groupIds;
        for (std::size_t i : group) {
            texts.push_back(literals[i].data());
            lengths.push_back(literals[i].size());
            groupIds.push_back(ids[i]);
        }
        if (texts.size() > 8) {
            while (texts.size() < 17) {
                fillers.push_back(std::string("\xF3\x9C\x5A\xE1\x07\x6B\xD4\x38", 8) +
                                  static_cast<char>(0x80 + fillers.size()) + '\xA7');
                texts.push_back(fillers.back().data());
                lengths.push_back(fillers.back().size());
                groupIds.push_back(nextFiller++);
            }
        }
        std::vector<unsigned int> flags(texts.size(), 0);
        hs_database_t* database = nullptr;
        hs_compile_error_t* error = nullptr;
        if (hs_compile_lit_multi(texts.data(), flags.data(), groupIds.data(), lengths.data(),
                                 static_cast<unsigned int>(texts.size()), HS_MODE_BLOCK, nullptr,
                                 &database, &error) != HS_SUCCESS) {
            // Each kind's own search finds the same hits.
            hs_free_compile_error(error);
            Release();
            return;
        }
        databases_.push_back(database);
        auto* scratch = static_cast<hs_scratch_t*>(scratch_);
        const bool allocated = hs_alloc_scratch(database, &scratch) == HS_SUCCESS;
        scratch_ = scratch;
        if (!allocated) {
            Release();
            return;
        }
    }
    swept_.assign(kinds.size(), false);
    for (unsigned int id : ids) swept_[id] = true;
    AllocateMarks();
#endif
}

void MultiSignatureSearch::SearchWindow(const std::uint8_t* window, std::uint32_t length) {
    window_ = window;
    length_ = length;
    sweepFailed_ = true;
#ifdef VANTRELO_HAVE_VECTORSCAN
    if (databases_.empty()) return;
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        std::uint64_t* marks = marks_.get() + k * kWords;
        for (std::uint32_t w = firstWord_[k]; w < endWord_[k]; ++w) marks[w] = 0;
        firstWord_[k] = kWords;
        endWord_[k] = 0;
    }
    // A match may run nine bytes past the data, into the source's bytes after the window.
    const std::uint32_t scanned = length + static_cast<std::uint32_t>(kSignatureLength) - 1;
    // Should the sweep fail, each kind's own search serves this window.
    sweepFailed_ = false;
    for (void* database : databases_) {
        sweepFailed_ = sweepFailed_ || hs_scan(static_cast<hs_database_t*>(database),
                                               reinterpret_cast<const char*>(window), scanned, 0,
                                               static_cast<hs_scratch_t*>(scratch_), Match::OnMatch,
                                               this) != HS_SUCCESS;
    }
#endif
}

std::uint32_t MultiSignatureSearch::NextHit(std::size_t k, std::uint32_t from) const {
    if (sweepFailed_ || !swept_[k]) return FindNextMatch(*kinds_[k], window_, from, length_);
    const std::uint64_t* marks = marks_.get() + k * kWords;
    for (std::uint32_t w = from / 64; w < endWord_[k]; ++w) {
        std::uint64_t bits = marks[w];
        if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
        if (bits != 0) return w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits));
    }
    return length_;
}

}  // namespace vantrelo
