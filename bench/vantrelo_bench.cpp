// vantrelo-bench: makes benchmark sources and times the search against a plain read.
//
//   vantrelo-bench random PATH BYTES [SEED]
//       BYTES of pseudo-random data.
//   vantrelo-bench zeros PATH BYTES PERCENT [SEED]
//       Each byte 00 with PERCENT % chance, otherwise a random byte from 01 to FF.
//   vantrelo-bench tiles PATH BYTES TILE [SEED]
//       Random data cut into hits of TILE bytes: each starts with the ten bytes
//       "VANTRELOBK" and a 32-bit little-endian size field holding TILE (sizeoffset 10).
//   vantrelo-bench lay PATH BYTES COUNT FILE...
//       A sparse file of BYTES holding COUNT copies of the FILEs in turn, spread evenly
//       over it (the last 64 MiB kept free); the gaps read as 00.
//   vantrelo-bench scan [--reps N] [--level portable|sse2] [--mode one-read|per-kind]
//                       [--workers N] [--fallback] [--dry-run] CATALOGUE KINDS SOURCE DESTINATION
//       Alternates a plain read of SOURCE in 65,535-byte blocks with a whole search of the
//       comma-separated KINDS (or "all"), N times each, and prints the median times, the
//       search's share of the read's throughput, and the allocations made while searching.
//       DESTINATION is emptied of File* before each search. --level forces a lower level
//       of the candidate search than the processor's best; --mode picks one read for all
//       kinds (the default) or a pass per kind; --fallback makes the one read use each
//       kind's own search instead of Vectorscan's sweep; --dry-run finds and sizes every
//       hit but writes nothing; --workers sets how many threads read and search windows
//       ahead of the one read's scan (0: none, the scan reads each window itself).
//   vantrelo-bench search [--mode one-read|per-kind] [--workers N] [--fallback] [--dry-run]
//                         CATALOGUE KINDS SOURCE DESTINATION
//       One whole search, as a process of its own (for hyperfine and GNU time beside dd
//       and cp); prints the files written.
//   vantrelo-bench probe [--reps N] CATALOGUE KIND SOURCE
//       Finds KIND's hits window by window as the scan does, and times its size rule alone
//       on each (no output is written): the cost of a hit's size, and the allocations.
//   vantrelo-bench level
//       The candidate search's level on this processor.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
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
#include "engine/multi_signature_search.h"
#include "engine/search_request.h"
#include "engine/signature_search.h"
#include "engine/size_resolution.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Counts every allocation the process makes through operator new, over-aligned ones too.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}

namespace {

using namespace vantrelo;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBlock = 65535;

// xorshift64*: fast, and the same bytes for the same seed on every machine.
struct Random {
    explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    std::uint64_t state;
};

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "vantrelo-bench: %s\n", why.c_str());
    std::exit(2);
}

std::uint64_t Number(const char* text) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') Fail(std::string("not a number: ") + text);
    return value;
}

int CreateOutput(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail(std::string("cannot create ") + path);
    return fd;
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        ssize_t put = pwrite(fd, data, count, static_cast<off_t>(offset));
        if (put <= 0) Fail("write failed");
        data += put;
        count -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
}

// Writes bytes of the source in 1 MiB pieces made by fill(piece, offset of piece).
template <typename Fill>
void MakeSource(const char* path, std::uint64_t bytes, Fill fill) {
    int fd = CreateOutput(path);
    std::vector<std::uint8_t> piece(1 << 20);
    for (std::uint64_t offset = 0; offset < bytes; offset += piece.size()) {
        std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), bytes - offset));
        fill(piece, offset);
        WriteAll(fd, piece.data(), count, offset);
    }
    close(fd);
}

void FillRandom(std::vector<std::uint8_t>& piece, Random& random) {
    for (std::size_t i = 0; i < piece.size(); i += 8) {
        std::uint64_t value = random.Next();
        std::memcpy(piece.data() + i, &value, 8);
    }
}

