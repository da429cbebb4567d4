// Runs one search both ways, in one read and kind by kind, and keeps everything a user or a
// report could see of each, so that a test can require the two to be the same.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/compile_signature.h"
#include "catalogue/format_table.h"
#include "core/globals.h"
#include "core/path_text.h"
#include "engine/multi_signature_search.h"
#include "engine/search_request.h"
#include "support/native_path.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {

// One hit as the observer was told of it.
struct ToldHit {
    int row = 0;
    std::uint64_t offset = 0;
    std::int64_t size = 0;
    NoFileReason reason = NoFileReason::None;
    bool written = false;
    std::string name;
    std::uint64_t bytesWritten = 0;
    bool cutByStop = false;
    bool holdsUnreadBytes = false;
    // A file in two pieces: where the second begins, from the first's end.
    std::uint64_t joinAt = 0;
    std::uint64_t resumeAt = 0;
    // How many places the look for a second piece tried, and how many held.
    std::uint32_t joinsTried = 0;
    std::uint32_t joinsHeld = 0;
    Bytes bytes;

    auto Key() const {
        return std::tie(row, offset, size, reason, written, name, bytesWritten, cutByStop,
                        holdsUnreadBytes, joinAt, resumeAt, joinsTried, joinsHeld, bytes);
    }
    bool operator==(const ToldHit& other) const { return Key() == other.Key(); }
};

inline void PrintTo(const ToldHit& hit, std::ostream* out) {
    *out << "row " << hit.row << " at " << hit.offset << " size " << hit.size << " '" << hit.name
         << "' " << hit.bytesWritten << " bytes";
    if (hit.joinsTried > 0) {
        *out << ", " << hit.joinsTried << " joins tried, " << hit.joinsHeld << " held";
    }
}

class TellingObserver : public SearchObserver {
  public:
    explicit TellingObserver(bool wantsBytes, bool eachRefused = true)
        : wantsBytes_(wantsBytes), eachRefused_(eachRefused) {}
    void OnHit(const HitRecord& hit) override {
        ToldHit told;
        told.row = hit.row;
        told.offset = hit.offset;
        told.size = hit.sizing.size;
        told.reason = hit.sizing.reason;
        told.written = hit.written;
        if (hit.outputPath != nullptr) {
            told.name =
                std::filesystem::path(PathUnitsToString(hit.outputPath)).filename().string();
        }
        told.bytesWritten = hit.bytesWritten;
        told.cutByStop = hit.cutByStop;
        told.holdsUnreadBytes = hit.holdsUnreadBytes;
        told.joinAt = hit.sizing.joinAt;
        told.resumeAt = hit.sizing.resumeAt;
        told.joinsTried = hit.sizing.joinsTried;
        told.joinsHeld = hit.sizing.joinsHeld;
        told.bytes.swap(pending_);
        hits.push_back(std::move(told));
    }
    bool WantsBytes() const override { return wantsBytes_; }
    void OnBytes(const std::uint8_t* data, std::size_t count) override {
        pending_.insert(pending_.end(), data, data + count);
    }
    bool WantsEachRefusedHit() const override { return eachRefused_; }
    void OnRefusedHits(const RefusedHits& refused) override {
        EXPECT_EQ(refused.reason, NoFileReason::StructureDoesNotHold);
        EXPECT_GT(refused.count, 0u);
        refusedCounts[refused.row] += refused.count;
    }
    std::vector<ToldHit> hits;
    // What OnRefusedHits counted, row by row.
    std::map<int, std::uint64_t> refusedCounts;

  private:
    bool wantsBytes_;
    bool eachRefused_;
    Bytes pending_;
};

// The hits a walk refused, row by row, and the other hits as they were told.
inline std::map<int, std::uint64_t> RefusedByRow(const std::vector<ToldHit>& hits) {
    std::map<int, std::uint64_t> counts;
    for (const ToldHit& hit : hits) {
        if (hit.reason == NoFileReason::StructureDoesNotHold) ++counts[hit.row];
    }
    return counts;
}

inline std::vector<ToldHit> WithoutRefused(std::vector<ToldHit> hits) {
    std::erase_if(
        hits, [](const ToldHit& hit) { return hit.reason == NoFileReason::StructureDoesNotHold; });
    return hits;
}

