#include "cli/cli_options.h"

#include <cstring>

#include <CLI/CLI.hpp>

#include "catalogue/format_table.h"

namespace vantrelo {

const char* const kCliUsage =
    "Usage: vantrelo-cli [OPTIONS] (--kinds EXT[,EXT...] | --all | --graphics | --audio |\n"
    "                    --video) SOURCE DESTINATION\n"
    "       vantrelo-cli [--catalogue FILE] --list\n"
    "\n"
    "Finds every embedded file of the chosen kinds in SOURCE and writes each one to\n"
    "DESTINATION (created when missing) as File0001.<ext>, File0002.<ext>, ...\n"
    "\n"
    "  --catalogue FILE   the kinds to know (default: Vantrelo.ini beside the program)\n"
    "  --kinds EXT,...    search for these extensions (case and blanks do not matter)\n"
    "  --all              search for every kind in the catalogue\n"
    "  --graphics         search for the kinds of type Graphics\n"
    "  --audio            search for the kinds of type Audio\n"
    "  --video            search for the kinds of type Video\n"
    "  --per-kind         read the source once per kind (default: one read for all kinds)\n"
    "  --threads N        threads that read and search ahead of the one read, 0 to 64\n"
    "                     (default: one fewer than the processors, at most 4; 0 for none)\n"
    "  --dry-run          find, size and name every hit but write nothing; prints a line\n"
    "                     per hit: offset, kind, size, name\n"
    "  --report FILE      write a JSON Lines record of the search and of every hit to FILE\n"
    "                     ('-' for standard output)\n"
    "  --dfxml FILE       write the files found as DFXML, with their SHA-256, to FILE\n"
    "  --list             print the catalogue's kinds: extension, type, name, sizing\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 when the search finished, 1 when it failed, 2 for a wrong command\n"
    "line, 130 when stopped with Ctrl-C.\n";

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
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 0x20) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 0x20) : b[i];
        if (x != y) return false;
    }
    return true;
}

// The option a CLI11 message is about: the text before its first colon.
std::string OptionOf(const std::string& message) {
    std::size_t colon = message.find(':');
    return colon == std::string::npos ? message : message.substr(0, colon);
}

// Our own words for what CLI11 refused.
std::string Explain(const CLI::ParseError& error, const CLI::App& app) {
    const std::string message = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        for (const std::string& extra : app.remaining()) {
            if (extra.size() > 1 && extra[0] == '-') {
                std::string name = extra.substr(0, extra.find('='));
                return "unknown option '" + name + "'";
            }
        }
        return "too many arguments: give one SOURCE and one DESTINATION";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        std::string option = OptionOf(message);
        if (message.find("missing") != std::string::npos) return option + " needs a value";
        return option + " takes no value";
    }
    if (message.find("was not expected") != std::string::npos) return "unknown option";
    return message;
}

}  // namespace

std::string ParseCliOptions(int argc, char** argv, CliOptions& options) {
    if (argc <= 1) {
        options.action = CliAction::Usage;
        return {};
    }
    CLI::App app{"", "vantrelo-cli"};
    app.set_help_flag();
    app.allow_windows_style_options(false);
    bool help = false;
    bool version = false;
    bool list = false;
    bool perKind = false;
    std::vector<std::string> kindsTexts;
    std::string threads;
    int all = 0;
    int graphics = 0;
    int audio = 0;
    int video = 0;
    std::vector<std::string> positional;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    app.add_flag("--list", list);
    app.add_flag("--per-kind", perKind);
    app.add_flag("--dry-run", options.dryRun);
    app.add_flag("--all", all);
    app.add_flag("--graphics", graphics);
    app.add_flag("--audio", audio);
    app.add_flag("--video", video);
    app.add_option("--catalogue", options.catalogue)->expected(1);
    app.add_option("--kinds", kindsTexts)->allow_extra_args(false);
    app.add_option("--report", options.reportPath)->expected(1);
    app.add_option("--dfxml", options.dfxmlPath)->expected(1);
    CLI::Option* threadsOption = app.add_option("--threads", threads)->expected(1);
    app.add_option("paths", positional);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version win over whatever else is wrong, as before.
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "--") break;
            if (arg == "--help" || arg == "-h") {
                options.action = CliAction::Help;
                return {};
            }
            if (arg == "--version") {
                options.action = CliAction::Version;
                return {};
            }
        }
        return Explain(error, app);
    }
    if (help) {
        options.action = CliAction::Help;
        return {};
    }
    if (version) {
        options.action = CliAction::Version;
        return {};
    }
    // An empty file name ("--report=" or --report '') is refused by name.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") break;
        for (const char* option : {"--catalogue", "--report", "--dfxml"}) {
            bool empty = arg == std::string(option) + "=" ||
                         (arg == option && i + 1 < argc && argv[i + 1][0] == '\0');
            if (empty) return std::string(option) + " needs a file name";
        }
    }
    int selections = (kindsTexts.empty() ? 0 : static_cast<int>(kindsTexts.size())) + all +
                     graphics + audio + video;
    if (list) {
        if (selections > 0 || !positional.empty()) {
            return "--list takes no kinds, source or destination";
        }
        options.action = CliAction::List;
        return {};
    }
    if (selections > 1) {
        return "choose the kinds once: --kinds, --all, --graphics, --audio or --video";
    }
    if (selections == 0) {
        return "choose the kinds to search for: --kinds, --all, --graphics, --audio or --video";
    }
    if (!kindsTexts.empty()) {
        options.selection = CliSelection::Kinds;
        for (const std::string& kind : SplitCommas(kindsTexts[0])) {
            if (kind.empty()) return "--kinds: an empty extension in '" + kindsTexts[0] + "'";
            options.kinds.push_back(kind);
        }
    } else {
        options.selection = all != 0        ? CliSelection::All
                            : graphics != 0 ? CliSelection::Graphics
                            : audio != 0    ? CliSelection::Audio
                                            : CliSelection::Video;
    }
    options.mode = perKind ? SearchMode::PerKind : SearchMode::OneRead;
    if (threadsOption->count() > 0) {
        const bool digits = !threads.empty() && threads.size() <= 2 &&
                            threads.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoi(threads) > 64) return "--threads takes a number from 0 to 64";
        if (perKind) return "--threads is for the one read; --per-kind reads each window itself";
        options.readAheadThreads = std::stoi(threads);
    }
    if (positional.size() != 2) {
        return positional.size() < 2 ? "give a SOURCE file and a DESTINATION directory"
                                     : "too many arguments: give one SOURCE and one DESTINATION";
    }
    if (positional[0].empty() || positional[1].empty())
        return "SOURCE and DESTINATION can't be empty";
    if (options.reportPath == "-" && options.dfxmlPath == "-") {
        return "--report and --dfxml can't both go to standard output";
    }
    options.source = positional[0];
    options.destination = positional[1];
    return {};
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
