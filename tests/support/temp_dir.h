// A directory of its own for each test, removed afterwards, with helpers for files in it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <random>
#else
#include <stdlib.h>
#endif

namespace vantrelo::testing {

using Bytes = std::vector<std::uint8_t>;

// Makes the directory on construction and removes it with its contents on destruction. Copying is
// deleted because two owners would remove the same directory. path_ stays empty when none could be
// made.
class TempDir {
  public:
    TempDir() {
#ifdef _WIN32
        std::random_device seed;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::filesystem::path candidate =
                std::filesystem::temp_directory_path() /
                ("vantrelo-test-" + std::to_string(_getpid()) + "-" + std::to_string(seed()));
            std::error_code failed;
            // create_directory returns false for a name that already exists, so path_ stays empty
            // and the loop tries another random number.
            if (std::filesystem::create_directory(candidate, failed)) path_ = candidate;
        }
#else
        // mkdtemp overwrites the six X's in place, so it needs a writable string of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrelo-test-XXXXXX");
        char* made = mkdtemp(pattern.data());
        path_ = made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const {
        return path_;
    }
    std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& file, const Bytes& bytes) {
    // Binary mode keeps Windows from writing each 0x0A byte as two; trunc drops what an existing
    // file held.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline Bytes ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators take each byte as it is, whitespace included. A file that cannot be
    // opened gives an empty result, just as an empty one does.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a directory, sorted.
inline std::vector<std::string> ListNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so sorting makes lists comparable. The order is by
    // character: "f10" comes before "f2".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vantrelo::testing
