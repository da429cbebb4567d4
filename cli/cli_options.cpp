#include "cli/cli_options.h"

#include <cstring>

#include "catalogue/format_table.h"

namespace vantrelo {

const char* const kCliUsage =
    "Usage: vantrelo-cli [--catalogue FILE] (--kinds EXT[,EXT...] | --all | --graphics |\n"
    "                    --audio | --video) SOURCE DESTINATION\n"
    "       vantrelo-cli [--catalogue FILE] --list\n"
    "\n"
    "Finds every embedded file of the chosen kinds in SOURCE and writes each one to\n"
    "DESTINATION (created when missing) as File0001.<ext>, File0002.<ext>, ...\n"
    "\n"
    "  --catalogue FILE   the kinds to know (default: Vantrelo.ini beside the program)\n"
    "  --kinds EXT,...    search for these extensions (case does not matter)\n"
    "  --all              search for every kind in the catalogue\n"
    "  --graphics         search for the kinds of type Graphics\n"
    "  --audio            search for the kinds of type Audio\n"
    "  --video            search for the kinds of type Video\n"
    "  --list             print the catalogue's kinds: extension, type, name\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 when the search finished, 1 when it failed, 2 for a wrong command\n"
    "line, 130 when stopped with Ctrl-C.\n";

namespace {

bool SetSelection(CliOptions& options, CliSelection selection, std::string& error) {
    if (options.selection != CliSelection::None) {
        error = "choose the kinds once: --kinds, --all, --graphics, --audio or --video";
        return false;
    }
    options.selection = selection;
    return true;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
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

}  // namespace

std::string ParseCliOptions(int argc, char** argv, CliOptions& options) {
    std::string error;
    std::vector<std::string> positional;
    bool list = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        std::string value;
        bool hasInlineValue = false;
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasInlineValue = true;
        }
        auto takeValue = [&](const char* option) -> bool {
            if (hasInlineValue) return true;
            if (i + 1 >= argc) {
                error = std::string(option) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            options.action = CliAction::Help;
            return {};
        } else if (arg == "--version") {
            options.action = CliAction::Version;
            return {};
        } else if (arg == "--catalogue") {
            if (!takeValue("--catalogue")) return error;
            if (value.empty()) return "--catalogue needs a file name";
            options.catalogue = value;
        } else if (arg == "--kinds") {
            if (!takeValue("--kinds")) return error;
            if (!SetSelection(options, CliSelection::Kinds, error)) return error;
            for (const std::string& kind : SplitCommas(value)) {
                if (kind.empty()) return "--kinds: an empty extension in '" + value + "'";
                options.kinds.push_back(kind);
            }
        } else if (arg == "--all" || arg == "--graphics" || arg == "--audio" || arg == "--video") {
            if (hasInlineValue) return arg + " takes no value";
            CliSelection selection = arg == "--all"        ? CliSelection::All
                                     : arg == "--graphics" ? CliSelection::Graphics
                                     : arg == "--audio"    ? CliSelection::Audio
                                                           : CliSelection::Video;
            if (!SetSelection(options, selection, error)) return error;
        } else if (arg == "--list") {
            list = true;
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    if (list) {
        if (options.selection != CliSelection::None || !positional.empty()) {
            return "--list takes no kinds, source or destination";
        }
        options.action = CliAction::List;
        return {};
    }
    if (options.selection == CliSelection::None) {
        return "choose the kinds to search for: --kinds, --all, --graphics, --audio or --video";
    }
    if (positional.size() != 2) {
        return positional.size() < 2 ? "give a SOURCE file and a DESTINATION directory"
                                     : "too many arguments: give one SOURCE and one DESTINATION";
    }
    if (positional[0].empty() || positional[1].empty())
        return "SOURCE and DESTINATION can't be empty";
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
            for (CliRow& row : rows) {
                if (EqualIgnoringAsciiCase(row.extension, kind)) {
                    row.selected = true;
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
