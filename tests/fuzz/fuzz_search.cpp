// A whole search, every kind of the shipped catalogue and a few hostile ones selected,
// over any source: the bytes may start at a window's edge after up to two windows of
// holes. The search must end without a failure, write only File<number>.<extension> files
// into the destination, count each of them, and none may be larger than the source. The
// one read for all kinds (with Vectorscan's sweep and with each kind's own search, read
// ahead by threads or not, in turn) must write exactly the files, bytes and count of the
// per-kind passes, and a dry run must name exactly those files.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/compile_signature.h"
#include "catalogue/load_format_definitions.h"
#include "core/globals.h"
#include "core/path_text.h"
#include "engine/multi_signature_search.h"
#include "engine/search_request.h"
#include "support/per_kind_search.h"
#include "fuzz/fuzz_support.h"

namespace vantrelo::fuzz {
namespace {

// Kinds a shared catalogue could add: a size field 4 GiB away, the rest of the source with
// no limit, an extension of bytes from 0x80 up, a signature of a single fixed 00 between
// wildcards, a size field at the hit itself, and rows that write the files of an earlier
// row's extension (a size field beside the bitmap walker, the rest of the source twice).
const char* const kHostileKinds =
    "[FAR]\nheader_0=51\nheader_1=46\nsizeoffset=-4\n"
    "[jpeg]\nheader_0=FF\nheader_1=D8\n"
    "[\xC3\xA9\xFF]\nheader_0=C3\nheader_1=A9\nsizeoffset=0\n"
    "[NUL]\nheader_4=00\nheader_5=4E\nheader_6=55\nheader_7=4C\nsizeoffset=8\n"
    "[AT]\nheader_0=41\nheader_1=54\nsizeoffset=0\n"
    "[BMF]\nheader_0=42\nheader_1=4D\nheader_2=36\nsizeoffset=2\nextension=bmp\n"
    "[JPX]\nheader_0=FF\nheader_1=D8\nheader_2=FF\nextension=jpeg\n";

// The names of the files a search wrote, or would write in a dry run.
class Names : public SearchObserver {
  public:
    void OnHit(const HitRecord& hit) override {
        if (!hit.written) return;
        const std::string path = PathUnitsToString(hit.outputPath);
        names.insert(path.substr(path.find_last_of('/') + 1));
    }
    std::set<std::string> names;
};

struct Search {
    std::string directory = ScratchDirectory();
    std::string catalogue = directory + "/Vantrelo.ini";
    std::string source = directory + "/source.bin";
    std::string destination = directory + "/out";
    std::string oneReadDestination = directory + "/one-read";
    char16_t sourceUnits[kPathUnits] = {};
    char16_t destinationUnits[kPathUnits] = {};
    char16_t oneReadUnits[kPathUnits] = {};
    bool fallback = false;
    unsigned round = 0;
    FuzzHost host;
    std::set<std::string> extensions;

