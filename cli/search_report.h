// A report of a search for a file: told what the search is before it starts, every hit as
// it is handled (through ReportFanOut, the search's observer), and how the search ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/search_observer.h"
#include "engine/search_request.h"
#include "filesystems/disk_layout.h"

namespace vantrelo {

// What a report needs to know of one kind to describe its hits.
struct ReportKind {
    std::string extension;  // as the catalogue writes it
    bool sizeField = false;
    std::uint32_t sizeOffset = 0;
    std::string structure;  // empty when the kind has no structure walker
    // The extensions its files may get: its own, then those it names by what they hold.
    std::vector<std::string> names;
};

struct SearchDescription {
    std::string source;
    std::uint64_t sourceSize = 0;
    // How it was read ("raw", "ewf", ...), the files its bytes came from (the one given
    // first) and what its container says of itself, as (key, text).
    std::string sourceFormat = "raw";
    std::vector<std::string> sourcePieces;
    std::vector<std::pair<std::string, std::string>> sourceDetails;
    std::string catalogue;
    std::string destination;
    // Indexed by row; only the selected rows are searched.
    std::vector<ReportKind> kinds;
    std::vector<int> rows;
    SearchMode mode = SearchMode::OneRead;
    bool dryRun = false;
    std::string commandLine;
    // The byte range searched (--offset, --length), when one was given.
    std::optional<std::uint64_t> rangeOffset;
    std::optional<std::uint64_t> rangeLength;
    // --by-kind, --min-size, --max-size and --keep-dates.
    bool byKind = false;
    std::optional<std::uint64_t> minSize;
    std::optional<std::uint64_t> maxSize;
    bool keepDates = false;
    // Only the file systems' free blocks were searched (--unallocated).
    bool unallocated = false;
    // The source's file systems, when any was found: the reports say where each written file
    // lay. Null otherwise.
    const DiskLayout* layout = nullptr;
    // --decompress, with its depth and caps, when given.
    bool decompress = false;
    int decompressDepth = 0;
    std::uint64_t decompressLimit = 0;
    std::uint64_t decompressRatio = 0;
};

// The file a failed write left behind (a full disk), with what it holds.
struct PartialFile {
    std::string path;  // the file system's bytes
    std::uint64_t offset = 0;  // where its bytes lie in the source
    // A file in two pieces: its bytes from joinAt on lie from offset + resumeAt on.
    std::uint64_t joinAt = 0;
    std::uint64_t resumeAt = 0;
    std::uint64_t bytes = 0;
    std::string sha256;  // of those bytes; empty when they were not hashed
};

// How the search ended.
struct SearchEnd {
    SearchResult result;
    double elapsedSeconds = 0;
    std::optional<PartialFile> partial;
};

class SearchReport {
  public:
    virtual ~SearchReport() = default;
    virtual void Begin(const SearchDescription& search) = 0;
    // After each hit, written or not; sha256 is the written file's, empty when not taken.
    virtual void OnHit(const HitRecord& hit, const std::string& sha256) = 0;
    // Every hit before offset has been told (SearchObserver::OnSourceDoneTo).
    virtual void OnSourceDoneTo(std::uint64_t /*offset*/) {}
    // True when OnHit should have each written file's SHA-256, which the search then takes
    // from the bytes as it copies them (in place of the kernel's copy).
    virtual bool WantsSha256() const { return false; }
    // False when the hits that are no file of their format (a walk that does not hold) may
    // come as a count per kind, to OnRefusedHits, rather than one by one to OnHit.
    virtual bool WantsEachRefusedHit() const { return true; }
    virtual void OnRefusedHits(const RefusedHits& /*refused*/) {}
    // True when OnHit should have what each written file says of itself (HitRecord::facts).
    virtual bool WantsFacts() const { return false; }
    // For each file the search decoded to search inside (--decompress).
    virtual void OnDecoded(const DecodedRecord& /*decoded*/) {}
    // Writes the end of the report; false, with why, when it could not be written.
    virtual bool End(const SearchEnd& end, std::string& why) = 0;
};

// The words the report and the listing use.
const char* SizeRuleText(SizeRule rule);
const char* NoFileReasonText(NoFileReason reason);
const char* ModeText(SearchMode mode);
const char* OutcomeText(SearchOutcome outcome);
const char* DecodeEndText(DecodeEnd end);
// Where a hit in decoded data lies, as one text: each level's file by its offset and kind
// (and member), then the offset in the innermost data: "1074:gz/5000",
// "0:gz/10240:zip:word/media/image1.png/0".
std::string PlaceText(const InsidePath& inside, std::uint64_t offset);
// Where a hit lies in the source, for the order of the reports: its own offset, or, in decoded
// data, that of the file of the source that holds it (its hits come after it, in order).
std::uint64_t SourceOffset(const HitRecord& hit);
// The bytes of a UTF-16 path, as the file system has them.
std::string PathBytes(const char16_t* path);
// The last part of a path as the file system has it (after the last separator).
std::string FileNameOf(const std::string& path);

}  // namespace vantrelo