int MakeRandom(int argc, char** argv) {
    if (argc < 4) Fail("random PATH BYTES [SEED]");
    Random random(argc > 4 ? Number(argv[4]) : 1);
    MakeSource(argv[2], Number(argv[3]),
               [&](std::vector<std::uint8_t>& piece, std::uint64_t) { FillRandom(piece, random); });
    return 0;
}

int MakeZeros(int argc, char** argv) {
    if (argc < 5) Fail("zeros PATH BYTES PERCENT [SEED]");
    const std::uint64_t percent = Number(argv[4]);
    Random random(argc > 5 ? Number(argv[5]) : 1);
    MakeSource(argv[2], Number(argv[3]), [&](std::vector<std::uint8_t>& piece, std::uint64_t) {
        for (std::uint8_t& byte : piece) {
            std::uint64_t value = random.Next() >> 32;
            byte = (value % 100) < percent ? 0 : static_cast<std::uint8_t>(1 + (value >> 8) % 255);
        }
    });
    return 0;
}

int MakeTiles(int argc, char** argv) {
    if (argc < 5) Fail("tiles PATH BYTES TILE [SEED]");
    const std::uint64_t tile = Number(argv[4]);
    if (tile < 14 || tile > 0xFFFFFFFFu || (1u << 20) % tile != 0) {
        Fail("TILE must divide 1 MiB and hold the 14-byte header");
    }
    Random random(argc > 5 ? Number(argv[5]) : 1);
    const auto size = static_cast<std::uint32_t>(tile);
    MakeSource(argv[2], Number(argv[3]), [&](std::vector<std::uint8_t>& piece, std::uint64_t) {
        FillRandom(piece, random);
        for (std::size_t at = 0; at < piece.size(); at += tile) {
            std::memcpy(piece.data() + at, "VANTRELOBK", 10);
            for (int i = 0; i < 4; ++i)
                piece[at + 10 + static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(size >> (8 * i));
        }
    });
    return 0;
}

std::vector<std::uint8_t> ReadWhole(const char* path) {
    std::vector<std::uint8_t> bytes;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(std::string("cannot open ") + path);
    std::uint8_t buffer[kBlock];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    close(fd);
    return bytes;
}

int MakeLaid(int argc, char** argv) {
    if (argc < 6) Fail("lay PATH BYTES COUNT FILE...");
    const std::uint64_t bytes = Number(argv[3]);
    const std::uint64_t count = Number(argv[4]);
    std::vector<std::vector<std::uint8_t>> files;
    for (int i = 5; i < argc; ++i) files.push_back(ReadWhole(argv[i]));
    const std::uint64_t reserve = std::min<std::uint64_t>(64ull << 20, bytes / 2);
    const std::uint64_t step = count == 0 ? 0 : (bytes - reserve) / count;
    int fd = CreateOutput(argv[2]);
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) Fail("cannot size the source");
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::vector<std::uint8_t>& file = files[i % files.size()];
        if (file.size() > step) Fail("the files do not fit between the hits");
        WriteAll(fd, file.data(), file.size(), i * step);
    }
    close(fd);
    return 0;
}

// A front end with nothing to show: the list holds the catalogue's rows.
class BenchHost final : public Host {
  public:
    void ShowMessage(const char* text, const char*, MessageIcon, MessageOwner) override {
        std::fprintf(stderr, "vantrelo-bench: the search says: %s\n", text);
        failed = true;
    }
    void SetStatusText(const char*) override {}
    void SetProgress(int) override {}
    void PumpMessages() override {}
    int ListRowCount() override { return static_cast<int>(extensions.size()); }
    bool IsRowSelected(int row) override { return selected[static_cast<std::size_t>(row)]; }
    void InsertListRow(int row, const char* extension, FormatCategory, const char*,
                       const char*) override {
        extensions.insert(extensions.begin() + row, extension);
        selected.insert(selected.begin() + row, false);
    }
    void EndDialog(int) override { failed = true; }

    std::vector<std::string> extensions;
    std::vector<bool> selected;
    bool failed = false;
};

