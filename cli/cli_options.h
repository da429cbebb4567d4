// The command line of vantrelo-cli.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_host.h"

namespace vantrelo {

enum class CliAction { Search, List, Help, Version };
enum class CliSelection { None, Kinds, All, Graphics, Audio, Video };

struct CliOptions {
    CliAction action = CliAction::Search;
    std::string catalogue;  // empty: Vantrelo.ini beside the executable
    CliSelection selection = CliSelection::None;
    std::vector<std::string> kinds;
    std::string source;
    std::string destination;
};

// Fills options from argv. Returns an empty text, or what is wrong with the command line.
std::string ParseCliOptions(int argc, char** argv, CliOptions& options);

// Marks the rows the options select. Returns an empty text, or why the selection fails.
std::string SelectRows(const CliOptions& options, std::vector<CliRow>& rows);

extern const char* const kCliUsage;

}  // namespace vantrelo
