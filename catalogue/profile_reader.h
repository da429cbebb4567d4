// A reader of INI profile strings with the lookup rules the catalogue relies on:
// sections and keys found by name ignoring ASCII case, the first occurrence answering;
// blanks around keys and values trimmed; LF, CRLF and CR line ends; ';' comment lines;
// a value wrapped in a matching pair of double or single quotes loses them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantrelo {

// A catalogue is a few kilobytes. Parsed, a file takes some thirty times its size, and
// every lookup walks all its sections: past this size it is not one.
inline constexpr long long kMaxProfileBytes = 1024 * 1024;

class ProfileFile {
  public:
    // Reads and parses the whole file. False when it cannot be opened or read as a
    // regular file (missing, a directory, a pipe, unreadable, over 1 MiB).
    bool Load(const char* path);

    // All section names in file order, each ending with a NUL, the list ending with a
    // second NUL. When the list does not fit, the last name is cut and followed by two
    // NULs, filling the buffer. Returns the bytes written before the final NUL; *cut
    // tells whether the list was cut. size must be at least 2.
    std::size_t GetSectionNames(char* buffer, std::size_t size, bool* cut = nullptr) const;
    // The same list, whole: each name followed by a NUL, without the final one.
    std::string SectionNameList() const;

    // The value of key in section, or empty text when either is missing; cut to
    // size - 1 bytes and always NUL-terminated. Returns the length written.
    std::size_t GetString(const char* section, const char* key, char* buffer,
                          std::size_t size) const;
    // The same value whole, however long.
    std::string GetValue(const char* section, const char* key) const;

  private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    void Parse(const std::string& text);
    const Section* FindSection(const char* name) const;

    std::vector<Section> sections_;
};

}  // namespace vantrelo
