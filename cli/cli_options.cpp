/*
 * Turns the command line into CliOptions and marks the catalogue rows it asks for. ParseCliOptions
 * lets CLI11 fill a ParsedValues and part of the options, then checks what CLI11 cannot and moves
 * the rest over; SelectRows comes later, once the catalogue is loaded, as it needs the rows and
 * FormatTable. Functions that can fail return the message for the user, and empty text means
 * success. CLI11's own errors are reworded, partly by searching their text, so that wording
 * matters to the code here.
 */
#include "cli/cli_options.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include <CLI/CLI.hpp>

#include "catalogue/catalogue_location.h"
#include "catalogue/format_table.h"
#include "catalogue/load_format_definitions.h"
#include "core/ascii.h"
#include "core/version.h"

namespace vantrelo {
namespace {

// The usage: its head, --catalogue with the places looked at, then the other options.
const char* const kUsageHead =
    "Usage: vantrelo-cli [OPTIONS] (--kinds EXT[,EXT...] | --all | --graphics | --audio |\n"
    "                    --video) SOURCE DESTINATION\n"
    "       vantrelo-cli [--catalogue FILE] --list\n"
    "\n"
    "Finds every embedded file of the chosen kinds in SOURCE and writes each one to\n"
    "DESTINATION (created when missing) as File0001.<ext>, File0002.<ext>, ...\n"
    "\n";

#ifdef _WIN32
// Ends inside the open parenthesis and without a newline, in both variants: CliUsage adds the
// installed folders to the list and then closes it.
const char* const kUsageCatalogue =
    "  --catalogue FILE   the kinds to know (default: the first of\n"
    "                     %APPDATA%\\Vantrelo\\Vantrelo.ini and Vantrelo.ini beside the program";
#else
const char* const kUsageCatalogue =
    "  --catalogue FILE   the kinds to know (default: the first of\n"
    "                     $XDG_CONFIG_HOME/vantrelo/Vantrelo.ini, Vantrelo.ini beside the\n"
    "                     program";
#endif

// Written by hand: DefineOptions registers its options without descriptions, so an option, default
// or limit changed there has to be changed here as well. The 64 of --threads is kMostThreads, and
// the 1 to 16 of --decompress-depth is the CLI::Range given to it.
const char* const kUsageOptions =
    "  --kinds EXT,...    search for these extensions (case and blanks do not matter)\n"
    "  --all              search for every kind in the catalogue\n"
    "  --graphics         search for the kinds of type Graphics\n"
    "  --audio            search for the kinds of type Audio\n"
    "  --video            search for the kinds of type Video\n"
    "  --source-format F  read SOURCE as F: raw, split, ewf, aff, vmdk, vhd, vhdx, qcow2\n"
    "                     or cd (default: as its content says); see Sources below\n"
    "  --offset N         search only the hits that start at byte N or later (K, M, G:\n"
    "                     KiB, MiB, GiB); files are sized as usual and may run past the range\n"
    "  --length N         search only the hits that start in the N bytes from --offset\n"
    "  --unallocated      search only the blocks the file systems mark free, in every\n"
    "                     partition of an MBR or GPT table (or at the start of SOURCE);\n"
    "                     files, names and offsets as in a search of the whole image\n"
    "  --per-kind         read the source once per kind (default: one read for all kinds)\n"
    "  --threads N        threads that read and search ahead of the one read, 0 to 64\n"
    "                     (default: one fewer than the processors, at most 6; 0 for none)\n"
    "  --dry-run          find, size and name every hit but write nothing; prints a line\n"
    "                     per hit: offset, kind, size, name (and a file's two pieces, or\n"
    "                     that a JPEG file does not decode)\n"
    "  --no-rejoin        write a file whose walk stops holding (or a JPEG file that does\n"
    "                     not decode) as it is, without looking further on for its second\n"
    "                     piece\n"
    "  --by-kind          write each extension's files into a folder of its own inside\n"
    "                     DESTINATION (jpg/File0001.jpg), made as needed\n"
    "  --min-size N       leave out files smaller than N bytes (K, M, G: KiB, MiB, GiB);\n"
    "                     the report counts them\n"
    "  --max-size N       leave out files larger than N bytes\n"
    "  --keep-dates       set each written file's modification time from the date it\n"
    "                     stores (EXIF, ZIP, PDF, OLE, gzip, ...), where it stores one\n"
    "  --decompress       also search what the compressed streams found decode to (gzip,\n"
    "                     bzip2, xz, lzma, zstd, lz4, zlib) and the compressed members of\n"
    "                     ZIP files (jar, apk, docx, odt, epub, ...), and inside those\n"
    "  --decompress-depth N\n"
    "                     levels of decoding searched, 1 to 16 (default 3)\n"
    "  --decompress-limit N\n"
    "                     most bytes a file of the source decodes to, with all inside\n"
    "                     it (K, M, G; default 1G)\n"
    "  --decompress-ratio N\n"
    "                     most times its own size a file decodes to (default 1000)\n"
    "  --report FILE      write a JSON Lines record of the search to FILE ('-' for standard\n"
    "                     output): every file written, in the order of the source, with what\n"
    "                     it says of itself (format, picture size, length, name, date), and\n"
    "                     how many hits of each kind gave no file, and why\n"
    "  --report-refused   list every hit that gave no file in the report too, one line each\n"
    "  --dfxml FILE       write the files found as DFXML, with their SHA-256, to FILE\n"
    "  -q, --quiet        print nothing on standard output at the end (errors still go to\n"
    "                     standard error)\n"
    "  -v, --verbose      print a line per file as it is written: offset, kind, size, name\n"
    "                     (and a file's two pieces, or that a JPEG file does not decode)\n"
    "  --list             print the catalogue's kinds: extension, type, name, sizing, the\n"
    "                     extension of the files written, and the others they may get by what\n"
    "                     they hold (the catalogue read: on stderr)\n"
    "  -h, --help         show this text\n"
    "  --version          show the version\n"
    "\n"
    "Sources: a file or a block device is read as it is, unless it holds a disk image:\n"
    "an E01 (give its first segment; the others are found beside it), AFF, VMDK (flat,\n"
    "sparse, stream-optimized), VHD, VHDX or qcow2 is read as the disk it holds, the\n"
    "first piece of a split image (.001, .000, .aa) with the pieces after it, and raw CD\n"
    "sectors (a .bin, or its .cue) as their user data. Every offset is the disk's (or\n"
    "the CD's user data's), not the container file's.\n"
#ifdef _WIN32
    "This build reads raw, split raw, CD, fixed VHD and flat VMDK images; the others\n"
    "need the Linux build.\n"
#endif
    "\n"
    "Exit status: 0 when the search finished, 1 when it failed, 2 for a wrong command\n"
    "line (a report path that names another path among them); when stopped, 128 + the\n"
    "signal: 130 for Ctrl-C (SIGINT), 143 for SIGTERM, 129 for SIGHUP. A stop writes the\n"
    "records of the files left; SIGKILL ends it at once.\n";

}  // namespace

// Each installed folder goes on a line of its own, indented to the column of the option texts,
// after the places named in kUsageCatalogue. The parenthesis opened there is closed only after the
// last folder, so the text is well formed with no folders too.
std::string CliUsage() {
    std::string usage = std::string(kUsageHead) + kUsageCatalogue;
    // The installed places as this build looks at them (/usr/local/etc/vantrelo ...).
    for (const std::string& folder : InstalledCatalogueFolders()) {
        usage += ",\n                     " + folder + "/" + kCatalogueFileName;
    }
    return usage + ")\n" + kUsageOptions;
}

namespace {

std::string Trimmed(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Keeps empty pieces, so that the caller can refuse them: "jpg, png,,gif" gives jpg, png, an empty
// text and gif, and empty text gives one empty piece. For the last piece comma is npos, and substr
// then stops at the end of the text.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        parts.push_back(Trimmed(text.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// What CLI11 fills in, before it is checked and moved into the options.
struct ParsedValues {
    bool list = false;
    bool perKind = false;
    std::string kinds;
    bool all = false;
    bool graphics = false;
    bool audio = false;
    bool video = false;
    // These stay 0 when their option is not given, and 0 may also be what the user typed; count()
    // on the matching option pointer below tells the two apart.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t minSize = 0;
    std::uint64_t maxSize = 0;
    // Takes any number of arguments, so that TakeSearch can say in its own words that there are
    // too many or too few.
    std::vector<std::string> paths;
    std::string sourceFormat;
    // These pointers belong to the CLI::App that made the options, so they are good only while
    // that app lives, which is until ParseCliOptions returns.
    CLI::Option* kindsOption = nullptr;
    CLI::Option* sourceFormatOption = nullptr;
    CLI::Option* threadsOption = nullptr;
    CLI::Option* offsetOption = nullptr;
    CLI::Option* lengthOption = nullptr;
    CLI::Option* minSizeOption = nullptr;
    CLI::Option* maxSizeOption = nullptr;
    CLI::Option_group* selection = nullptr;
};

// A file name an option takes: '-' or a path, never empty.
const CLI::Validator kFileName(
    [](std::string& value) {
        // To CLI11 an empty result means the value passes, and any other text is the reason it
        // fails. ExplainParseError shows that reason after the option's name.
        return value.empty() ? std::string("needs a file name") : std::string();
    },
    "FILE", "file name");

// The value of a digit in base, or -1.
int DigitValue(char c, int base) {
    const char lower = LowerAscii(c);
    // In base 10 the letters a to f get values of 10 or more and so end the number, which leaves
    // the "b" of "12b" to be read as a unit.
    const int value = c >= '0' && c <= '9'           ? c - '0'
                      : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10
                                                     : -1;
    return value < base ? value : -1;
}

// How far a unit after a count of bytes shifts it: KiB, MiB, GiB ... written K, KB, Ki or
// KiB in either case, B or nothing for bytes; -1 for no unit.
int UnitShift(const std::string& unit) {
    // The place in this list gives the shift: k is first and shifts by 10, g is third and shifts
    // by 30. unit has to be in lower case already, as the byte count check makes it.
    static const char kUnits[] = "kmgtpe";
    if (unit.empty() || unit == "b") return 0;
    const char* at = std::strchr(kUnits, unit[0]);
    // strchr also finds the NUL that ends kUnits, so a unit that begins with a NUL has to be
    // refused by itself.
    if (at == nullptr || unit[0] == '\0') return -1;
    const std::string rest = unit.substr(1);
    if (!rest.empty() && rest != "b" && rest != "i" && rest != "ib") return -1;
    return static_cast<int>(at - kUnits + 1) * 10;
}

// A count of bytes: digits (or 0x and hexadecimal digits) with K, M, G, T, P or E (KiB, MiB
// ...) after them if wished, made the decimal number that CLI11 then converts. A count past
// 2^64 - 1 is refused, not cut.
const CLI::Validator kByteCount(
    [](std::string& value) {
        const std::string text = Trimmed(value);
        // Told apart only for a clearer message; without this a minus sign would be refused below
        // as no count at all.
        if (!text.empty() && text[0] == '-') return std::string("takes no negative number");
        std::size_t at = 0;
        int base = 10;
        // After 0x the letters a to f are digits before they are units: 0x1B is 27 and 0x1E is 30,
        // while 0x10K is 16 KiB. A bare "0x" is too short for this branch, reads as 0 with the
        // unit "x", and is refused.
        if (text.size() > 2 && text[0] == '0' && LowerAscii(text[1]) == 'x') {
            base = 16;
            at = 2;
        }
        const std::size_t first = at;
        std::uint64_t number = 0;
        bool tooLarge = false;
        for (int digit = 0; at < text.size() && (digit = DigitValue(text[at], base)) >= 0; ++at) {
            const auto d = static_cast<std::uint64_t>(digit);
            const auto b = static_cast<std::uint64_t>(base);
            // Asks whether number * b + d would pass the largest value, without computing it. The
            // loop still runs on to the end of the digits, so that a wrong unit after them is
            // found and reported first; the wrapped number is not used once tooLarge is set.
            if (number > (UINT64_MAX - d) / b) tooLarge = true;
            number = number * b + d;
        }
        std::string unit = Trimmed(text.substr(at));
        for (char& c : unit) c = LowerAscii(c);
        const int shift = UnitShift(unit);
        // No digit at all ("K") and an unknown unit both end here. So does "1.5G", where the
        // digits stop at the point and ".5g" is no unit.
        if (at == first || shift < 0) {
            return "takes a count of bytes, with K, M or G (KiB, MiB, GiB) after it if wished, "
                   "not '" +
                   value + "'";
        }
        // Checked before shifting, as a shift would drop the high bits silently. For E the shift
        // is 60 and the largest number is 15: "15E" passes and "16E" is refused.
        if (tooLarge || (shift > 0 && number > (UINT64_MAX >> shift))) {
            return "'" + value + "' is more bytes than a count holds (at most 2^64 - 1, " +
                   std::to_string(UINT64_MAX) + ")";
        }
        // The option's text itself is replaced, "4K" by "4096", because CLI11 converts that text
        // afterwards. Every way of writing zero becomes "0", which kNotZero and kPositive rely on.
        value = std::to_string(number << shift);
        return std::string();
    },
    "N", "count of bytes");

// --threads: a number of threads from 0 to kMostThreads.
constexpr int kMostThreads = 64;
const CLI::Validator kThreadCount(
    [](std::string& value) {
        const std::string text = Trimmed(value);
        // At most two digits keeps std::stoi within range, and the digit test keeps it from text
        // it would throw on. "064" is refused for its length.
        bool digits = !text.empty() && text.size() <= 2;
        for (char c : text) digits = digits && c >= '0' && c <= '9';
        if (digits && std::stoi(text) <= kMostThreads) return std::string();
        return "takes a number from 0 to " + std::to_string(kMostThreads) + ", not '" + value + "'";
    },
    "N", "count of threads");
// Compares text only, so it has to follow kByteCount, which has made "0K" and "0x0" into "0" by
// then.
const CLI::Validator kNotZero(
    [](std::string& value) {
        return value == "0" ? std::string("a range of no bytes holds no hit") : std::string();
    },
    "N", "not zero");

// The same test as kNotZero with a message that suits a limit instead of a range; it too needs
// kByteCount before it.
const CLI::Validator kPositive(
    [](std::string& value) {
        return value == "0" ? std::string("takes a number above 0") : std::string();
    },
    "N", "above 0");

// --decompress-ratio: a whole number above 0, of at most 18 digits.
const CLI::Validator kPositiveCount(
    [](std::string& value) {
        const std::string text = Trimmed(value);
        // 18 digits always fit 64 bits, so std::stoull below cannot throw for a value out of
        // range.
        bool digits = !text.empty() && text.size() <= 18;
        for (char c : text) digits = digits && c >= '0' && c <= '9';
        if (digits && std::stoull(text) > 0) return std::string();
        return "takes a whole number above 0, not '" + value + "'";
    },
    "N", "count");

// CLI11 takes "--report=" as "--report" and the next argument as its value, which could
// make the SOURCE the report's file: an empty value after '=' is refused first.
std::string EmptyValueAfterEquals(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        // The first '=' must also be the last character, so "--report=" is caught while
        // "--report=a=" passes, its value being "a=". Arguments after "--" are positional and are
        // not looked at.
        if (arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.back() == '=' &&
            arg.find('=') == arg.size() - 1) {
            return arg.substr(0, arg.size() - 1) + ": no value after '='";
        }
    }
    return {};
}

// CLI11 keeps references to the fields of options and values and writes to them while it parses,
// so both must outlive app.parse. Values that need no further check go straight into options;
// those that must be checked together, or told apart from not given, go through values.
void DefineOptions(CLI::App& app, CliOptions& options, ParsedValues& values) {
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string("vantrelo-cli ") + kVersion);
    // Keeps a SOURCE such as /data/disk.img a path: with Windows style options on, a leading slash
    // would mark an option.
    app.allow_windows_style_options(false);
    app.add_option("--catalogue", options.catalogue)->check(kFileName);
    // One way of choosing the kinds, given once.
    // A flag takes no value: "--dry-run=no" must not be a search that writes.
    values.selection = app.add_option_group("kinds");
    // Read as one text and split at the commas by TakeSelection, which can then name an empty
    // extension in its message.
    values.kindsOption = values.selection->add_option("--kinds", values.kinds);
    values.selection->add_flag("--all", values.all)->disable_flag_override();
    values.selection->add_flag("--graphics", values.graphics)->disable_flag_override();
    values.selection->add_flag("--audio", values.audio)->disable_flag_override();
    values.selection->add_flag("--video", values.video)->disable_flag_override();
    // None is allowed here because --list goes without a choice; TakeSelection reports its absence
    // for a search. More than one is refused by CLI11 and worded by ExplainParseError.
    values.selection->require_option(0, 1);
    values.offsetOption = app.add_option("--offset", values.offset)->transform(kByteCount);
    values.lengthOption =
        app.add_option("--length", values.length)->transform(kByteCount)->check(kNotZero);
    values.sourceFormatOption = app.add_option("--source-format", values.sourceFormat);
    app.add_flag("--unallocated", options.unallocated)->disable_flag_override();
    CLI::Option* perKind = app.add_flag("--per-kind", values.perKind)->disable_flag_override();
    values.threadsOption =
        app.add_option("--threads", options.readAheadThreads)->check(kThreadCount);
    // The threads work ahead of the single read for all kinds, which --per-kind replaces, so the
    // two are refused together.
    values.threadsOption->excludes(perKind);
    app.add_flag("--dry-run", options.dryRun)->disable_flag_override();
    app.add_flag("--no-rejoin", options.noRejoin)->disable_flag_override();
    app.add_flag("--by-kind", options.byKind)->disable_flag_override();
    values.minSizeOption = app.add_option("--min-size", values.minSize)->transform(kByteCount);
    values.maxSizeOption = app.add_option("--max-size", values.maxSize)->transform(kByteCount);
    app.add_flag("--keep-dates", options.keepDates)->disable_flag_override();
    CLI::Option* decompress =
        app.add_flag("--decompress", options.decompress)->disable_flag_override();
    app.add_option("--decompress-depth", options.decompressDepth)
        ->check(CLI::Range(1, 16))
        ->needs(decompress);
    // The order matters: the count is first rewritten as a decimal number, and only then compared
    // with zero. Like the depth and the ratio, the limit is refused unless --decompress is given.
    app.add_option("--decompress-limit", options.decompressLimit)
        ->transform(kByteCount)
        ->check(kPositive)
        ->needs(decompress);
    app.add_option("--decompress-ratio", options.decompressRatio)
        ->check(kPositiveCount)
        ->needs(decompress);
    app.add_option("--report", options.reportPath)->check(kFileName);
    app.add_flag("--report-refused", options.reportRefused)->disable_flag_override();
    app.add_option("--dfxml", options.dfxmlPath)->check(kFileName);
    CLI::Option* quiet = app.add_flag("-q,--quiet", options.quiet)->disable_flag_override();
    app.add_flag("-v,--verbose", options.verbose)->disable_flag_override()->excludes(quiet);
    app.add_flag("--list", values.list)->disable_flag_override();
    // The name has no dashes, which makes this the positional arguments: SOURCE first, then
    // DESTINATION.
    app.add_option("paths", values.paths);
}

// The option an error of CLI11's names first, as a word ("--report" is not
// "--report-refused"), among app's and its option group's; null when it names none.
const CLI::Option* OptionInError(const std::string& text, const CLI::App& app) {
    std::vector<const CLI::Option*> options = app.get_options();
    // The options that choose the kinds sit in an option group, which CLI11 holds as a subcommand
    // of app, so they are gathered separately.
    for (const CLI::App* group : app.get_subcommands({})) {
        for (const CLI::Option* option : group->get_options()) options.push_back(option);
    }
    const CLI::Option* found = nullptr;
    std::size_t foundAt = std::string::npos;
    for (const CLI::Option* option : options) {
        for (const std::string& name : option->get_lnames()) {
            const std::string dashed = "--" + name;
            // Every occurrence is tried, as the first may be the start of a longer name and a
            // later one the name itself.
            for (std::size_t at = text.find(dashed); at != std::string::npos;
                 at = text.find(dashed, at + 1)) {
                const std::size_t end = at + dashed.size();
                // In "--report-refused" the text "--report" is followed by '-', so it is no word
                // and only the longer name counts. The end of the text or a blank, colon or '='
                // does end a name.
                const bool word =
                    end == text.size() ||
                    !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
                // The earliest name wins whatever the order of the options, since in CLI11's
                // messages the option at fault comes before the others mentioned.
                if (word && at < foundAt) {
                    found = option;
                    foundAt = at;
                }
            }
        }
    }
    return found;
}

// Gives the first long name, or a neutral word when OptionInError found nothing, so that callers
// can use the result in a sentence without a test for null.
std::string NameOf(const CLI::Option* option) {
    if (option == nullptr || option->get_lnames().empty()) return "an option";
    return "--" + option->get_lnames().front();
}

// Our own words for each kind of error CLI11 finds; the checks above give theirs as
// "--option: why", which stays as it is.
std::string ExplainParseError(const CLI::ParseError& error, const CLI::App& app) {
    const std::string text = error.what();
    const CLI::Option* option = OptionInError(text, app);
    const std::string name = NameOf(option);
    // The kinds of error are told apart by their class and, within one class, by pieces of CLI11's
    // text. Arguments that fit nowhere come first: one that begins with '-' is taken for a
    // misspelt option and named.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        for (const std::string& extra : app.remaining()) {
            if (extra.size() > 1 && extra[0] == '-') {
                // A long option is shown without its value, "--foo=3" as '--foo'; a short one is
                // shown whole. A lone "-" is no option, hence the size test above.
                const bool isLong = extra[1] == '-';
                return "unknown option '" + (isLong ? extra.substr(0, extra.find('=')) : extra) +
                       "'";
            }
        }
        return "too many arguments: give one SOURCE and one DESTINATION";
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        return "choose one of --kinds, --all, --graphics, --audio, --video";
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        // The message reads like "--threads excludes --per-kind". The search in the whole text
        // finds the first name, so the second is sought only from " excludes " on.
        const std::size_t excludes = text.find(" excludes ");
        const CLI::Option* other =
            excludes == std::string::npos ? nullptr : OptionInError(text.substr(excludes), app);
        return name + " and " + NameOf(other) + " can't be given together";
    }
    // A flag expects no values, which decides below whether the fault is a value too many or one
    // missing.
    const bool flag = option != nullptr && option->get_expected_max() == 0;
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // A flag given a value is named without its dashes.
        const std::size_t overridden = text.find(" was given a disallowed flag override");
        if (overridden != std::string::npos)
            return "--" + text.substr(0, overridden) + " takes no value";
        if (text.find("required but received") != std::string::npos) {
            return name + " is given more than once: give it once";
        }
        return flag ? name + " takes no value" : name + " needs a value";
    }
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // Keeps the reason that the check gave, from the colon on: "--threads: takes a number from
        // 0 to 64, not '99'". Without a known option or a colon, the general message below serves
        // instead.
        const std::size_t colon = text.find(": ");
        if (option != nullptr && colon != std::string::npos) return name + text.substr(colon);
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
        dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        return flag ? name + " takes no value" : name + ": its value cannot be read";
    }
    // Reached by the classes not tested above, such as an option given without the one it needs;
    // CLI11's own text then says what is wrong.
    return "the command line cannot be read (" + text + ")";
}

