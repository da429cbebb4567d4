#include "cli/cli_options.h"

#include <cstring>

#include <CLI/CLI.hpp>

#include "catalogue/format_table.h"
#include "core/ascii.h"
#include "core/version.h"

namespace vantrelo {

const char* const kCliUsage =
    "Usage: vantrelo-cli [OPTIONS] (--kinds EXT[,EXT...] | --all | --graphics | --audio |\n"
    "                    --video) SOURCE DESTINATION\n"
    "       vantrelo-cli [--catalogue FILE] --list\n"
    "\n"
    "Finds every embedded file of the chosen kinds in SOURCE and writes each one to\n"
    "DESTINATION (created when missing) as File0001.<ext>, File0002.<ext>, ...\n"
    "\n"
#ifdef _WIN32
    "  --catalogue FILE   the kinds to know (default: the first of\n"
    "                     %APPDATA%\\Vantrelo\\Vantrelo.ini and Vantrelo.ini beside the program)\n"
#else
    "  --catalogue FILE   the kinds to know (default: the first of\n"
    "                     $XDG_CONFIG_HOME/vantrelo/Vantrelo.ini, Vantrelo.ini beside the\n"
    "                     program, /etc/vantrelo/Vantrelo.ini, /usr/share/vantrelo/Vantrelo.ini)\n"
#endif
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
    "  --per-kind         read the source once per kind (default: one read for all kinds)\n"
    "  --threads N        threads that read and search ahead of the one read, 0 to 64\n"
    "                     (default: one fewer than the processors, at most 6; 0 for none)\n"
    "  --dry-run          find, size and name every hit but write nothing; prints a line\n"
    "                     per hit: offset, kind, size, name (and a file's two pieces)\n"
    "  --no-rejoin        write a file whose walk stops holding as it is, without looking\n"
    "                     further on for its second piece\n"
    "  --report FILE      write a JSON Lines record of the search and of every hit to FILE\n"
    "                     ('-' for standard output)\n"
    "  --dfxml FILE       write the files found as DFXML, with their SHA-256, to FILE\n"
    "  -q, --quiet        print nothing on standard output at the end (errors still go to\n"
    "                     standard error)\n"
    "  -v, --verbose      print a line per file as it is written: offset, kind, size, name\n"
    "  --list             print the catalogue's kinds: extension, type, name, sizing, and\n"
    "                     the extension of the files written (the catalogue read: on stderr)\n"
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
    "line; when stopped, 128 + the signal: 130 for Ctrl-C (SIGINT), 143 for SIGTERM, 129\n"
    "for SIGHUP. A stop writes the records of the files left; SIGKILL ends it at once.\n";

namespace {

std::string Trimmed(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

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
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::vector<std::string> paths;
    std::string sourceFormat;
    CLI::Option* kindsOption = nullptr;
    CLI::Option* sourceFormatOption = nullptr;
    CLI::Option* threadsOption = nullptr;
    CLI::Option* offsetOption = nullptr;
    CLI::Option* lengthOption = nullptr;
    CLI::Option_group* selection = nullptr;
};

// A file name an option takes: '-' or a path, never empty.
const CLI::Validator kFileName(
    [](std::string& value) {
        return value.empty() ? std::string("needs a file name") : std::string();
    },
    "FILE", "file name");

// A count of bytes: digits with K, M or G (KiB, MiB, GiB) after them; the conversion below
// would take a minus sign as a wrap-around.
const CLI::Validator kNotNegative(
    [](std::string& value) {
        return !value.empty() && value[0] == '-' ? std::string("takes no negative number")
                                                 : std::string();
    },
    "N", "not negative");
const CLI::Validator kNotZero(
    [](std::string& value) {
        return value == "0" ? std::string("a range of no bytes holds no hit") : std::string();
    },
    "N", "not zero");

// CLI11 takes "--report=" as "--report" and the next argument as its value, which could
// make the SOURCE the report's file: an empty value after '=' is refused first.
std::string EmptyValueAfterEquals(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.back() == '=' &&
            arg.find('=') == arg.size() - 1) {
            return arg.substr(0, arg.size() - 1) + ": no value after '='";
        }
    }
    return {};
}

