#include "engine/multi_signature_search.h"

#include <algorithm>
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
    literalKinds_ = prepared.literalKinds_;
    swept_ = prepared.swept_;
    groups_ = prepared.groups_;
    grouped_ = prepared.grouped_;
    firstLooks_ = prepared.firstLooks_;
    refused_.assign(firstLooks_.size(), 0);
    if (!groups_.empty()) AllocateMarks();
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
    if (marks_.empty()) AllocateMarks();
#endif
}

void MultiSignatureSearch::AllocateMarks() {
    static_assert(kWindowSize <= 65536, "a window's positions fit 16 bits");
    marks_.assign(kinds_.size(), {});
    nextMark_.assign(kinds_.size(), 0);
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
        for (std::size_t kind : search.literalKinds_[id]) {
            if (MatchesAt(*search.kinds_[kind], search.window_, p) &&
                search.PassesFirstLook(kind, p)) {
                search.Mark(kind, p);
            }
        }
        return 0;
    }
#endif
};

void MultiSignatureSearch::Prepare(const std::vector<const SignatureSearch*>& kinds) {
    Release();
    kinds_ = kinds;
    spans_.clear();
    literalKinds_.clear();
    swept_.assign(kinds.size(), false);
    PrepareSweep();
    PrepareGroups();
    if (!databases_.empty() || !groups_.empty()) AllocateMarks();
}

#ifdef VANTRELO_HAVE_VECTORSCAN
namespace {

// Which literals are swept together (see PrepareSweep): short ones apart from longer ones
// where both are many, and no set of more than 32 with short ones among them, nor of more than
// 64 longer ones.
std::vector<std::vector<std::size_t>> SweepSets(const std::vector<std::string>& literals) {
    constexpr std::size_t kShort = 3;
    std::size_t shortOnes = 0;
    for (const std::string& literal : literals) {
        if (literal.size() <= kShort) ++shortOnes;
    }
    std::vector<std::vector<std::size_t>> groups;
    if (literals.size() > 24 && shortOnes >= 8 && literals.size() - shortOnes >= 8) {
        groups.resize(2);
        for (std::size_t i = 0; i < literals.size(); ++i) {
            groups[literals[i].size() <= kShort ? 0 : 1].push_back(i);
        }
    } else {
        groups.resize(1);
        for (std::size_t i = 0; i < literals.size(); ++i) groups[0].push_back(i);
    }
    // A larger set goes in halves.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        bool anyShort = false;
        for (std::size_t i : groups[g]) anyShort = anyShort || literals[i].size() <= kShort;
        if (groups[g].size() <= (anyShort ? 32u : 64u)) continue;
        const auto half = static_cast<long>(groups[g].size() / 2);
        groups.emplace_back(groups[g].begin() + half, groups[g].end());
        groups[g].resize(static_cast<std::size_t>(half));
    }
    return groups;
}

}  // namespace
#endif

void MultiSignatureSearch::PrepareSweep() {
#ifdef VANTRELO_HAVE_VECTORSCAN
    const std::vector<const SignatureSearch*>& kinds = kinds_;
    // One kind is searched as fast by its own vector search, without the compile.
    if (g_forceFallback || kinds.size() < 2) return;
    // Each signature's longest run of fixed bytes other than 00 is handed over as a plain
    // literal; MatchAt then checks the whole signature at each candidate. (The literal API
    // takes no literal that starts with 00, one that ends in 00 made the compile some 25
    // times slower, and one made mostly of 00, like 02 00 00 00 00 00, made the sweep of
    // zero-heavy data three times slower.) A signature without two such bytes in a row keeps
    // its own search, which tests its 00 bytes at once. Kinds whose literal is the same,
    // at the same place (the RIFF forms, the two ASF kinds), share it: the sweep's cost
    // grows with the literals, and past 32 it needs two sweeps.
    std::vector<std::string> literals;
    std::vector<unsigned int> ids;
    std::vector<std::size_t> sweptKinds;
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
        const std::string literal(reinterpret_cast<const char*>(pattern.bytes) + bestStart,
                                  static_cast<std::size_t>(bestLength));
        // A candidate's literal ends this many bytes after the signature's first byte.
        const auto span = static_cast<std::uint32_t>(bestStart + bestLength);
        sweptKinds.push_back(k);
        std::size_t id = 0;
        while (id < literals.size() && !(literals[id] == literal && spans_[id] == span)) ++id;
        if (id == literals.size()) {
            literals.push_back(literal);
            ids.push_back(static_cast<unsigned int>(id));
            spans_.push_back(span);
            literalKinds_.emplace_back();
        }
        literalKinds_[id].push_back(k);
    }
    if (literals.empty()) return;
    // Vectorscan picks its engine by the number of literals, and some counts sweep far
    // slower than others: measured here, up to 8 and 17 to 32 literals took 0.028 s per GiB,
    // 9 to 16 and 33 or more 0.067 to 0.09 s. So a set of 9 to 16 is made up to 17 with
    // fillers (ten bytes that a match of is ignored), and a set of more than 32 is swept
    // in two, each made up to 17. Short literals slow the sweep of the others on real data
    // (binaries hold pairs of bytes everywhere): the shipped catalogue's 48 swept in halves
    // took 0.24 s a GiB of real files, its 17 of two and three bytes apart from its 31
    // longer ones 0.17 s (random bytes: 0.14 and 0.12 s). Apart from the short ones the
    // longer ones sweep as fast in one set past 32: 25 short and 47 longer literals took
    // 0.064 s for 256 MiB of real files in two sweeps, 0.079 s with the 47 in halves (random
    // bytes: 0.041 and 0.039 s).
    const std::vector<std::vector<std::size_t>> groups = SweepSets(literals);
    auto nextFiller = static_cast<unsigned int>(literals.size());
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
    for (std::size_t k : sweptKinds) swept_[k] = true;