// The kinds chosen: by extension, all, or one type.
std::string TakeSelection(const ParsedValues& values, CliOptions& options) {
    if (values.kindsOption->count() > 0) {
        options.selection = CliSelection::Kinds;
        // The extensions are only split and kept as typed. Whether a kind of that name exists is
        // settled in SelectRows, when the catalogue is known.
        for (const std::string& kind : SplitCommas(values.kinds)) {
            if (kind.empty()) return "--kinds: an empty extension in '" + values.kinds + "'";
            options.kinds.push_back(kind);
        }
        return {};
    }
    // The option group has let at most one of these through, so the order of the tests decides
    // nothing.
    options.selection = values.all        ? CliSelection::All
                        : values.graphics ? CliSelection::Graphics
                        : values.audio    ? CliSelection::Audio
                        : values.video    ? CliSelection::Video
                                          : CliSelection::None;
    if (options.selection == CliSelection::None) {
        return "choose the kinds to search for: --kinds, --all, --graphics, --audio or --video";
    }
    return {};
}

// Checks what depends on several options or on the arguments together. The first fault found is
// returned, and options may be partly filled by then, so they are to be used only after an empty
// result.
std::string TakeSearch(const ParsedValues& values, CliOptions& options) {
    std::string error = TakeSelection(values, options);
    if (!error.empty()) return error;
    options.mode = values.perKind ? SearchMode::PerKind : SearchMode::OneRead;
    // SourceFormat::Device is refused even where ParseSourceFormat accepts the word, as it is not
    // among the formats a user may choose.
    if (values.sourceFormatOption->count() > 0 &&
        (!ParseSourceFormat(values.sourceFormat, options.sourceFormat) ||
         options.sourceFormat == SourceFormat::Device)) {
        return "--source-format: '" + values.sourceFormat + "' is none of " + SourceFormatNames();
    }
    // Set only when given, so that "--max-size 0" is a limit of 0 and a missing --max-size is no
    // limit, though the stored number is 0 in both cases.
    if (values.offsetOption->count() > 0) options.rangeOffset = values.offset;
    if (values.lengthOption->count() > 0) options.rangeLength = values.length;
    if (values.minSizeOption->count() > 0) options.minSize = values.minSize;
    if (values.maxSizeOption->count() > 0) options.maxSize = values.maxSize;
    // Both have been turned into bytes by now: 5K and 4K compare as 5120 and 4096 and are refused.
    // Equal limits pass and let through files of exactly that size.
    if (options.minSize && options.maxSize && *options.minSize > *options.maxSize) {
        return "--min-size " + std::to_string(*options.minSize) + " is more than --max-size " +
               std::to_string(*options.maxSize) + ": no file could be written";
    }
    if (values.paths.size() > 2) return "too many arguments: give one SOURCE and one DESTINATION";
    if (values.paths.size() < 2) return "give a SOURCE file and a DESTINATION directory";
    if (values.paths[0].empty() || values.paths[1].empty()) {
        return "SOURCE and DESTINATION can't be empty";
    }
    // Two records in different formats would be mixed on one stream.
    if (options.reportPath == "-" && options.dfxmlPath == "-") {
        return "--report and --dfxml can't both go to standard output";
    }
    if (options.reportRefused && options.reportPath.empty()) {
        return "--report-refused lists the hits in the report: give --report FILE too";
    }
    options.source = values.paths[0];
    options.destination = values.paths[1];
    return {};
}

