// A search as a front end asks for it, and what came of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/read_errors.h"
#include "engine/search_observer.h"
#include "sources/opened_source.h"

namespace vantrelo {

enum class SearchMode { OneRead, PerKind };

struct SearchRequest {
    const char16_t* sourcePath = nullptr;
    // The source as a front end opened it already, read from any thread; null: the search
    // opens sourcePath itself, as its content says or as sourceFormat forces. Either way
    // every offset is one of the logical bytes (the disk a container holds).
    const OpenedSource* source = nullptr;
    SourceFormat sourceFormat = SourceFormat::Detect;
    const char16_t* destinationPath = nullptr;
    // The selected rows of the format list, in row order.
    std::vector<int> rows;
    SearchMode mode = SearchMode::PerKind;
    // Finds, sizes and names every hit, but writes nothing and creates nothing.
    bool dryRun = false;
    // Told of every hit; may be null.
    SearchObserver* observer = nullptr;
    // The one read: how many threads read and search windows ahead of the scan, -1 for as
    // many as suit the machine, 0 for none (the scan reads each window as it comes to it).
    // The result is the same either way for a source that does not change during the search.
    int readAheadWorkers = -1;
    // Only the hits that start in [rangeOffset, rangeOffset + rangeLength) of the source
    // are searched, with windows laid from rangeOffset; their sizes are as usual, so a file
    // may run past the range.
    std::uint64_t rangeOffset = 0;
    std::uint64_t rangeLength = UINT64_MAX;
    // When set, only the hits that start in these ranges of the source (a disk's free
    // space) are searched, in any order, with windows laid over each of them and not over the
    // bytes between; with the range above, those in both. Sizes are as usual.
    std::optional<std::vector<ByteRange>> ranges;
    // A walk that stops holding at a block boundary looks further on for the rest of the
    // file, and writes it from both pieces where the format proves the join.
    bool rejoin = true;
    // Each extension's files go into a folder of that name inside the destination, made when
    // its first file comes; a link or anything but a folder standing there refuses the search
    // before it starts.
    bool byKind = false;
    // Files smaller than minSize or larger than maxSize bytes are left out: told to the
    // observer (NoFileReason::OutsideSizeRange), not written, and given no name.
    std::uint64_t minSize = 0;
    std::uint64_t maxSize = UINT64_MAX;
    // What each file says of itself is read from its bytes once they are known, for the
    // observer (HitRecord::facts).
    bool gatherFacts = false;
    // Each written file's modification time is set from the date it stores, where it stores
    // one.
    bool keepDates = false;
    // Also searches what the compressed streams found decode to, and the compressed members
    // of ZIP files, and so on inside them, to decompressDepth levels of decoding. Each file
    // in the source decodes, with all that lies inside it, to at most decompressLimit bytes
    // and decompressRatio times its size, whichever is less; each stream inside it too.
    bool decompress = false;
    int decompressDepth = 3;
    std::uint64_t decompressLimit = 1ull << 30;
    std::uint64_t decompressRatio = 1000;
};

enum class SearchOutcome { Finished, Stopped, Failed };

// Which step a failed search failed at, for a front end's own words on it.
// KindFolder: a kind's folder (byKind) could not be made, or what stands at its name is no
// folder (errorNumber ELOOP: a link; ENOTDIR: something else; EINVAL: a name no folder may
// have).
enum class FailedStep { None, Definition, OpenSource, CreateOutput, WriteOutput, KindFolder };

struct SearchResult {
    SearchOutcome outcome = SearchOutcome::Finished;
    // The failure's message, as it was shown.
    std::string message;
    int filesWritten = 0;
    std::uint64_t bytesWritten = 0;
    // Files left out for their size (SearchRequest::minSize, maxSize).
    int filesLeftOut = 0;
    // The source's byte ranges that could not be read (read as zeros), in offset order.
    std::vector<ByteRange> readErrors;
    // After a failure: where, the row it failed on, the operating system's error number
    // (0 when none applies), and the output file it failed on (UTF-16, empty when none).
    FailedStep failedStep = FailedStep::None;
    int failedRow = -1;
    int errorNumber = 0;
    // When the source was a container that could not be opened: why, in words that follow
    // "cannot read 'PATH': " (the operating system's number is then 0 or what it said).
    std::string sourceFailure;
    std::u16string failedPath;
    // The source offset of the hit whose file failed (a write that failed part-way leaves
    // the file's first bytes there); meaningful when failedPath is set.
    std::uint64_t failedOffset = 0;
    // Where the file's second piece lay, when it was in two (joinAt 0: one piece): the
    // file's bytes from joinAt on come from failedOffset + resumeAt on.
    std::uint64_t failedJoinAt = 0;
    std::uint64_t failedResumeAt = 0;
    // With decompress: how many files were decoded only up to the cap.
    int streamsCut = 0;
};

// Why a kind's folder was refused (FailedStep::KindFolder), in words, for the front ends'
// messages; null where the system's own reason says it (strerror).
const char* KindFolderRefusal(int errorNumber);

// The longest destination path the rows' names leave room for (with byKind, in their
// folders): kMaxDestinationUnits for names of four characters.
int MostDestinationUnits(const std::vector<int>& rows, bool byKind);

// The rows the list has selected, in row order.
std::vector<int> SelectedRows(Host& dialog);

// Runs the search. Failures are shown through the host as they happen, and also come back
// in the result.
SearchResult RunSearch(Host& dialog, const SearchRequest& request);

}  // namespace vantrelo
