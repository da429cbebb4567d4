// vantrelo-rejected-hit-bench: what a hit costs that is no file of its kind.
//
//   vantrelo-rejected-hit-bench CATALOGUE MEGABYTES
//
// For every kind of CATALOGUE that names a structure, writes MEGABYTES of random bytes with
// the kind's signature laid every 1,000 bytes (its wildcards random, as the bytes after it),
// page-cached, and runs a dry search of that kind alone on one thread (no thread reading
// ahead) twice: over those bytes and over the same bytes without the signatures. Prints the
// hits, how many of them the walk refused, the reads of the source the search made beyond
// one per window, and the time each hit adds: with the refused hits told one by one (as a
// report that lists them asks), and counted (as a search without such a report, where
// walkers' first looks refuse most of them as they are found).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/compile_signature.h"
#include "catalogue/format_table.h"
#include "catalogue/load_format_definitions.h"
#include "core/file_services.h"
#include "core/globals.h"
#include "core/host.h"
#include "core/path_text.h"
#include "core/scan_window.h"
#include "engine/search_request.h"
#include "quiet_host.h"

namespace {

using namespace vantrelo;

using bench::QuietHost;

class Counter final : public SearchObserver {
  public:
    explicit Counter(bool eachRefused = true) : eachRefused_(eachRefused) {}
    void OnHit(const HitRecord& hit) override {
        ++hits;
        if (hit.sizing.reason == NoFileReason::StructureDoesNotHold) ++refused;
    }
    bool WantsEachRefusedHit() const override { return eachRefused_; }
    void OnRefusedHits(const RefusedHits& counted) override {
        hits += static_cast<long>(counted.count);
        refused += static_cast<long>(counted.count);
    }
    long hits = 0;
    long refused = 0;

  private:
    bool eachRefused_;
};

struct Run {
    double seconds = 0;
    std::uint64_t reads = 0;
};

// The best of five dry searches of row alone.
Run Search(QuietHost& host, int row, const char16_t* source, const char16_t* destination,
           Counter& counter) {
    Run best{1e9, 0};
    for (int rep = 0; rep < 5; ++rep) {
        Counter told(counter.WantsEachRefusedHit());
        SearchRequest request;
        request.sourcePath = source;
        request.destinationPath = destination;
        request.rows = {row};
        request.mode = SearchMode::OneRead;
        request.readAheadWorkers = 0;
        request.dryRun = true;
        request.observer = &told;
        g_stopRequested = 0;
        const ReadCount before = ReadsSoFar();
        const auto start = std::chrono::steady_clock::now();
        RunSearch(host, request);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best.seconds) best = {seconds, ReadsSoFar().calls - before.calls};
        counter = told;
    }
    return best;
}

void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vantrelo-rejected-hit-bench CATALOGUE MEGABYTES\n", stderr);
        return 2;
    }
    QuietHost host("vantrelo-rejected-hit-bench");
    LoadFormatDefinitions(host, argv[1]);
    const std::size_t size = std::stoull(argv[2]) * 1000000ull;
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / "vantrelo-rejected-hit-bench";
    std::filesystem::create_directories(work);
    const std::string strayName = (work / "strays.bin").string();
    const std::string plainName = (work / "plain.bin").string();
    char16_t strays[kPathUnits];
    char16_t plain[kPathUnits];
    char16_t destination[kPathUnits];
    BytesToPathUnits(strayName.c_str(), strays, kPathUnits);
    BytesToPathUnits(plainName.c_str(), plain, kPathUnits);
    BytesToPathUnits(work.string().c_str(), destination, kPathUnits);

    std::mt19937 random(11);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    Write(plainName, bytes);
    const std::uint64_t windows = (size + kWindowSize - 1) / kWindowSize;

    std::printf("%-5s %-8s %8s %8s %12s %12s %14s\n", "kind", "walker", "hits", "refused",
                "extra reads", "ns/hit told", "ns/hit counted");
    for (int row = 0; row < host.rows; ++row) {
        const FormatDefinition& entry = FormatTable[row];
        if (entry.structure[0] == '\0') continue;
        SignaturePattern pattern;
        if (!CompileSignature(entry, pattern).empty()) continue;
        std::string laid = bytes;
        constexpr auto kLength = static_cast<std::size_t>(kSignatureLength);
        for (std::size_t at = 500; at + kLength < size; at += 1000) {
            for (std::size_t k = 0; k < kLength; ++k) {
                if (!pattern.isWildcard[k]) laid[at + k] = static_cast<char>(pattern.bytes[k]);
            }
        }
        Write(strayName, laid);
        double perHit[2] = {};
        Counter counted(false);
        Run countedRun;
        for (bool each : {true, false}) {
            Counter withStrays(each);
            Counter without(each);
            const Run stray = Search(host, row, strays, destination, withStrays);
            const Run base = Search(host, row, plain, destination, without);
            const long added = withStrays.hits - without.hits;
            perHit[each ? 0 : 1] =
                added > 0 ? 1e9 * (stray.seconds - base.seconds) / double(added) : 0.0;
            if (!each) {
                counted = withStrays;
                countedRun = stray;
            }
        }
        std::printf("%-5s %-8s %8ld %8ld %12lld %12.0f %14.0f\n", entry.extension, entry.structure,
                    counted.hits, counted.refused,
                    static_cast<long long>(countedRun.reads) - static_cast<long long>(windows),
                    perHit[0], perHit[1]);
    }
    std::filesystem::remove(strayName);
    std::filesystem::remove(plainName);
    return 0;
}
