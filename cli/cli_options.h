// The command line of vantrelo-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "engine/search_request.h"
#include "sources/source_format.h"

namespace vantrelo {

enum class CliAction { Search, List, Help, Version, Usage };
enum class CliSelection { None, Kinds, All, Graphics, Audio, Video };

struct CliOptions {
    CliAction action = CliAction::Search;
    std::string catalogue;  // empty: looked for (FindCatalogue)
    CliSelection selection = CliSelection::None;
    std::vector<std::string> kinds;
    std::string source;
    std::string destination;
    // How SOURCE is read: as its content says, or as --source-format forces.
    SourceFormat sourceFormat = SourceFormat::Detect;
    SearchMode mode = SearchMode::OneRead;
    // Threads reading ahead of the one read; -1: as many as suit the machine.
    int readAheadThreads = -1;
    bool dryRun = false;
    // Files in two pieces are not looked for (--no-rejoin).
    bool noRejoin = false;
    // Nothing on standard output at the end; or a line there for every file written.
    bool quiet = false;
    bool verbose = false;
    // The bytes of the source whose hits are searched, when given.
    std::optional<std::uint64_t> rangeOffset;
    std::optional<std::uint64_t> rangeLength;
    // Only the blocks the source's file systems mark free are searched (--unallocated).
    bool unallocated = false;
    // Also searches inside compressed streams and ZIP members (--decompress), so deep, each
    // file decoding to at most so many bytes and so many times its size.
    bool decompress = false;
    int decompressDepth = 3;
    std::uint64_t decompressLimit = 1ull << 30;
    std::uint64_t decompressRatio = 1000;
    std::string reportPath;  // "-" for stdout; empty: no report
    // The report lists every hit that gave no file too, not only their counts.
    bool reportRefused = false;
    std::string dfxmlPath;   // "-" for stdout; empty: none
    // Each extension's files in a folder of its own (--by-kind).
    bool byKind = false;
    // Files outside this size range are left out (--min-size, --max-size).
    std::optional<std::uint64_t> minSize;
    std::optional<std::uint64_t> maxSize;
    // Each written file's time set from the date it stores (--keep-dates).
    bool keepDates = false;
};

// Fills options from argv. Returns an empty text, or what is wrong with the command line.
// No arguments at all asks for the usage (CliAction::Usage).
std::string ParseCliOptions(int argc, char** argv, CliOptions& options);

// Marks the rows the options select. Returns an empty text, or why the selection fails.
std::string SelectRows(const CliOptions& options, std::vector<CliRow>& rows);

// The usage --help prints, with the places this build looks for a catalogue.
std::string CliUsage();

}  // namespace vantrelo
