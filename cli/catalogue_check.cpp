/*
 * Looks through at most the first megabyte of a file for a line that opens and closes a section
 * bracket, and returns a reason as text if it meets a NUL byte or finds no such line.
 */
#include "cli/catalogue_check.h"

#include <fstream>
#include <iterator>

namespace vantrelo {

std::string WhyNotACatalogue(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    // A catalogue holds at most a hundred short sections; the first megabyte tells.
    std::string text(1 << 20, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.find('\0') != std::string::npos) return "it holds binary data";
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        std::size_t first = text.find_first_not_of(" \t\r", line);
        // Either search may run into a later line or find nothing; both results fail the
        // comparison with end.
        if (first < end && text[first] == '[' && text.find(']', first) < end) return {};
        line = end + 1;
    }
    return "it has no [section] lines";
}

}  // namespace vantrelo
