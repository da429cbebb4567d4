/*
 * Reads a small INI file whole into memory and answers every lookup from that copy. Load opens the
 * path, refuses what is not a regular file within the size limit, gathers the bytes and hands them
 * to Parse, which fills sections_ in file order. The name list and the value lookups only walk
 * sections_, so they answer from the latest Load, and find nothing after one that failed. The two
 * platform branches supply the same three helpers, which lets Load be written once.
 */
#include "catalogue/profile_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "core/ascii.h"

namespace vantrelo {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool EqualIgnoringAsciiCase(const std::string& a, const char* b) {
    std::size_t length = std::strlen(b);
    if (a.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// Runs after Trim, so blanks inside the quotes survive. A single quote character on its own is
// left as it is, hence the size test, and only one pair comes off.
std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Keeps one byte for the NUL: "123" into 3 bytes leaves "12" and returns 2. With size 0 nothing is
// written, not even the NUL, as size - 1 would wrap.
std::size_t CopyCut(const std::string& text, char* buffer, std::size_t size) {
    if (size == 0) return 0;
    std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

#ifdef _WIN32
// The path is UTF-8; the 8-bit calls would read it in the ANSI code page.
int OpenProfile(const char* path) {
    wchar_t wide[MAX_PATH + 1];
    // The length of -1 makes the call convert the NUL too, so wide is terminated. A path that is
    // not valid UTF-8, or is too long for wide, gives 0 and is refused.
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH + 1);
    if (units <= 0) return -1;
    return _wopen(wide, _O_RDONLY | _O_BINARY);
}

bool IsSmallRegularFile(int fd) {
    struct _stat64 info {};
    return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG &&
           info.st_size <= kMaxProfileBytes;
}

int ReadSome(int fd, char* block, unsigned size) {
    return _read(fd, block, size);
}
#else
// Non-blocking, so that a named pipe of that name cannot hold the program at its start;
// anything but a regular file is refused.
int OpenProfile(const char* path) {
    return open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

bool IsSmallRegularFile(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxProfileBytes;
}

ssize_t ReadSome(int fd, char* block, std::size_t size) {
    return read(fd, block, size);
}
#endif

}  // namespace

bool ProfileFile::Load(const char* path) {
    // Cleared first, so that a failure below leaves no sections of an earlier file behind.
    sections_.clear();
    int fd = OpenProfile(path);
    if (fd < 0) return false;
    if (!IsSmallRegularFile(fd)) {
        close(fd);
        return false;
    }
    std::string text;
    char block[8192];
    bool failed = false;
    for (;;) {
        auto got = ReadSome(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed = true;
        if (got <= 0) break;
        text.append(block, static_cast<std::size_t>(got));
        // The file may have grown since it was measured.
        if (static_cast<long long>(text.size()) > kMaxProfileBytes) {
            failed = true;
            break;
        }
    }
    close(fd);
    if (failed) return false;
    Parse(text);
    return true;
}

void ProfileFile::Parse(const std::string& text) {
    Section* current = nullptr;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find_first_of("\r\n", position);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(position, end - position));
        position = end + 1;
        if (end < text.size() && text[end] == '\r' && position < text.size() &&
            text[position] == '\n') {
            ++position;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The last ']' closes the name: [a]b] is named a]b, and what follows that bracket is
            // dropped. Without a ']' the rest of the line is the name.
            std::size_t close = line.rfind(']');
            std::string name = close == std::string::npos || close == 0 ? line.substr(1)
                                                                        : line.substr(1, close - 1);
            sections_.push_back(Section{Trim(name), {}});
            // Taken again after each push_back, which may move the sections and leave the old
            // pointer dangling.
            current = &sections_.back();
            continue;
        }
        if (current == nullptr) continue;  // lines before the first section belong to none
        // The first '=' divides the line, so a=b=c gives key a the value b=c. A line without one
        // becomes a key with an empty value.
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            current->entries.push_back(Entry{line, std::string()});
        } else {
            current->entries.push_back(
                Entry{Trim(line.substr(0, equals)), Unquote(Trim(line.substr(equals + 1)))});
        }
    }
}

const ProfileFile::Section* ProfileFile::FindSection(const char* name) const {
    for (const Section& section : sections_) {
        if (EqualIgnoringAsciiCase(section.name, name)) return &section;
    }
    return nullptr;
}

std::string ProfileFile::SectionNameList() const {
    std::string list;
    for (const Section& section : sections_) {
        list.append(section.name);
        list.push_back('\0');
    }
    return list;
}

std::size_t ProfileFile::GetSectionNames(char* buffer, std::size_t size, bool* cut) const {
    const std::string list = SectionNameList();
    if (cut != nullptr) *cut = false;
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return list.size();
    }
    if (cut != nullptr) *cut = true;
    // With size 6 and the names AB and CD, the list needs 7 bytes: four are copied (AB, its NUL
    // and C), two NULs follow, and 4 is returned.
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::size_t ProfileFile::GetString(const char* section, const char* key, char* buffer,
                                   std::size_t size) const {
    return CopyCut(GetValue(section, key), buffer, size);
}

// Looks only in the first section of that name: a key missing there is not sought in a later
// section of the same name. A missing key and an empty value give the same result.
std::string ProfileFile::GetValue(const char* section, const char* key) const {
    const Section* found = FindSection(section);
    if (found != nullptr) {
        for (const Entry& entry : found->entries) {
            if (EqualIgnoringAsciiCase(entry.key, key)) return entry.value;
        }
    }
    return {};
}

}  // namespace vantrelo