#endif
}

namespace {

// The positions a and b both fix with different bytes, as bits; a position one of them
// leaves open is no difference.
unsigned DifferingPositions(const SignaturePattern& a, const SignaturePattern& b) {
    unsigned differing = 0;
    for (int i = 0; i < kSignatureLength; ++i) {
        if (!a.isWildcard[i] && !b.isWildcard[i] && a.bytes[i] != b.bytes[i]) differing |= 1u << i;
    }
    return differing;
}

// What every pattern fixes alike, position left open.
SignaturePattern SharedPattern(const std::vector<const SignaturePattern*>& patterns, int position) {
    SignaturePattern shared = *patterns[0];
    for (const SignaturePattern* pattern : patterns) {
        for (int i = 0; i < kSignatureLength; ++i) {
            if (pattern->isWildcard[i] || pattern->bytes[i] != shared.bytes[i]) {
                shared.isWildcard[i] = true;
            }
        }
    }
    shared.isWildcard[position] = true;
    return shared;
}

// Whether a shared search can tell a 00 at position from all the patterns' bytes there (a
// shared search that lets 00 through finds every run of zeros in binary data): it refuses
// 00 itself where the bits those bytes share let it through, unless one of them is 00.
bool SharedSearchRefusesZero(const std::vector<const SignaturePattern*>& patterns, int position) {
    for (const SignaturePattern* pattern : patterns) {
        if (pattern->bytes[position] == 0) return false;
    }
    return true;
}

int FixedCount(const SignaturePattern& pattern) {
    int fixed = 0;
    for (bool wildcard : pattern.isWildcard) fixed += wildcard ? 0 : 1;
    return fixed;
}

}  // namespace

void MultiSignatureSearch::PrepareGroups() {
    groups_.clear();
    grouped_.assign(kinds_.size(), false);
    if (kinds_.size() < 2) return;
    // Kinds of their own search whose signatures differ only in one byte (the Targa rows:
    // 00 00 02 00 00 00 00 00, 00 00 0A ..., -- 00 02 ... with an ID field) share one
    // search of the window for that byte's common bits and the bytes they all fix alike;
    // each member then takes the candidates that are its own. Several own searches of the
    // same bytes cost a pass each.
    constexpr int kLeastShared = 3;
    for (std::size_t a = 0; a < kinds_.size(); ++a) {
        if (swept_[a] || grouped_[a]) continue;
        const SignaturePattern& first = kinds_[a]->pattern;
        // The byte they differ in: where the first differs from another kind in one byte.
        int position = -1;
        for (std::size_t b = a + 1; b < kinds_.size() && position < 0; ++b) {
            if (swept_[b] || grouped_[b]) continue;
            const unsigned differing = DifferingPositions(first, kinds_[b]->pattern);
            if (differing != 0 && (differing & (differing - 1)) == 0) {
                position = __builtin_ctz(differing);
            }
        }
        if (position < 0 || first.isWildcard[position]) continue;
        Group group;
        group.position = position;
        group.members.push_back(a);
        std::vector<const SignaturePattern*> patterns = {&first};
        for (std::size_t b = a + 1; b < kinds_.size(); ++b) {
            if (swept_[b] || grouped_[b]) continue;
            const SignaturePattern& candidate = kinds_[b]->pattern;
            bool fits = !candidate.isWildcard[position];
            for (const SignaturePattern* member : patterns) {
                const unsigned other = DifferingPositions(*member, candidate);
                fits = fits && (other & ~(1u << position)) == 0 && !member->isWildcard[position];
            }
            patterns.push_back(&candidate);
            if (!fits || FixedCount(SharedPattern(patterns, position)) < kLeastShared ||
                !SharedSearchRefusesZero(patterns, position)) {
                patterns.pop_back();
                continue;
            }
            group.members.push_back(b);
        }
        if (group.members.size() < 2) continue;
        std::vector<std::uint8_t> values;
        for (std::size_t member : group.members) {
            const std::uint8_t value = kinds_[member]->pattern.bytes[group.position];
            values.push_back(value);
            group.byValue[value].push_back(member);
            grouped_[member] = true;
        }
        PrepareSharedSearch(SharedPattern(patterns, group.position), group.position, values,
                            group.search);
        groups_.push_back(std::move(group));
    }
}