// Why no row is kind: and the rows that name some of their files so, by what they hold
// (a search for them writes their other files too).
std::string NoSuchKind(const std::string& kind, const std::vector<CliRow>& rows) {
    // Relies on row i of the list and entry i of FormatTable being the same section, as
    // LoadFormatDefinitions fills them. The names come out joined by commas, ready to be given to
    // --kinds.
    std::string givers;
    for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(kFormatTableCapacity);
         ++i) {
        for (const std::string& name : SplitCommas(FormatTable[i].detected)) {
            if (EqualIgnoringAsciiCase(name, kind)) {
                if (!givers.empty()) givers += ',';
                givers += rows[i].extension;
                // One match is enough: a row whose list held the name twice would otherwise be
                // named twice.
                break;
            }
        }
    }
    std::string why = "no kind '" + kind + "' in the catalogue (see --list)";
    if (givers.empty()) return why;
    return why + "; the files of " + givers + " are named '" + kind +
           "' when they hold one: give --kinds " + givers;
}

}  // namespace

// Returns the message for a wrong command line, or empty text with options filled. For a search no
// action is set here, so the one that options came with stands.
std::string ParseCliOptions(int argc, char** argv, CliOptions& options) {
    if (argc <= 1) {
        options.action = CliAction::Usage;
        return {};
    }
    // Has to run before CLI11 sees the arguments, since afterwards the next argument would already
    // have been taken as the value.
    std::string empty = EmptyValueAfterEquals(argc, argv);
    if (!empty.empty()) return empty;
    CLI::App app{"", "vantrelo-cli"};
    ParsedValues values;
    DefineOptions(app, options, values);
    try {
        // CLI11 reports --help and --version by throwing too, and their classes derive from
        // ParseError, so they must be caught before it or they would end as errors.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        options.action = CliAction::Help;
        return {};
    } catch (const CLI::CallForVersion&) {
        options.action = CliAction::Version;
        return {};
    } catch (const CLI::ParseError& error) {
        return ExplainParseError(error, app);
    }
    if (values.list) {
        // count_all counts the choices in the option group, so a stray --all is refused along with
        // paths. --catalogue is outside the group and may go with --list.
        if (values.selection->count_all() > 0 || !values.paths.empty()) {
            return "--list takes no kinds, source or destination";
        }
        options.action = CliAction::List;
        return {};
    }
    return TakeSearch(values, options);
}