void DefineOptions(CLI::App& app, CliOptions& options, ParsedValues& values) {
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string("vantrelo-cli ") + kVersion);
    app.allow_windows_style_options(false);
    app.add_option("--catalogue", options.catalogue)->check(kFileName);
    // One way of choosing the kinds, given once.
    values.selection = app.add_option_group("kinds");
    values.kindsOption = values.selection->add_option("--kinds", values.kinds);
    values.selection->add_flag("--all", values.all);
    values.selection->add_flag("--graphics", values.graphics);
    values.selection->add_flag("--audio", values.audio);
    values.selection->add_flag("--video", values.video);
    values.selection->require_option(0, 1);
    values.offsetOption = app.add_option("--offset", values.offset)
                              ->check(kNotNegative)
                              ->transform(CLI::AsSizeValue(false));
    values.lengthOption = app.add_option("--length", values.length)
                              ->check(kNotNegative)
                              ->transform(CLI::AsSizeValue(false))
                              ->check(kNotZero);
    values.sourceFormatOption = app.add_option("--source-format", values.sourceFormat);
    CLI::Option* perKind = app.add_flag("--per-kind", values.perKind);
    values.threadsOption =
        app.add_option("--threads", options.readAheadThreads)->check(CLI::Range(0, 64));
    values.threadsOption->excludes(perKind);
    app.add_flag("--dry-run", options.dryRun);
    app.add_flag("--no-rejoin", options.noRejoin);
    app.add_option("--report", options.reportPath)->check(kFileName);
    app.add_option("--dfxml", options.dfxmlPath)->check(kFileName);
    CLI::Option* quiet = app.add_flag("-q,--quiet", options.quiet);
    app.add_flag("-v,--verbose", options.verbose)->excludes(quiet);
    app.add_flag("--list", values.list);
    app.add_option("paths", values.paths);
}

// Our words for what is left over; CLI11's own for the rest.
std::string ExplainParseError(const CLI::ParseError& error, const CLI::App& app) {
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        for (const std::string& extra : app.remaining()) {
            if (extra.size() > 1 && extra[0] == '-') {
                return "unknown option '" + extra.substr(0, extra.find('=')) + "'";
            }
        }
        return "too many arguments: give one SOURCE and one DESTINATION";
    }
    return error.what();
}

// The kinds chosen: by extension, all, or one type.
std::string TakeSelection(const ParsedValues& values, CliOptions& options) {
    if (values.kindsOption->count() > 0) {
        options.selection = CliSelection::Kinds;
        for (const std::string& kind : SplitCommas(values.kinds)) {
            if (kind.empty()) return "--kinds: an empty extension in '" + values.kinds + "'";
            options.kinds.push_back(kind);
        }
        return {};
    }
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

std::string TakeSearch(const ParsedValues& values, CliOptions& options) {
    std::string error = TakeSelection(values, options);
    if (!error.empty()) return error;
    options.mode = values.perKind ? SearchMode::PerKind : SearchMode::OneRead;
    if (values.sourceFormatOption->count() > 0 &&
        (!ParseSourceFormat(values.sourceFormat, options.sourceFormat) ||
         options.sourceFormat == SourceFormat::Device)) {
        return "--source-format: '" + values.sourceFormat + "' is none of " + SourceFormatNames();
    }
    if (values.offsetOption->count() > 0) options.rangeOffset = values.offset;
    if (values.lengthOption->count() > 0) options.rangeLength = values.length;
    if (values.paths.size() > 2) return "too many arguments: give one SOURCE and one DESTINATION";
    if (values.paths.size() < 2) return "give a SOURCE file and a DESTINATION directory";
    if (values.paths[0].empty() || values.paths[1].empty()) {
        return "SOURCE and DESTINATION can't be empty";
    }
    if (options.reportPath == "-" && options.dfxmlPath == "-") {
        return "--report and --dfxml can't both go to standard output";
    }
    options.source = values.paths[0];
    options.destination = values.paths[1];
    return {};
}

}  // namespace

std::string ParseCliOptions(int argc, char** argv, CliOptions& options) {
    if (argc <= 1) {
        options.action = CliAction::Usage;
        return {};
    }
    std::string empty = EmptyValueAfterEquals(argc, argv);
    if (!empty.empty()) return empty;
    CLI::App app{"", "vantrelo-cli"};
    ParsedValues values;
    DefineOptions(app, options, values);
    try {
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
        if (values.selection->count_all() > 0 || !values.paths.empty()) {
            return "--list takes no kinds, source or destination";
        }
        options.action = CliAction::List;
        return {};
    }
    return TakeSearch(values, options);
}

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
                if (EqualIgnoringAsciiCase(rows[i].extension, kind) ||
                    (written[0] != '\0' && EqualIgnoringAsciiCase(written, kind))) {
                    rows[i].selected = true;
                    found = true;
                }
            }
            if (!found) return "no kind '" + kind + "' in the catalogue (see --list)";
        }
    }
    for (const CliRow& row : rows) {
        if (row.selected) return {};
    }
    return "no kind in the catalogue is selected";
}

}  // namespace vantrelo
