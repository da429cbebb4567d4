// The file services on Win32: wide paths throughout, reads and writes at 64-bit offsets.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "core/file_failures.h"
#include "core/file_services.h"

namespace vantrelo {
namespace {

// The C library's number for a system error, which the front ends' messages are made from.
int ErrorNumber(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return EINVAL;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_NOT_READY:
            return ENXIO;
        default:
            return EIO;
    }
}

void FailedWithLastError() {
    Failed(ErrorNumber(GetLastError()));
}

// What a failing disk gives back for a read of a bad sector.
bool IsMediaError(DWORD error) {
    return error == ERROR_CRC || error == ERROR_READ_FAULT || error == ERROR_SECTOR_NOT_FOUND ||
           error == ERROR_IO_DEVICE || error == ERROR_SEEK;
}

constexpr std::uint64_t kSectorSize = 512;

const wchar_t* Wide(const char16_t* path) {
    return reinterpret_cast<const wchar_t*>(path);
}

HANDLE Native(FileHandle file) {
    return static_cast<HANDLE>(file.handle);
}

FileHandle Kept(HANDLE handle) {
    FileHandle file;
    if (handle != INVALID_HANDLE_VALUE) file.handle = handle;
    return file;
}

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kLargestTransfer = 1u << 30;

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

// Only files on a disk: a console, a printer port or a pipe that an odd name reaches would
// hang the search or write somewhere the user never chose.
bool OnDisk(HANDLE handle) {
    return GetFileType(handle) == FILE_TYPE_DISK;
}

// One ReadFile at offset, failing as the tests asked on their chosen ranges. The count read,
// or -1 with the system's error.
long long ReadSome(HANDLE handle, void* buffer, std::size_t count, std::uint64_t offset,
                   DWORD* error) {
    if (ReadMeetsFault(offset, count)) {
        *error = ERROR_CRC;
        return -1;
    }
    if (count > kLargestTransfer) count = kLargestTransfer;
    OVERLAPPED position = At(offset);
    DWORD got = 0;
    if (ReadFile(handle, buffer, static_cast<DWORD>(count), &got, &position)) return got;
    *error = GetLastError();
    // Reading from the end on is no failure: nothing is there.
    return *error == ERROR_HANDLE_EOF ? 0 : -1;
}

}  // namespace

FileHandle OpenExistingForReading(const char16_t* path) {
    HANDLE handle = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A directory cannot be opened as a file: tell it apart, as on Linux.
        DWORD attributes = GetFileAttributesW(Wide(path));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            Failed(EISDIR);
        } else {
            FailedWithLastError();
        }
        return {};
    }
    if (!OnDisk(handle)) {
        Failed(EINVAL);
        CloseHandle(handle);
        return {};
    }
    return Kept(handle);
}

FileHandle CreateNewForWriting(const char16_t* path, bool& nameTaken) {
    nameTaken = false;
    HANDLE handle = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Whatever holds the name takes it; a directory there is refused as access denied.
        nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                    (error == ERROR_ACCESS_DENIED && NameIsTaken(path));
        Failed(nameTaken ? EEXIST : ErrorNumber(error));
        return {};
    }
    if (!OnDisk(handle)) {
        CloseHandle(handle);
        Failed(EINVAL);
        return {};
    }
    return Kept(handle);
}

bool IsBlockDevice(FileHandle) {
    // Only files are opened here: a drive's path is refused when it is opened.
    return false;
}

FileHandle CreateTemporaryFile(const char16_t* directory) {
    wchar_t folder[MAX_PATH + 1];
    if (directory == nullptr) {
        if (GetTempPathW(MAX_PATH + 1, folder) == 0) {
            FailedWithLastError();
            return {};
        }
    } else {
        std::size_t n = 0;
        while (directory[n] != 0 && n < MAX_PATH) {
            folder[n] = static_cast<wchar_t>(directory[n]);
            ++n;
        }
        folder[n] = 0;
    }
    wchar_t name[MAX_PATH + 16];
    if (GetTempFileNameW(folder, L"vtr", 0, name) == 0) {
        FailedWithLastError();
        return {};
    }
    // Deleted by the system once its last handle closes, also when the program is ended.
    HANDLE handle = CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailedWithLastError();
        DeleteFileW(name);
        return {};
    }
    return Kept(handle);
}

bool NameIsTaken(const char16_t* path) {
    // The attributes of a link itself: it is not followed.
    return GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES ||
           GetLastError() == ERROR_SHARING_VIOLATION;
}