// Sets selected in every row, so marks from an earlier call do not survive. rows must be the list
// that LoadFormatDefinitions filled, in its order, because the index is used in FormatTable as
// well. The result is empty only when at least one row is selected.
std::string SelectRows(const CliOptions& options, std::vector<CliRow>& rows) {
    for (CliRow& row : rows) {
        switch (options.selection) {
            case CliSelection::All:
                row.selected = true;
                break;
            case CliSelection::Graphics:
                row.selected = row.type == "Graphics";
                break;
            case CliSelection::Audio:
                row.selected = row.type == "Audio";
                break;
            case CliSelection::Video:
                row.selected = row.type == "Video";
                break;
            // Kinds comes here too: all rows start unselected, and the loop below marks those
            // asked for.
            default:
                row.selected = false;
                break;
        }
    }
    if (options.selection == CliSelection::Kinds) {
        for (const std::string& kind : options.kinds) {
            bool found = false;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // A row is asked for by its name, or by the extension its files get, so that
                // "tga" takes every row that writes .tga files.
                const char* written = i < static_cast<std::size_t>(kFormatTableCapacity)
                                          ? FormatTable[i].fileextension
                                          : "";
                // One kind may mark several rows, and naming a row twice does no harm. A row with
                // no fileextension, or beyond the table's capacity, can be asked for only by its
                // own name.
                if (EqualIgnoringAsciiCase(rows[i].extension, kind) ||
                    (written[0] != '\0' && EqualIgnoringAsciiCase(written, kind))) {
                    rows[i].selected = true;
                    found = true;
                }
            }
            // Ends at the first unknown kind. Rows of the kinds before it stay marked, so the list
            // is not to be searched after an error.
            if (!found) return NoSuchKind(kind, rows);
        }
    }
    // A choice can be valid and still match nothing, such as --video with a catalogue that has no
    // row of type Video; that is an error, not an empty search.
    for (const CliRow& row : rows) {
        if (row.selected) return {};
    }
    return "no kind in the catalogue is selected";
}

}  // namespace vantrelo