void SelectKinds(BenchHost& host, const std::string& kinds) {
    std::size_t start = 0;
    while (start <= kinds.size()) {
        std::size_t end = kinds.find(',', start);
        if (end == std::string::npos) end = kinds.size();
        std::string kind = kinds.substr(start, end - start);
        bool found = false;
        for (std::size_t row = 0; row < host.extensions.size(); ++row) {
            if (kind == "all" || strcasecmp(kind.c_str(), host.extensions[row].c_str()) == 0) {
                host.selected[row] = true;
                found = true;
            }
        }
        if (!found) Fail("no kind " + kind + " in the catalogue");
        start = end + 1;
    }
}

double PlainRead(const char* path, std::uint64_t* total) {
    static std::uint8_t buffer[kBlock];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(std::string("cannot open ") + path);
    auto begin = Clock::now();
    std::uint64_t sum = 0;
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        sum += static_cast<std::uint64_t>(got);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    close(fd);
    *total = sum;
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const char* LevelName(SearchLevel level) {
    switch (level) {
        case SearchLevel::Avx2:
            return "avx2";
        case SearchLevel::Sse2:
            return "sse2";
        case SearchLevel::Portable:
            return "portable";
    }
    return "?";
}

const char* ModeName(SearchMode mode) {
    if (mode == SearchMode::PerKind) return "a pass per kind";
    if (!VectorscanBuiltIn()) return "one read, each kind's own search (built without Vectorscan)";
    return MultiSearchFallbackForced() ? "one read, each kind's own search (forced)"
                                       : "one read, Vectorscan's sweep";
}

// Empties destination of what a search wrote there (File*), creating it when missing.
void ClearOutputs(const std::filesystem::path& destination) {
    std::filesystem::create_directories(destination);
    for (const auto& entry : std::filesystem::directory_iterator(destination)) {
        if (entry.is_regular_file() && entry.path().filename().string().rfind("File", 0) == 0) {
            std::filesystem::remove(entry.path());
        }
    }
}

// The search a front end would run: the selected rows, in the given mode.
// How many threads read ahead in the one read (--workers); -1: as many as suit the machine.
int g_workers = -1;

SearchResult RunSelected(BenchHost& host, SearchMode mode, bool dryRun = false) {
    SearchRequest request;
    request.sourcePath = g_sourcePath;
    request.destinationPath = g_destinationPath;
    request.rows = SelectedRows(host);
    request.mode = mode;
    request.dryRun = dryRun;
    request.readAheadWorkers = g_workers;
    return RunSearch(host, request);
}

int Scan(int argc, char** argv) {
    int reps = 5;
    int first = 2;
    SearchMode mode = SearchMode::OneRead;
    bool dryRun = false;
    for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
        const std::string option = argv[first];
        const std::string value = argv[first + 1];
        if (option == "--fallback" || option == "--dry-run") {
            if (option == "--fallback") ForceMultiSearchFallback(true);
            dryRun = dryRun || option == "--dry-run";
            --first;
        } else if (option == "--reps") {
            reps = static_cast<int>(Number(value.c_str()));
        } else if (option == "--workers") {
            g_workers = static_cast<int>(Number(value.c_str()));
        } else if (option == "--level" && (value == "portable" || value == "sse2")) {
            ForceSearchLevel(value == "sse2" ? SearchLevel::Sse2 : SearchLevel::Portable);
        } else if (option == "--mode" && (value == "one-read" || value == "per-kind")) {
            mode = value == "one-read" ? SearchMode::OneRead : SearchMode::PerKind;
        } else {
            Fail("unknown option " + option + " " + value);
        }
    }
    if (argc - first != 4 || reps < 1) {
        Fail(
            "scan [--reps N] [--level portable|sse2] [--mode one-read|per-kind] [--workers N] "
            "[--fallback] "
            "CATALOGUE KINDS SOURCE DESTINATION");
    }
    const char* catalogue = argv[first];
    const std::string kinds = argv[first + 1];
    const char* source = argv[first + 2];
    const std::filesystem::path destination = argv[first + 3];

    BenchHost host;
    LoadFormatDefinitions(host, catalogue);
    if (host.failed) Fail("the catalogue could not be loaded");
    SelectKinds(host, kinds);
    if (!BytesToPathUnits(source, g_sourcePath, kPathUnits) ||
        !BytesToPathUnits(destination.c_str(), g_destinationPath, kPathUnits)) {
        Fail("path too long");
    }

    std::vector<double> readTimes;
    std::vector<double> searchTimes;
    std::uint64_t bytes = 0;
    long allocations = 0;
    int found = 0;
    for (int rep = 0; rep < reps; ++rep) {
        readTimes.push_back(PlainRead(source, &bytes));
        ClearOutputs(destination);
        g_stopRequested = 0;
        g_filesFound = 0;
        long before = g_allocations.load();
        auto begin = Clock::now();
        const SearchResult result = RunSelected(host, mode, dryRun);
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        allocations = g_allocations.load() - before;
        searchTimes.push_back(seconds);
        found = g_filesFound;
        if (result.outcome != SearchOutcome::Finished || host.failed) Fail("the search failed");
    }
    const double read = Median(readTimes);
    const double search = Median(searchTimes);
    const double mib = static_cast<double>(bytes) / (1 << 20);
    std::printf("source %s: %.0f MiB; kinds %s (%zu); %s; level %s; %d runs each, medians\n",
                source, mib, kinds.c_str(), SelectedRows(host).size(), ModeName(mode),
                LevelName(CurrentSearchLevel()), reps);
    std::printf("  plain read  %8.3f s  %8.0f MiB/s\n", read, mib / read);
    std::printf("  search      %8.3f s  %8.0f MiB/s  found %d\n", search, mib / search, found);
    std::printf("  ratio       %8.2f of the plain read's throughput (%.2f for the best runs)\n",
                read / search,
                *std::min_element(readTimes.begin(), readTimes.end()) /
                    *std::min_element(searchTimes.begin(), searchTimes.end()));
    std::printf("  allocations %8ld while searching (the last run)\n", allocations);
    return 0;
}

