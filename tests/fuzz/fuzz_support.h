// What the fuzz targets share: a Host that selects every row, a scratch directory made
// once per process, and checks that abort, so that the fuzzer keeps the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/host.h"

namespace vantrelo::fuzz {

// An input that breaks a rule of the engine is a finding, like a crash.
#define FUZZ_REQUIRE(condition)                                                         \
    do {                                                                                \
        if (!(condition)) {                                                             \
            std::fprintf(stderr, "%s:%d: requirement failed: %s\n", __FILE__, __LINE__, \
                         #condition);                                                   \
            std::abort();                                                               \
        }                                                                               \
    } while (0)

// Keeps what the engine reports, so that a target can check it after the call: messages, rows and
// end results pile up in the order they came. A target that runs several searches on one host
// clears messages itself.
class FuzzHost : public Host {
  public:
    void ShowMessage(const char* text, const char*, MessageIcon, MessageOwner) override {
        messages.emplace_back(text);
    }
    void SetStatusText(const char*) override {}
    // 100 is refused as well: progress has to stay within 0 to 99.
    void SetProgress(int percent) override { FUZZ_REQUIRE(percent >= 0 && percent < 100); }
    void PumpMessages() override {}
    int ListRowCount() override { return static_cast<int>(rows.size()); }
    bool IsRowSelected(int row) override { return row >= 0 && row < ListRowCount(); }
    void InsertListRow(int row, const char* extension, FormatCategory category, const char* type,
                       const char* name) override {
        // Rows must come in order from 0 without gaps, so that an index into rows is also the row
        // number the engine used.
        FUZZ_REQUIRE(row == ListRowCount());
        rows.push_back(Row{extension, category, type, name});
    }
    void EndDialog(int result) override { endedWith.push_back(result); }

    struct Row {
        std::string extension;
        FormatCategory category;
        std::string type;
        std::string name;
    };
    std::vector<std::string> messages;
    std::vector<Row> rows;
    std::vector<int> endedWith;
};

// A directory of this process's own, in memory when /dev/shm can take it, removed when the
// process exits.
inline const std::string& ScratchDirectory() {
    // A TMPDIR that is set and not empty wins over both defaults. mkdtemp writes the chosen name
    // over the X's in place, so pattern must be a writable string of its own.
    static const std::string path = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') base = tmp;
        std::string pattern = base + "/vantrelo-fuzz-XXXXXX";
        FUZZ_REQUIRE(mkdtemp(pattern.data()) != nullptr);
        return pattern;
    }();
    // Registered after path is built, so the handler runs before path is destroyed and may still
    // use it. std::abort runs no such handlers, so after a failed FUZZ_REQUIRE the directory
    // stays.
    static const bool removedAtExit = [] {
        return std::atexit([] {
                   std::error_code ignored;
                   std::filesystem::remove_all(ScratchDirectory(), ignored);
               }) == 0;
    }();
    (void)removedAtExit;
    return path;
}

inline void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // O_TRUNC matters because targets write the same path for input after input: a shorter input
    // must not keep the tail of a longer one. With size 0 the file is left empty.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_REQUIRE(fd >= 0);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. Requiring put > 0
    // keeps it from spinning without progress.
    while (done < size) {
        ssize_t put = write(fd, data + done, size - done);
        FUZZ_REQUIRE(put > 0);
        done += static_cast<std::size_t>(put);
    }
    close(fd);
}

// The names in directory, "." and ".." left out.
inline std::vector<std::string> NamesIn(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    FUZZ_REQUIRE(dir != nullptr);
    // readdir promises no order, so callers should compare the names as sets or by count.
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Reads count bytes, lowest first: 34 12 with count 2 gives 0x12, then 0x1234. The caller makes
// sure the bytes exist; beyond a count of 4 the higher bytes would be shifted out.
inline std::uint32_t Little(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace vantrelo::fuzz