std::uint64_t GetFileSize64(FileHandle file) {
    if (file.source != nullptr) return file.source->Size();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(Native(file), &size) || size.QuadPart < 0) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ReadFileAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t count) {
    if (file.source != nullptr) return file.source->ReadAt(offset, buffer, count, file.readErrors);
    if (!file.IsOpen()) return 0;
    CountRead(count);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t delivered = 0;
    while (delivered < count) {
        DWORD error = 0;
        long long got =
            ReadSome(Native(file), out + delivered, count - delivered, offset + delivered, &error);
        if (got == 0) break;
        if (got > 0) {
            delivered += static_cast<std::size_t>(got);
            continue;
        }
        Failed(ErrorNumber(error));
        if (!IsMediaError(error)) break;
        // A bad stretch: narrow it to its sectors, read as zeros, and go on after it.
        std::uint64_t at = offset + delivered;
        auto sector = static_cast<std::size_t>(kSectorSize - at % kSectorSize);
        if (sector > count - delivered) sector = count - delivered;
        got = ReadSome(Native(file), out + delivered, sector, at, &error);
        if (got > 0) {
            delivered += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) break;
        std::memset(out + delivered, 0, sector);
        if (file.readErrors != nullptr) file.readErrors->Add(at, sector);
        delivered += sector;
    }
    return delivered;
}

bool WriteFileAt(FileHandle file, std::uint64_t offset, const void* buffer, std::size_t count) {
    if (!file.IsOpen()) {
        Failed(EBADF);
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t written = 0;
    while (written < count) {
        std::size_t step = count - written;
        if (step > kLargestTransfer) step = kLargestTransfer;
        OVERLAPPED position = At(offset + written);
        DWORD put = 0;
        if (!WriteFile(Native(file), in + written, static_cast<DWORD>(step), &put, &position)) {
            FailedWithLastError();
            return false;
        }
        if (put == 0) {
            Failed(ENOSPC);
            return false;
        }
        written += put;
    }
    return true;
}

// Windows has no copy between two open files inside the kernel: the caller's own blocks.
std::int64_t CopyFileRangeAt(FileHandle /*from*/, std::uint64_t /*fromOffset*/, FileHandle /*to*/,
                             std::uint64_t /*toOffset*/, std::size_t /*count*/) {
    return -1;
}

bool SetFileLength(FileHandle file, std::uint64_t length) {
    if (!file.IsOpen()) {
        Failed(EBADF);
        return false;
    }
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFileInformationByHandle(Native(file), FileEndOfFileInfo, &end, sizeof end)) {
        FailedWithLastError();
        return false;
    }
    return true;
}

void CloseFile(FileHandle& file) {
    file.source = nullptr;
    if (file.IsOpen()) CloseHandle(Native(file));
    file.handle = nullptr;
}

void DeleteFileAt(const char16_t* path) {
    DeleteFileW(Wide(path));
}

PathKind WhatStandsAt(const char16_t* path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_SHARING_VIOLATION ? PathKind::Other : PathKind::Nothing;
    }
    // A junction or a symbolic link is a reparse point: the folder it names lies elsewhere.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::Other;
}

bool CreateFolder(const char16_t* path) {
    if (CreateDirectoryW(Wide(path), nullptr)) return true;
    const DWORD error = GetLastError();
    Failed(error == ERROR_ALREADY_EXISTS ? EEXIST : ErrorNumber(error));
    return false;
}

bool SetFileTimeAt(const char16_t* path, std::int64_t seconds) {
    // FILETIME counts 100-nanosecond steps from 1601-01-01.
    constexpr std::int64_t kFrom1601 = 11644473600LL;
    if (seconds < -kFrom1601) return false;
    const auto steps = static_cast<std::uint64_t>(seconds + kFrom1601) * 10000000ULL;
    FILETIME time{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
    HANDLE handle = CreateFileW(Wide(path), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailedWithLastError();
        return false;
    }
    const bool set = SetFileTime(handle, nullptr, &time, &time) != 0;
    if (!set) FailedWithLastError();
    CloseHandle(handle);
    return set;
}

bool QueryFreeSpace(const char16_t* path, std::uint64_t* freeBytes) {
    // The wide form, and the directory that will hold the file rather than the root of its
    // drive: a destination whose name is not in the ANSI code page, or one on another
    // volume mounted in a folder, is then measured where the file goes.
    wchar_t directory[MAX_PATH + 1];
    std::size_t length = 0;
    std::size_t cut = 0;
    for (; path[length] != 0 && length < MAX_PATH; ++length) {
        directory[length] = static_cast<wchar_t>(path[length]);
        if (path[length] == u'\\' || path[length] == u'/') cut = length + 1;
    }
    if (cut == 0) {
        directory[0] = L'.';
        cut = 1;
    }
    directory[cut] = L'\0';
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER totalFree{};
    if (!GetDiskFreeSpaceExW(directory, &available, &total, &totalFree)) return false;
    *freeBytes = totalFree.QuadPart;
    return true;
}

}  // namespace vantrelo
