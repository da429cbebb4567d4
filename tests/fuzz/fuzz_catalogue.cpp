// The catalogue reader over any file: loading fills at most 50 entries, each field ends
// inside its width, nothing past them is touched, and every kind either compiles to a
// pattern whose output names stay in the destination or is refused with a message.
#include <cstdint>
#include <cstring>
#include <string>

#include "catalogue/compile_signature.h"
#include "catalogue/format_table.h"
#include "catalogue/load_format_definitions.h"
#include "catalogue/profile_reader.h"
#include "core/globals.h"
#include "engine/output_naming.h"
#include "core/path_text.h"
#include "core/scan_window.h"
#include "engine/signature_search.h"
#include "fuzz/fuzz_support.h"

namespace vantrelo::fuzz {
namespace {

constexpr unsigned char kUntouched = 0xA5;

bool EndsInside(const char* field, std::size_t width) {
    return std::memchr(field, '\0', width) != nullptr;
}

void CheckEntry(const FormatDefinition& entry, const FuzzHost::Row& row) {
    FUZZ_REQUIRE(EndsInside(entry.type, sizeof entry.type));
    FUZZ_REQUIRE(EndsInside(entry.name, sizeof entry.name));
    FUZZ_REQUIRE(EndsInside(entry.extension, sizeof entry.extension));
    for (const auto& header : entry.header) FUZZ_REQUIRE(EndsInside(header, sizeof header));
    FUZZ_REQUIRE(EndsInside(entry.sizeoffset, sizeof entry.sizeoffset));
    FUZZ_REQUIRE(row.extension == entry.extension);
    FUZZ_REQUIRE(row.type == entry.type);
    FUZZ_REQUIRE(row.name == entry.name);
    FUZZ_REQUIRE(row.category == CategoryOfType(entry.type));
}

// The output path is the destination, one '/', and a name with no separator that is
// neither "." nor "..".
void CheckOutputName(const char* extension) {
    static const std::string destination = ScratchDirectory() + "/out";
    static char16_t destinationUnits[kPathUnits];
    static bool made = [] {
        mkdir(destination.c_str(), 0755);
        return BytesToPathUnits(destination.c_str(), destinationUnits, kPathUnits);
    }();
    FUZZ_REQUIRE(made);
    for (int start : {0, 9999, 2147483646}) {
        int counter = start + 1;
        char16_t output[kPathUnits];
        ChooseOutputPath(destinationUnits, counter, extension, output);
        std::string path = PathUnitsToString(output);
        FUZZ_REQUIRE(path.compare(0, destination.size() + 1, destination + "/") == 0);
        std::string name = path.substr(destination.size() + 1);
        FUZZ_REQUIRE(name.find('/') == std::string::npos);
        FUZZ_REQUIRE(name != "." && name != ".." && name.compare(0, 4, "File") == 0);
    }
}

// At every level the processor runs, the vector search finds exactly the positions that
// MatchAt accepts, in a window of the input's bytes with the signature laid into it where
// the input says, near its end included.
void CheckSearch(const SignaturePattern& pattern, const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<std::uint32_t>(10 + size % 500);
    alignas(64) static std::uint8_t window[512 + kWindowPadding];
    std::memset(window, 0, sizeof window);
    std::memcpy(window, data, size < length ? size : length);
    for (std::size_t i = 0; i < size && i < 16; ++i) {
        std::uint32_t at = (data[i] * 7u + static_cast<std::uint32_t>(i)) % length;
        for (int k = 0; k < kSignatureLength && at + static_cast<std::uint32_t>(k) < length; ++k) {
            if (!pattern.isWildcard[k])
                window[at + static_cast<std::uint32_t>(k)] = pattern.bytes[k];
        }
    }
    SignatureSearch search;
    PrepareSignatureSearch(pattern, search);
    const SearchLevel best = BestSearchLevel();
    for (SearchLevel level : {SearchLevel::Portable, SearchLevel::Sse2, SearchLevel::Avx2}) {
        if (static_cast<int>(level) > static_cast<int>(best)) break;
        ForceSearchLevel(level);
        std::uint32_t next = FindNextMatch(search, window, 0, length);
        for (std::uint32_t p = 0; p < length; ++p) {
            if (MatchAt(pattern, window, p)) {
                FUZZ_REQUIRE(next == p);
                next = FindNextMatch(search, window, p + 1, length);
            }
        }
        FUZZ_REQUIRE(next == length);
    }
    ForceSearchLevel(best);
}

void CheckProfileBuffers(const std::string& path, const std::uint8_t* data, std::size_t size) {
    ProfileFile profile;
    if (!profile.Load(path.c_str())) return;
    // Small buffers with a guard byte behind them: nothing is written past the size given.
    std::size_t width = 2 + (size > 0 ? data[0] % 40 : 0);
    char buffer[48];
    std::memset(buffer, kUntouched, sizeof buffer);
    bool cut = false;
    std::size_t used = profile.GetSectionNames(buffer, width, &cut);
    if (cut) {
        FUZZ_REQUIRE(used == width - 2 && buffer[used] == '\0' && buffer[used + 1] == '\0');
    } else {
        FUZZ_REQUIRE(used < width && buffer[used] == '\0');
    }
    FUZZ_REQUIRE(static_cast<unsigned char>(buffer[width]) == kUntouched);
    std::string first(buffer);
    std::memset(buffer, kUntouched, sizeof buffer);
    std::size_t length = profile.GetString(first.c_str(), "type", buffer, width);
    FUZZ_REQUIRE(length < width && buffer[length] == '\0');
    FUZZ_REQUIRE(static_cast<unsigned char>(buffer[width]) == kUntouched);
}

}  // namespace
}  // namespace vantrelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrelo;
    using namespace vantrelo::fuzz;
    static const std::string path = ScratchDirectory() + "/Vantrelo.ini";
    WriteWholeFile(path, data, size);

    std::memset(static_cast<void*>(FormatTable), kUntouched, sizeof FormatTable);
    FuzzHost host;
    LoadFormatDefinitions(host, path.c_str());
    FUZZ_REQUIRE(host.messages.empty() && host.endedWith.empty());
    FUZZ_REQUIRE(host.rows.size() <= static_cast<std::size_t>(kMaxCatalogueSections));
    const auto* table = reinterpret_cast<const unsigned char*>(FormatTable);
    for (std::size_t i = host.rows.size() * sizeof(FormatDefinition); i < sizeof FormatTable; ++i) {
        FUZZ_REQUIRE(table[i] == kUntouched);
    }

    for (std::size_t i = 0; i < host.rows.size(); ++i) {
        const FormatDefinition& entry = FormatTable[i];
        CheckEntry(entry, host.rows[i]);
        SignaturePattern pattern;
        if (!CompileSignature(entry, pattern).empty()) continue;
        FUZZ_REQUIRE(EndsInside(pattern.extension, sizeof pattern.extension));
        bool anyFixed = false;
        for (bool wildcard : pattern.isWildcard) anyFixed = anyFixed || !wildcard;
        FUZZ_REQUIRE(anyFixed);
        CheckOutputName(pattern.extension);
        CheckSearch(pattern, data, size);
    }
    g_stopRequested = 0;

    // The same bytes as a list of names, split at a separator of their own choosing.
    if (size > 0) {
        char* names[kMaxCatalogueSections] = {};
        int count =
            SplitNullSeparatedList(reinterpret_cast<const char*>(data) + 1, size - 1,
                                   static_cast<char>(data[0]), names, kMaxCatalogueSections);
        FUZZ_REQUIRE(count >= 0 && count <= kMaxCatalogueSections);
        for (int i = 0; i < count; ++i) {
            FUZZ_REQUIRE(std::memchr(names[i], '\0', kSectionNameBlock) != nullptr);
            delete[] names[i];
        }
    }
    CheckProfileBuffers(path, data, size);
    return 0;
}