// Everything one search left: its result, what it showed, what it counted, the
// destination's files with their bytes, and what it told the observer.
struct ModeRun {
    SearchResult result;
    std::vector<std::string> messages;
    int filesFound = 0;
    std::map<std::string, Bytes> files;
    std::vector<ToldHit> hits;
    std::map<int, std::uint64_t> refusedCounts;
};

struct ModeOptions {
    SearchMode mode = SearchMode::OneRead;
    // Our own search kind by kind instead of Vectorscan's one sweep.
    bool fallback = false;
    bool dryRun = false;
    // The observer asks for the bytes, so that copies go through the program's buffer.
    bool wantsBytes = false;
    // Threads reading windows ahead of the one read: -1 as many as suit the machine, 0 none.
    int readAheadWorkers = -1;
    // The observer wants each hit that a walk refuses told; otherwise they are counted.
    bool eachRefused = true;
    // Search inside what compressed streams decode to.
    bool decompress = false;
};

inline std::map<std::string, Bytes> FilesIn(const std::filesystem::path& directory) {
    std::map<std::string, Bytes> files;
    for (const std::string& name : ListNames(directory)) files[name] = ReadBytes(directory / name);
    return files;
}

// Searches source for rows into destination, which is first emptied and given the files of
// pre (name and contents).
inline ModeRun RunInMode(RecordingHost& host, const std::filesystem::path& source,
                         const std::filesystem::path& destination, const std::vector<int>& rows,
                         const ModeOptions& options, const std::map<std::string, Bytes>& pre = {}) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(destination, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    for (const auto& [name, bytes] : pre) WriteBytes(destination / name, bytes);
    char16_t sourceUnits[kPathUnits];
    char16_t destinationUnits[kPathUnits];
    EXPECT_TRUE(StorePathUnits(source, sourceUnits));
    EXPECT_TRUE(StorePathUnits(destination, destinationUnits));
    TellingObserver observer(options.wantsBytes, options.eachRefused);
    SearchRequest request;
    request.sourcePath = sourceUnits;
    request.destinationPath = destinationUnits;
    request.rows = rows;
    request.mode = options.mode;
    request.dryRun = options.dryRun;
    request.readAheadWorkers = options.readAheadWorkers;
    request.decompress = options.decompress;
    request.observer = &observer;
    host.messages.clear();
    g_stopRequested = 0;
    g_filesFound = 0;
    ForceMultiSearchFallback(options.fallback);
    ModeRun run;
    run.result = RunSearch(host, request);
    ForceMultiSearchFallback(false);
    g_stopRequested = 0;
    for (const ShownMessage& m : host.messages) run.messages.push_back(m.text);
    run.filesFound = g_filesFound;
    run.files = FilesIn(destination);
    run.hits = std::move(observer.hits);
    run.refusedCounts = std::move(observer.refusedCounts);
    return run;
}

// The rows of a one-read search whose files wait until the read is over: those whose
// extension an earlier selected row has.
inline std::set<int> HeldRows(const std::vector<int>& rows) {
    std::set<int> held;
    std::set<std::string> seen;
    for (int row : rows) {
        SignaturePattern pattern;
        if (!CompileSignature(FormatTable[row], pattern).empty()) break;
        if (!seen.insert(pattern.extension).second) held.insert(row);
    }
    return held;
}

// The per-kind hits in the order a one read tells them: window by window (the window of the
// signature, which may lie inside the file), rows in order, each row's in offset order; the
// hits of held rows that reach the writer come after the read, row by row.
inline std::vector<ToldHit> InOneReadOrder(std::vector<ToldHit> hits,
                                           const std::vector<int>& rows) {
    const std::set<int> held = HeldRows(rows);
    std::map<int, std::size_t> place;
    std::map<int, std::uint64_t> into;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        place.emplace(rows[i], i);
        SignaturePattern pattern;
        CompileSignature(FormatTable[rows[i]], pattern);
        into[rows[i]] = pattern.signatureAt;
    }
    const auto key = [&](const ToldHit& hit) {
        const bool afterRead = held.count(hit.row) != 0 &&
                               hit.reason != NoFileReason::StructureDoesNotHold &&
                               hit.reason != NoFileReason::Stopped;
        return std::make_tuple(afterRead, afterRead ? 0 : (hit.offset + into[hit.row]) / 65535,
                               place[hit.row], hit.offset);
    };
    std::stable_sort(hits.begin(), hits.end(),
                     [&](const ToldHit& a, const ToldHit& b) { return key(a) < key(b); });
    return hits;
}

