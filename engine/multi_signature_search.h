// Finds every kind's hits in a window when one read serves several kinds.
//
// With Vectorscan (where the build found it) the signatures are searched in one sweep of the
// window and each kind's confirmed positions are marked; kinds whose signatures differ only
// in one byte share one vector search; every other kind's own vector search runs over the
// window, which is still in the cache. Every position is confirmed by MatchAt, so each way
// gives exactly MatchAt's hits.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/signature_search.h"

namespace vantrelo {

// How a kind's hits may be refused as they are found: by its walker's first look at the
// bytes from the file's start (signatureAt bytes before the signature) on, where all count of
// them are in the window.
struct FirstLookRule {
    bool (*mayHold)(const std::uint8_t* start) = nullptr;  // null: every hit is kept
    std::uint32_t count = 0;
    std::uint32_t signatureAt = 0;
};

class MultiSignatureSearch {
  public:
    MultiSignatureSearch() = default;
    ~MultiSignatureSearch();
    MultiSignatureSearch(const MultiSignatureSearch&) = delete;
    MultiSignatureSearch& operator=(const MultiSignatureSearch&) = delete;

    // Takes the kinds' searches, which must stay in place while this is used.
    void Prepare(const std::vector<const SignatureSearch*>& kinds);

    // Searches the kinds that prepared has, with its compiled signatures (prepared must stay
    // in place while this is used) but scratch space and marks of its own, so that another
    // thread can search with it at the same time.
    void PrepareAsCopyOf(const MultiSignatureSearch& prepared);

    std::size_t KindCount() const { return kinds_.size(); }

    // From now on, kind k's hits that rules[k] refuses are counted instead of kept (one rule
    // per kind, or none at all).
    void RefuseAtFirstLook(std::vector<FirstLookRule> rules);

    // Searches a window of length bytes followed by kWindowPadding bytes of 00, before the
    // kinds' hits in it are asked for; held of its bytes (length and the look-ahead past
    // it) are the source's own.
    void SearchWindow(const std::uint8_t* window, std::uint32_t length, std::uint32_t held);
    void SearchWindow(const std::uint8_t* window, std::uint32_t length) {
        SearchWindow(window, length, length);
    }

    // Kind k's first hit p with from <= p < length in the window last searched, or length.
    // Ask in rising order: the hits passed over on the way are counted as refused.
    std::uint32_t NextHit(std::size_t k, std::uint32_t from) const;

    // How many of kind k's hits in the window last searched its first look refused, once
    // NextHit has passed them all.
    std::uint32_t Refused(std::size_t k) const { return refused_.empty() ? 0 : refused_[k]; }

  private:
    struct Match;
    void Release();
    void AllocateMarks();
    void PrepareSweep();
    void PrepareGroups();
    void ClearMarks();
    struct Group;
    void SearchGroup(const Group& group);
    void Sweep();
    void Mark(std::size_t k, std::uint32_t p);
    // False, counted, when kind k's first look refuses its hit at p.
    bool PassesFirstLook(std::size_t k, std::uint32_t p) const;

    std::vector<const SignatureSearch*> kinds_;
    // Vectorscan's compiled signatures (one or two sets) and its scratch space, or none.
    std::vector<void*> databases_;
    bool ownsDatabases_ = true;
    void* scratch_ = nullptr;
    // For each literal of the sweep: how far it ends from its signatures' first byte, and
    // the kinds whose signature it stands for.
    std::vector<std::uint32_t> spans_;
    std::vector<std::vector<std::size_t>> literalKinds_;
    // Per kind, where its hits lie in the window last searched, rising, and how far NextHit
    // has come through them. A list, not a bit a position: a kind has a few hits a window,
    // and a bitmap a kind (8 KiB, in every thread's search, each page kept once a hit had
    // marked it) made the shipped catalogue's search 0.6 MiB larger for each thread.
    std::vector<std::vector<std::uint16_t>> marks_;
    mutable std::vector<std::uint32_t> nextMark_;
    // Which kinds the sweep finds (the others keep their own search), and whether the sweep
    // of the window last searched failed.
    std::vector<bool> swept_;
    bool sweepFailed_ = true;
    // Kinds of their own search whose signatures differ only in one byte: one search of the
    // window finds the candidates of all of them, and each member takes its own.
    struct Group {
        SignatureSearch search;
        int position = 0;
        std::vector<std::size_t> members;
        // The members by their byte at position, in the order of members.
        std::vector<std::size_t> byValue[256];
    };
    std::vector<Group> groups_;
    std::vector<bool> grouped_;
    const std::uint8_t* window_ = nullptr;
    std::uint32_t length_ = 0;
    std::uint32_t held_ = 0;
    std::vector<FirstLookRule> firstLooks_;
    mutable std::vector<std::uint32_t> refused_;
};

// Whether this build has Vectorscan; tests force the fallback to cover it too.
bool VectorscanBuiltIn();
void ForceMultiSearchFallback(bool fallback);
bool MultiSearchFallbackForced();

}  // namespace vantrelo