    Search() {
        std::ifstream shipped(VANTRELO_SHIPPED_CATALOGUE, std::ios::binary);
        std::stringstream text;
        text << shipped.rdbuf() << "\n" << kHostileKinds;
        std::string all = text.str();
        WriteWholeFile(catalogue, reinterpret_cast<const std::uint8_t*>(all.data()), all.size());
        LoadFormatDefinitions(host, catalogue.c_str());
        FUZZ_REQUIRE(host.rows.size() > 20 && host.messages.empty());
        for (int row = 0; row < host.ListRowCount(); ++row) {
            SignaturePattern pattern;
            FUZZ_REQUIRE(CompileSignature(FormatTable[row], pattern).empty());
            extensions.insert(pattern.extension);
            // And the names a row gives its files by what they hold.
            for (int k = 0; k < pattern.detectedCount; ++k) extensions.insert(pattern.detected[k]);
        }
        FUZZ_REQUIRE(mkdir(destination.c_str(), 0755) == 0);
        FUZZ_REQUIRE(mkdir(oneReadDestination.c_str(), 0755) == 0);
        FUZZ_REQUIRE(BytesToPathUnits(oneReadDestination.c_str(), oneReadUnits, kPathUnits));
        FUZZ_REQUIRE(BytesToPathUnits(source.c_str(), sourceUnits, kPathUnits));
        FUZZ_REQUIRE(BytesToPathUnits(destination.c_str(), destinationUnits, kPathUnits));
    }
};

bool IsOutputName(const std::string& name, const std::set<std::string>& extensions) {
    if (name.compare(0, 4, "File") != 0) return false;
    std::size_t digits = 4;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits < 8 || digits >= name.size() || name[digits] != '.') return false;
    return extensions.count(name.substr(digits + 1)) == 1;
}

std::string WholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace
}  // namespace vantrelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrelo;
    using namespace vantrelo::fuzz;
    static Search search;
    if (size < 2) return 0;
    // Holes before the bytes: none, or up to 255 bytes short of the first or second
    // window's end, so that the bytes straddle it.
    const std::uint32_t windows = data[0] % 3;
    const std::uint64_t lead = windows == 0 ? 0 : windows * std::uint64_t{65535} - data[1];
    const std::uint8_t* bytes = data + 2;
    const std::size_t byteCount = size - 2;
    {
        int fd = open(search.source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        FUZZ_REQUIRE(fd >= 0);
        FUZZ_REQUIRE(ftruncate(fd, static_cast<off_t>(lead)) == 0);
        FUZZ_REQUIRE(pwrite(fd, bytes, byteCount, static_cast<off_t>(lead)) ==
                     static_cast<ssize_t>(byteCount));
        close(fd);
    }
    const std::uint64_t sourceSize = lead + byteCount;

    g_stopRequested = 0;
    g_filesFound = 0;
    search.host.messages.clear();
    int result = ScanSelectedFormats(search.host, search.sourceUnits, search.destinationUnits);
    FUZZ_REQUIRE(result == 0 && search.host.messages.empty());

    std::vector<std::string> outputs = NamesIn(search.destination);
    FUZZ_REQUIRE(outputs.size() == static_cast<std::size_t>(g_filesFound));
    const int perKindFound = g_filesFound;

    SearchRequest oneRead;
    oneRead.sourcePath = search.sourceUnits;
    oneRead.destinationPath = search.oneReadUnits;
    oneRead.rows = SelectedRows(search.host);
    oneRead.mode = SearchMode::OneRead;
    // In turn: no thread reading ahead, one, and three (with the sweep and without).
    oneRead.readAheadWorkers = static_cast<int>(search.round++ % 3) * 3 / 2;
    g_filesFound = 0;
    search.fallback = !search.fallback;
    ForceMultiSearchFallback(search.fallback);
    Names named;
    oneRead.observer = &named;
    SearchResult oneReadResult = RunSearch(search.host, oneRead);
    ForceMultiSearchFallback(false);
    FUZZ_REQUIRE(oneReadResult.outcome == SearchOutcome::Finished && search.host.messages.empty());
    FUZZ_REQUIRE(g_filesFound == perKindFound && oneReadResult.filesWritten == perKindFound);
    std::vector<std::string> oneReadOutputs = NamesIn(search.oneReadDestination);
    FUZZ_REQUIRE(std::set<std::string>(oneReadOutputs.begin(), oneReadOutputs.end()) ==
                 std::set<std::string>(outputs.begin(), outputs.end()));
    FUZZ_REQUIRE(named.names == std::set<std::string>(outputs.begin(), outputs.end()));
    for (const std::string& name : oneReadOutputs) {
        std::string path = search.oneReadDestination + "/" + name;
        FUZZ_REQUIRE(WholeFile(path) == WholeFile(search.destination + "/" + name));
        unlink(path.c_str());
    }
    // A dry run into the destination as the searches found it names the same files and
    // creates nothing.
    Names dry;
    oneRead.observer = &dry;
    oneRead.dryRun = true;
    g_filesFound = 0;
    FUZZ_REQUIRE(RunSearch(search.host, oneRead).outcome == SearchOutcome::Finished);
    FUZZ_REQUIRE(dry.names == named.names && g_filesFound == perKindFound);
    FUZZ_REQUIRE(NamesIn(search.oneReadDestination).empty());
    // And searching inside what its streams decode to, within a small cap: it ends, finds
    // at least as much, and a dry run still creates nothing.
    Names inside;
    oneRead.observer = &inside;
    oneRead.decompress = true;
    oneRead.decompressLimit = 4u << 20;
    g_filesFound = 0;
    FUZZ_REQUIRE(RunSearch(search.host, oneRead).outcome == SearchOutcome::Finished);
    FUZZ_REQUIRE(search.host.messages.empty() && g_filesFound >= perKindFound);
    FUZZ_REQUIRE(NamesIn(search.oneReadDestination).empty());

    for (const std::string& name : outputs) {
        FUZZ_REQUIRE(IsOutputName(name, search.extensions));
        std::string path = search.destination + "/" + name;
        struct stat info {};
        FUZZ_REQUIRE(lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode));
        FUZZ_REQUIRE(info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) <= sourceSize);
        unlink(path.c_str());
    }
    // The catalogue, the source and the two destinations.
    FUZZ_REQUIRE(NamesIn(search.directory).size() == 4);
    return 0;
}