int Search(int argc, char** argv) {
    SearchMode mode = SearchMode::OneRead;
    bool dryRun = false;
    int first = 2;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        const std::string option = argv[first];
        if (option == "--fallback") {
            ForceMultiSearchFallback(true);
        } else if (option == "--dry-run") {
            dryRun = true;
        } else if (option == "--workers" && first + 1 < argc) {
            g_workers = static_cast<int>(Number(argv[++first]));
        } else if (option == "--mode" && first + 1 < argc) {
            const std::string value = argv[++first];
            if (value != "one-read" && value != "per-kind") Fail("unknown mode " + value);
            mode = value == "one-read" ? SearchMode::OneRead : SearchMode::PerKind;
        } else {
            Fail("unknown option " + option);
        }
    }
    if (argc - first != 4) {
        Fail(
            "search [--mode one-read|per-kind] [--workers N] [--fallback] [--dry-run] CATALOGUE "
            "KINDS SOURCE "
            "DESTINATION");
    }
    BenchHost host;
    LoadFormatDefinitions(host, argv[first]);
    if (host.failed) Fail("the catalogue could not be loaded");
    SelectKinds(host, argv[first + 1]);
    std::filesystem::create_directories(argv[first + 3]);
    if (!BytesToPathUnits(argv[first + 2], g_sourcePath, kPathUnits) ||
        !BytesToPathUnits(argv[first + 3], g_destinationPath, kPathUnits)) {
        Fail("path too long");
    }
    const SearchResult result = RunSelected(host, mode, dryRun);
    if (result.outcome != SearchOutcome::Finished || host.failed) Fail("the search failed");
    std::printf("%d files, %llu bytes\n", result.filesWritten,
                static_cast<unsigned long long>(result.bytesWritten));
    return 0;
}