void MultiSignatureSearch::RefuseAtFirstLook(std::vector<FirstLookRule> rules) {
    firstLooks_ = std::move(rules);
    refused_.assign(firstLooks_.size(), 0);
}

bool MultiSignatureSearch::PassesFirstLook(std::size_t k, std::uint32_t p) const {
    if (firstLooks_.empty()) return true;
    const FirstLookRule& rule = firstLooks_[k];
    // A file that starts before the window, or whose first bytes run past what is held (the
    // source's end among them), is left to its walk.
    if (rule.mayHold == nullptr || p < rule.signatureAt ||
        p - rule.signatureAt + std::uint64_t{rule.count} > held_ ||
        rule.mayHold(window_ + (p - rule.signatureAt))) {
        return true;
    }
    ++refused_[k];
    return false;
}

void MultiSignatureSearch::SearchWindow(const std::uint8_t* window, std::uint32_t length,
                                        std::uint32_t held) {
    window_ = window;
    length_ = length;
    held_ = held;
    sweepFailed_ = true;
    for (std::uint32_t& count : refused_) count = 0;
    ClearMarks();
    for (const Group& group : groups_) SearchGroup(group);
    Sweep();
}

void MultiSignatureSearch::ClearMarks() {
    // A window of many hits of a kind (a run of its signature) leaves no large list behind.
    constexpr std::size_t kMostKept = 4096;
    for (std::size_t k = 0; k < marks_.size(); ++k) {
        std::vector<std::uint16_t>& marks = marks_[k];
        if (marks.capacity() > kMostKept) {
            std::vector<std::uint16_t>().swap(marks);
        } else {
            marks.clear();
        }
        nextMark_[k] = 0;
    }
}

// The group's candidates a block at a time, each confirmed for the members whose byte
// stands where they differ.
void MultiSignatureSearch::SearchGroup(const Group& group) {
    const auto at = static_cast<std::uint32_t>(group.position);
    std::uint32_t found[256];
    for (std::uint32_t from = 0; from < length_;) {
        const std::size_t count =
            FindMatches(group.search, window_, from, length_, found, sizeof found / sizeof *found);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t p = found[i];
            for (std::size_t member : group.byValue[window_[p + at]]) {
                if (MatchesAt(*kinds_[member], window_, p) && PassesFirstLook(member, p)) {
                    Mark(member, p);
                }
            }
        }
    }
}

void MultiSignatureSearch::Sweep() {
#ifdef VANTRELO_HAVE_VECTORSCAN
    if (databases_.empty()) return;
    // A match may run nine bytes past the data, into the source's bytes after the window.
    const std::uint32_t scanned = length_ + static_cast<std::uint32_t>(kSignatureLength) - 1;
    // Should the sweep fail, each kind's own search serves this window.
    sweepFailed_ = false;
    for (void* database : databases_) {
        sweepFailed_ = sweepFailed_ || hs_scan(static_cast<hs_database_t*>(database),
                                               reinterpret_cast<const char*>(window_), scanned, 0,
                                               static_cast<hs_scratch_t*>(scratch_), Match::OnMatch,
                                               this) != HS_SUCCESS;
    }
    if (!sweepFailed_) return;
    // The kinds' own searches start again, counting anew.
    for (std::size_t k = 0; k < refused_.size(); ++k) {
        if (swept_[k]) refused_[k] = 0;
    }
#endif
}

void MultiSignatureSearch::Mark(std::size_t k, std::uint32_t p) {
    std::vector<std::uint16_t>& marks = marks_[k];
    const auto position = static_cast<std::uint16_t>(p);
    // A kind's hits come in rising order from its one literal or group; any other order is
    // kept sorted, each position once.
    if (marks.empty() || marks.back() < position) {
        marks.push_back(position);
        return;
    }
    const auto at = std::lower_bound(marks.begin(), marks.end(), position);
    if (*at != position) marks.insert(at, position);
}

std::uint32_t MultiSignatureSearch::NextHit(std::size_t k, std::uint32_t from) const {
    if (!grouped_[k] && (sweepFailed_ || !swept_[k])) {
        std::uint32_t p = FindNextMatch(*kinds_[k], window_, from, length_);
        while (p < length_ && !PassesFirstLook(k, p)) {
            p = FindNextMatch(*kinds_[k], window_, p + 1, length_);
        }
        return p;
    }
    const std::vector<std::uint16_t>& marks = marks_[k];
    std::uint32_t i = nextMark_[k];
    // Asked again from before where the last answer lay: from the first hit.
    if (i > 0 && marks[i - 1] >= from) i = 0;
    while (i < marks.size() && marks[i] < from) ++i;
    nextMark_[k] = i;
    return i < marks.size() ? marks[i] : length_;
}

}  // namespace vantrelo
