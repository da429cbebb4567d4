/*
 * Builds candidate paths for the catalogue as plain text and picks one by asking the file system
 * which exists. UserCataloguePath and InstalledCatalogueFolders supply the folders,
 * CataloguePlaces puts them in order around the path beside the program, and FindCatalogue walks
 * that order. The environment is read afresh on each call and no state is kept. Nothing here opens
 * the catalogue, so a path that comes back may still fail to load.
 */
#include "catalogue/catalogue_location.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "catalogue/load_format_definitions.h"

// Set by the build from the install prefix: /etc/vantrelo and /usr/share/vantrelo.
#ifndef VANTRELO_CONFIG_DIR
#define VANTRELO_CONFIG_DIR ""
#endif
#ifndef VANTRELO_DATA_DIR
#define VANTRELO_DATA_DIR ""
#endif

namespace vantrelo {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';

std::string EnvironmentText(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (value == nullptr || value[0] == L'\0') return {};
    // With a length of -1 the count includes the closing NUL, so 1 stands for an empty text and 0
    // for a failed conversion.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, value, -1, text.data(), bytes, nullptr, nullptr);
    // The second call wrote that NUL into the string as well; cutting it off keeps later joins
    // from carrying it inside the path.
    text.resize(static_cast<std::size_t>(bytes - 1));
    return text;
}
#else
constexpr char kSeparator = '/';

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    // A std::string can't be built from a null pointer, so an unset variable becomes empty text,
    // the same as one set to nothing.
    return value != nullptr ? value : "";
}
#endif

// Paths are UTF-8 on Windows and the file system's bytes elsewhere.
std::filesystem::path FileSystemPath(const std::string& text) {
#ifdef _WIN32
    // A path built from char8_t text is read as UTF-8; from plain char it would be read in the
    // system's narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(text);
#endif
}

std::string InFolder(const std::string& folder, const std::string& name) {
    // Keeps the separator from being doubled: "/etc/vantrelo" and "/etc/vantrelo/" give the same
    // path. An empty folder gives a name in the root, so callers rule that out first.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == kSeparator)) {
        return folder + name;
    }
    return folder + kSeparator + name;
}

}  // namespace

std::vector<std::string> InstalledCatalogueFolders() {
    std::vector<std::string> folders;
#ifndef _WIN32
    for (const char* folder : {VANTRELO_CONFIG_DIR, VANTRELO_DATA_DIR}) {
        // An empty folder is skipped, since InFolder would turn it into a file in the root
        // directory.
        if (folder[0] != '\0') folders.emplace_back(folder);
    }
#endif
    return folders;
}

std::string UserCataloguePath() {
#ifdef _WIN32
    const std::string folder = EnvironmentText(L"APPDATA");
    if (folder.empty()) return {};
    return InFolder(InFolder(folder, "Vantrelo"), kCatalogueFileName);
#else
    // The base directory specification takes only absolute paths, ~/.config otherwise.
    std::string folder = EnvironmentText("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME "cfg" and HOME "/home/u" the result is
    // /home/u/.config/vantrelo/Vantrelo.ini.
    if (folder.empty() || folder[0] != '/') {
        const std::string home = EnvironmentText("HOME");
        if (home.empty()) return {};
        folder = InFolder(home, ".config");
    }
    return InFolder(InFolder(folder, "vantrelo"), kCatalogueFileName);
#endif
}

std::vector<std::string> CataloguePlaces(const std::string& besideProgram,
                                         const std::vector<std::string>& installedFolders) {
    std::vector<std::string> places;
    std::string user = UserCataloguePath();
    if (!user.empty()) places.push_back(user);
    // Added without a test, so the list has at least one place even with no user folder and no
    // installed ones.
    places.push_back(besideProgram);
    for (const std::string& folder : installedFolders) {
        places.push_back(InFolder(folder, kCatalogueFileName));
    }
    return places;
}

std::string FindCatalogue(const std::string& named, const std::string& besideProgram,
                          const std::vector<std::string>& installedFolders) {
    if (!named.empty()) return named;
    for (const std::string& place : CataloguePlaces(besideProgram, installedFolders)) {
        // The overload taking an error code reports failure instead of throwing: a place whose
        // status can't be determined counts as absent and the search goes on.
        std::error_code failure;
        // Whatever lies there is the user's choice: a directory or an unreadable file of
        // that name is reported by the loader, not passed over.
        if (std::filesystem::exists(FileSystemPath(place), failure)) return place;
    }
    return besideProgram;
}

std::string ChooseCataloguePath(const std::string& besideProgram) {
    return FindCatalogue({}, besideProgram);
}

}  // namespace vantrelo
