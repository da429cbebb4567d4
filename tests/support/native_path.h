// Paths as the engine and the catalogue take them, from std::filesystem paths: UTF-16 units
// for the path buffers, and UTF-8 (on Linux the file system's bytes) for the catalogue.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "core/globals.h"
#include "core/path_text.h"

namespace vantrelo::testing {

inline bool StorePathUnits(const std::filesystem::path& path, char16_t* units) {
#ifdef _WIN32
    const std::wstring& wide = path.native();
    units[0] = 0;
    if (wide.size() >= static_cast<std::size_t>(kPathUnits)) return false;
    std::copy(wide.begin(), wide.end(), units);
    units[wide.size()] = 0;
    return true;
#else
    return BytesToPathUnits(path.c_str(), units, kPathUnits);
#endif
}

inline std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

// Sets a file's length; what grows is a hole. (std::filesystem::resize_file fails under Wine.)
inline bool ResizeFile(const std::filesystem::path& path, std::uint64_t length) {
#ifdef _WIN32
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(length);
    bool done = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return done;
#else
    return truncate(path.c_str(), static_cast<off_t>(length)) == 0;
#endif
}

// A directory's time of last change, set. (Not through std::filesystem, which cannot open a
// directory for it under Wine.)
inline void SetLastWriteTime(const std::filesystem::path& path,
                             std::filesystem::file_time_type time) {
#ifdef _WIN32
    HANDLE file =
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    // FILETIME counts 100 ns steps from 1601.
    auto since1970 =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
            std::chrono::file_clock::to_sys(time).time_since_epoch());
    auto ticks = static_cast<std::uint64_t>(since1970.count() + 116444736000000000LL);
    FILETIME stamp{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SetFileTime(file, nullptr, nullptr, &stamp);
    CloseHandle(file);
#else
    std::filesystem::last_write_time(path, time);
#endif
}

}  // namespace vantrelo::testing