// The one read, with Vectorscan's sweep and with each kind's own search, gives what the
// per-kind passes give: the same files with the same bytes, result, messages and count, and
// the same hits told in the one read's order (where hits wait for walks that go on apart,
// each row's in its order: the rows' hits may come between each other). Returns the
// per-kind run.
inline ModeRun ExpectOneReadAsPerKind(RecordingHost& host, const std::filesystem::path& source,
                                      const std::filesystem::path& destination,
                                      const std::vector<int>& rows, bool dryRun = false,
                                      const std::map<std::string, Bytes>& pre = {},
                                      bool hitsWait = false) {
    const auto byRow = [hitsWait](std::vector<ToldHit>& hits) {
        if (!hitsWait) return;
        std::stable_sort(hits.begin(), hits.end(),
                         [](const ToldHit& a, const ToldHit& b) { return a.row < b.row; });
    };
    ModeRun perKind =
        RunInMode(host, source, destination, rows, {SearchMode::PerKind, false, dryRun, true}, pre);
    const std::vector<ToldHit> expectedOrder = InOneReadOrder(perKind.hits, rows);
    // Each way of finding the hits with each way of copying, read ahead by the machine's
    // workers, by one or by three, and by none; the hits that walks refuse told one by one,
    // or counted (and most of them refused as they are found).
    struct Way {
        bool fallback;
        bool wantsBytes;
        int workers;
        bool eachRefused = true;
        SearchMode mode = SearchMode::OneRead;
    };
    for (const Way& way :
         {Way{false, false, -1}, Way{false, true, 0}, Way{false, false, 3}, Way{true, true, 1},
          Way{true, false, 0}, Way{false, false, -1, false}, Way{false, true, 0, false},
          Way{true, false, 2, false}, Way{false, true, 0, false, SearchMode::PerKind}}) {
        SCOPED_TRACE(std::string(way.mode == SearchMode::PerKind ? "per kind, " : "") +
                     (way.fallback ? "each kind's own search" : "one sweep") +
                     (way.wantsBytes ? ", bytes through the buffer" : ", kernel copy") +
                     ", workers " + std::to_string(way.workers) +
                     (way.eachRefused ? "" : ", refused hits counted"));
        ModeRun oneRead = RunInMode(
            host, source, destination, rows,
            {way.mode, way.fallback, dryRun, way.wantsBytes, way.workers, way.eachRefused}, pre);
        EXPECT_EQ(oneRead.result.outcome, perKind.result.outcome);
        EXPECT_EQ(oneRead.result.message, perKind.result.message);
        EXPECT_EQ(oneRead.result.filesWritten, perKind.result.filesWritten);
        EXPECT_EQ(oneRead.result.bytesWritten, perKind.result.bytesWritten);
        EXPECT_EQ(oneRead.result.readErrors, perKind.result.readErrors);
        EXPECT_EQ(oneRead.messages, perKind.messages);
        EXPECT_EQ(oneRead.filesFound, perKind.filesFound);
        std::vector<std::string> oneNames, perNames;
        for (const auto& [name, bytes] : oneRead.files) oneNames.push_back(name);
        for (const auto& [name, bytes] : perKind.files) perNames.push_back(name);
        EXPECT_EQ(oneNames, perNames);
        EXPECT_TRUE(oneRead.files == perKind.files) << "the files' bytes differ";
        std::vector<ToldHit> expected =
            way.mode == SearchMode::PerKind ? perKind.hits : expectedOrder;
        if (!way.eachRefused) {
            expected = WithoutRefused(expected);
            EXPECT_EQ(oneRead.refusedCounts, RefusedByRow(perKind.hits));
        } else {
            EXPECT_TRUE(oneRead.refusedCounts.empty());
        }
        if (!way.wantsBytes) {
            for (ToldHit& hit : oneRead.hits) hit.bytes.clear();
            for (ToldHit& hit : expected) hit.bytes.clear();
        }
        byRow(oneRead.hits);
        byRow(expected);
        EXPECT_EQ(oneRead.hits, expected);
    }
    return perKind;
}

}  // namespace vantrelo::testing
