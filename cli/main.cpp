// vantrelo-cli: the search from the command line, for scripts.
#include <unistd.h>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "catalogue/catalogue_location.h"
#include "catalogue/compile_signature.h"
#include "catalogue/format_table.h"
#include "catalogue/load_format_definitions.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/terminal_text.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/path_text.h"
#include "core/version.h"
#include "engine/output_naming.h"
#include "engine/scan_driver.h"
#include "engine/size_resolution.h"

namespace {

using namespace vantrelo;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

volatile std::sig_atomic_t g_interrupted = 0;

// Ctrl-C is Cancel. A second Ctrl-C ends the program at once (SA_RESETHAND), for a size
// rule that walks a huge source without looking at the stop flag.
void OnInterrupt(int) {
    g_interrupted = 1;
    g_stopRequested = 1;
}

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

std::string CatalogueBesideExecutable() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return kCatalogueFileName;
    path[length] = '\0';
    std::string text(path);
    std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string(kCatalogueFileName)
                                      : text.substr(0, slash + 1) + kCatalogueFileName;
}

int UsageError(const std::string& why) {
    std::fprintf(stderr, "vantrelo-cli: %s\nTry 'vantrelo-cli --help' for more.\n", why.c_str());
    return kExitUsage;
}

bool StorePath(const std::string& text, char16_t* buffer, const char* what) {
    if (BytesToPathUnits(text.c_str(), buffer, kPathUnits)) return true;
    std::fprintf(stderr, "vantrelo-cli: ");
    std::fprintf(stderr, kPathTooLong, what, kPathUnits - 1);
    std::fputc('\n', stderr);
    return false;
}

// How a kind's hits are sized, for --list.
std::string SizingText(const FormatDefinition& entry) {
    SignaturePattern pattern;
    if (!CompileSignature(entry, pattern).empty()) return "invalid";
    if (pattern.structure[0] != '\0') return std::string("structure ") + pattern.structure;
    if (!pattern.useBuiltInRule) return "size field at " + std::to_string(pattern.sizeOffset);
    return HasBuiltInRule(pattern.extension) ? "estimate" : "rest of source";
}

}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    std::string error = ParseCliOptions(argc, argv, options);
    if (!error.empty()) return UsageError(error);
    if (options.action == CliAction::Help) {
        std::fputs(kCliUsage, stdout);
        return 0;
    }
    if (options.action == CliAction::Version) {
        std::printf("vantrelo-cli %s\n", kVersion);
        return 0;
    }

    g_osMajorVersion = QueryOsMajorVersion();
    std::string catalogue = options.catalogue.empty()
                                ? ChooseCataloguePath(CatalogueBesideExecutable())
                                : options.catalogue;
    CliHost host(stderr, isatty(STDERR_FILENO) == 1);
    LoadFormatDefinitions(host, catalogue.c_str());
    if (host.dialogEnded()) return kExitFailure;

    if (options.action == CliAction::List) {
        for (std::size_t i = 0; i < host.rows().size(); ++i) {
            const CliRow& row = host.rows()[i];
            // Shared catalogues may hold control characters; keep them off the terminal.
            std::printf("%s\t%s\t%s\t%s\n", TerminalSafe(row.extension).c_str(),
                        TerminalSafe(row.type).c_str(), TerminalSafe(row.name).c_str(),
                        TerminalSafe(SizingText(FormatTable[i])).c_str());
        }
        return 0;
    }

    error = SelectRows(options, host.rows());
    if (!error.empty()) return UsageError(error);

    if (!StorePath(options.source, g_sourcePath, kSourcePathName)) return kExitUsage;
    if (!StorePath(options.destination, g_destinationPath, kDestinationPathName)) return kExitUsage;
    if (PathUnitsLength(g_destinationPath) > static_cast<std::size_t>(kMaxDestinationUnits)) {
        std::fprintf(stderr, "vantrelo-cli: ");
        std::fprintf(stderr, kPathTooLong, kDestinationPathName, kMaxDestinationUnits);
        std::fputc('\n', stderr);
        return kExitUsage;
    }
    std::error_code failure;
    std::filesystem::path destination(options.destination);
    if (!std::filesystem::is_directory(destination, failure)) {
        if (std::filesystem::exists(destination, failure)) {
            std::fprintf(stderr, "vantrelo-cli: '%s' is not a directory\n",
                         options.destination.c_str());
            return kExitUsage;
        }
        if (!std::filesystem::create_directories(destination, failure) && failure) {
            std::fprintf(stderr, "vantrelo-cli: couldn't create the directory '%s': %s\n",
                         options.destination.c_str(), failure.message().c_str());
            return kExitFailure;
        }
    }

    InstallInterruptHandler();
    g_stopRequested = 0;
    g_filesFound = 0;
    g_scanRunning = 1;
    int result = ScanSelectedFormats(host, g_sourcePath, g_destinationPath);
    host.ClearProgress();
    g_scanRunning = 0;
    g_stopRequested = 0;
    if (result != 0) return kExitFailure;
    std::printf("Operation finished.\nFound: %d file(s).\n", g_filesFound);
    std::fflush(stdout);
    return g_interrupted ? kExitInterrupted : 0;
}