// The window loop of a kind's scan without the output: every hit is sized, nothing is
// written. Returns the seconds spent in size resolution.
double SizeEveryHit(int row, const char* source, long* hits, long* allocations,
                    std::int64_t* bytes) {
    SignaturePattern pattern;
    if (!CompileSignature(FormatTable[row], pattern).empty()) Fail("invalid signature");
    SignatureSearch search;
    PrepareSignatureSearch(pattern, search);
    char16_t path[kPathUnits];
    if (!BytesToPathUnits(source, path, kPathUnits)) Fail("path too long");
    FileHandle file = OpenExistingForReading(path);
    if (!file.IsOpen()) Fail(std::string("cannot open ") + source);
    const std::uint64_t size = GetFileSize64(file);
    static ScanWindow window;
    static ProbeBuffers probes;
    HitContext hit;
    hit.source = file;
    hit.sourceSize = size;
    hit.window = window.data;
    hit.extension = pattern.extension;
    hit.useBuiltInRule = pattern.useBuiltInRule;
    hit.sizeOffset = pattern.sizeOffset;
    hit.buffers = &probes;
    double seconds = 0;
    *hits = 0;
    *bytes = 0;
    const long before = g_allocations.load();
    for (window.start = 0, window.length = kWindowSize; window.start < size;
         window.start += window.length) {
        if (window.start + window.length > size) {
            window.length = static_cast<std::uint32_t>(size - window.start);
        }
        std::size_t delivered = ReadFileAt(file, window.start, window.data, window.length);
        std::memset(window.data + delivered, 0, sizeof window.data - delivered);
        if (window.length < static_cast<std::uint32_t>(kSignatureLength)) continue;
        hit.windowStart = window.start;
        hit.windowLength = window.length;
        for (std::uint32_t p = FindNextMatch(search, window.data, 0, window.length);
             p < window.length; p = FindNextMatch(search, window.data, p + 1, window.length)) {
            hit.hitIndex = p;
            hit.hitOffset = window.start + p;
            auto begin = Clock::now();
            std::int64_t hitSize = ResolveHitSize(hit);
            seconds += std::chrono::duration<double>(Clock::now() - begin).count();
            ++*hits;
            if (hitSize > 0) *bytes += hitSize;
        }
    }
    *allocations = g_allocations.load() - before;
    CloseFile(file);
    return seconds;
}

int Probe(int argc, char** argv) {
    int reps = 5;
    int first = 2;
    if (argc > 3 && std::strcmp(argv[2], "--reps") == 0) {
        reps = static_cast<int>(Number(argv[3]));
        first = 4;
    }
    if (argc - first != 3 || reps < 1) Fail("probe [--reps N] CATALOGUE KIND SOURCE");
    BenchHost host;
    LoadFormatDefinitions(host, argv[first]);
    if (host.failed) Fail("the catalogue could not be loaded");
    int row = -1;
    for (std::size_t r = 0; r < host.extensions.size(); ++r) {
        if (strcasecmp(argv[first + 1], host.extensions[r].c_str()) == 0) {
            row = static_cast<int>(r);
            break;
        }
    }
    if (row < 0) Fail(std::string("no kind ") + argv[first + 1] + " in the catalogue");
    std::vector<double> times;
    long hits = 0;
    long allocations = 0;
    std::int64_t bytes = 0;
    for (int rep = 0; rep < reps; ++rep) {
        times.push_back(SizeEveryHit(row, argv[first + 2], &hits, &allocations, &bytes));
    }
    const double seconds = Median(times);
    std::printf("source %s; kind %s; %d runs, median\n", argv[first + 2], argv[first + 1], reps);
    std::printf("  hits        %8ld, sized at %lld bytes in all\n", hits,
                static_cast<long long>(bytes));
    std::printf("  size rules  %8.3f s in all, %.2f us per hit\n", seconds,
                hits > 0 ? seconds * 1e6 / static_cast<double>(hits) : 0.0);
    std::printf("  allocations %8ld while sizing (the last run)\n", allocations);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        Fail(
            "random | zeros | tiles | lay | scan | search | probe | level ... (see the source's "
            "head)");
    const std::string command = argv[1];
    if (command == "random") return MakeRandom(argc, argv);
    if (command == "zeros") return MakeZeros(argc, argv);
    if (command == "tiles") return MakeTiles(argc, argv);
    if (command == "lay") return MakeLaid(argc, argv);
    if (command == "scan") return Scan(argc, argv);
    if (command == "probe") return Probe(argc, argv);
    if (command == "search") return Search(argc, argv);
    if (command == "level") {
        std::printf("%s\n", LevelName(CurrentSearchLevel()));
        return 0;
    }
    Fail("unknown command " + command);
}
