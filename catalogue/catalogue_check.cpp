#include "catalogue/catalogue_check.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "catalogue/profile_reader.h"

namespace vantrelo {
namespace {

// The path of a UTF-8 text, on every platform.
std::filesystem::path PathOf(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// What a path is when it is no file: told before anything opens it, so that a named pipe
// cannot hold the program.
std::string WhatIsNoFile(const std::string& path) {
    std::error_code failure;
    switch (std::filesystem::status(PathOf(path), failure).type()) {
        case std::filesystem::file_type::directory:
            return "it is a directory";
        case std::filesystem::file_type::fifo:
            return "it is a named pipe";
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character:
            return "it is a device";
        case std::filesystem::file_type::socket:
            return "it is a socket";
        default:
            return {};
    }
}

// Why a file of size bytes, whose first bytes are text, is too large: the value that makes
// it so when one line holds most of it.
std::string TooLarge(const std::string& text, std::uintmax_t size) {
    std::string why = "it is " + std::to_string(size) + " bytes, more than the " +
                      std::to_string(kMaxProfileBytes / (1024 * 1024)) + " MiB a catalogue may be";
    std::string section;
    std::string longestAt;
    std::size_t longest = 0;
    bool runsOn = false;
    for (std::size_t line = 0; line < text.size();) {
        std::size_t end = text.find_first_of("\r\n", line);
        const bool cut = end == std::string::npos;
        if (cut) end = text.size();
        const std::size_t first = text.find_first_not_of(" \t", line);
        const std::size_t equals = text.find('=', line);
        if (first < end && text[first] == '[') {
            const std::size_t close = text.find(']', first);
            section = text.substr(first + 1, (close < end ? close : end) - first - 1);
        } else if (equals < end && end - equals - 1 > longest) {
            longest = end - equals - 1;
            longestAt = "[" + section + "] " + text.substr(first, equals - first);
            while (!longestAt.empty() && (longestAt.back() == ' ' || longestAt.back() == '\t')) {
                longestAt.pop_back();
            }
            runsOn = cut;
        }
        line = end + 1;
    }
    // A value of a quarter of the largest catalogue is no catalogue's: that is what to mend.
    if (longest < static_cast<std::size_t>(kMaxProfileBytes / 4)) return why;
    return why + ": the value of " + longestAt + " alone holds " + std::to_string(longest) +
           (runsOn ? " characters and more" : " characters");
}

}  // namespace

std::string WhyNoCatalogueIsRead(const std::string& path) {
    std::string noFile = WhatIsNoFile(path);
    if (!noFile.empty()) return noFile;
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(PathOf(path), failure);
    if (failure || size <= static_cast<std::uintmax_t>(kMaxProfileBytes)) return {};
    std::ifstream file(PathOf(path), std::ios::binary);
    std::string text(static_cast<std::size_t>(kMaxProfileBytes), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return TooLarge(text, size);
}

std::string WhyNotACatalogue(const std::string& path) {
    std::string noFile = WhatIsNoFile(path);
    if (!noFile.empty()) return noFile;
    std::ifstream file(PathOf(path), std::ios::binary);
    if (!file) return {};
    // A catalogue holds at most a few hundred short sections; the first megabyte tells.
    std::string text(static_cast<std::size_t>(kMaxProfileBytes), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.find('\0') != std::string::npos) return "it holds binary data";
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(PathOf(path), failure);
    if (!failure && size > static_cast<std::uintmax_t>(kMaxProfileBytes)) {
        return TooLarge(text, size);
    }
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        std::size_t first = text.find_first_not_of(" \t\r", line);
        if (first < end && text[first] == '[' && text.find(']', first) < end) return {};
        line = end + 1;
    }
    return "it has no [section] lines";
}

}  // namespace vantrelo
