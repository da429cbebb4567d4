/*
 * Carries out the file operations with POSIX and Linux calls on descriptors. Reads and writes name
 * their offset, so they neither use nor move a shared file position. A path is first turned from
 * UTF-16 into bytes in a stack buffer, and the call gives up when that fails. A handle that
 * carries a byte source has its size and reads answered by that source before its descriptor is
 * looked at. Error numbers are kept through Failed, which success does not clear, so the return
 * value tells whether a call worked.
 */
#include "core/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file_failures.h"
#include "core/path_text.h"

namespace vantrelo {
namespace {

// bytes must have room for kNativePathBytes, as only the pointer is passed in.
bool NativePath(const char16_t* path, char* bytes) {
    return PathUnitsToBytes(path, bytes, kNativePathBytes);
}

// The largest offset the system takes for a positional read or write.
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(INT64_MAX);

// pread, failing as the tests asked on their chosen ranges.
ssize_t ReadSome(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
    // This may also shorten count, so that a read stops at the edge of a fault and the next one
    // fails: with a fault at 1000, 4096 bytes asked at 0 become 1000.
    if (ReadMeetsFault(offset, count)) {
        errno = EIO;
        return -1;
    }
    return pread(fd, buffer, count, static_cast<off_t>(offset));
}

constexpr std::uint64_t kSectorSize = 512;

// The flag served only the open; if the flags cannot be read they stay as they are.
void DropNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

FileHandle OpenExistingForReading(const char16_t* path) {
    char bytes[kNativePathBytes];
    if (!NativePath(path, bytes)) {
        Failed(ENAMETOOLONG);
        return {};
    }
    // Non-blocking so that a named pipe cannot hold the open; such files are refused below.
    int fd = open(bytes, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Failed(errno);
        return {};
    }
    struct stat info {};
    // The check is made on the open descriptor, not the path, so it judges the very file that will
    // be read.
    if (fstat(fd, &info) != 0) {
        // Kept before close, which may change errno.
        Failed(errno);
        close(fd);
        return {};
    }
    if (!(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
        Failed(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        close(fd);
        return {};
    }
    DropNonBlocking(fd);
    return FileHandle{fd};
}

FileHandle CreateNewForWriting(const char16_t* path, bool& nameTaken) {
    nameTaken = false;
    char bytes[kNativePathBytes];
    if (!NativePath(path, bytes)) {
        Failed(ENAMETOOLONG);
        return {};
    }
    // O_EXCL fails on whatever holds the name, a link to nothing too, and follows nothing.
    int fd = open(bytes, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd < 0) {
        nameTaken = errno == EEXIST;
        Failed(errno);
        return {};
    }
    return FileHandle{fd};
}

bool IsBlockDevice(FileHandle file) {
    struct stat info {};
    return file.source == nullptr && file.fd >= 0 && fstat(file.fd, &info) == 0 &&
           S_ISBLK(info.st_mode);
}

FileHandle CreateTemporaryFile(const char16_t* directory) {
    char bytes[kNativePathBytes];
    if (directory == nullptr) {
        const char* system = std::getenv("TMPDIR");
        // The length test counts the terminating zero, so the copy below fits.
        if (system == nullptr || system[0] == '\0' || std::strlen(system) >= sizeof bytes) {
            system = "/tmp";
        }
        std::strcpy(bytes, system);
    } else if (!NativePath(directory, bytes)) {
        Failed(ENAMETOOLONG);
        return {};
    }
    // Nameless from the start, where the file system can; otherwise named and unlinked at once.
    int fd = open(bytes, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors say that the kernel or file system has no O_TMPFILE (an older kernel just sees
    // a directory opened for writing, EISDIR). Others, such as EACCES, are final.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = std::string(bytes) + "/.vantrelo-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        // The descriptor outlives the name; the storage is freed once it is closed.
        if (fd >= 0) unlink(name.c_str());
    }
    if (fd < 0) {
        Failed(errno);
        return {};
    }
    return FileHandle{fd};
}

bool NameIsTaken(const char16_t* path) {
    char bytes[kNativePathBytes];
    struct stat info {};
    return NativePath(path, bytes) && lstat(bytes, &info) == 0;
}

std::uint64_t GetFileSize64(FileHandle file) {
    if (file.source != nullptr) return file.source->Size();
    struct stat info {};
    if (fstat(file.fd, &info) != 0) return 0;
    if (S_ISREG(info.st_mode)) return static_cast<std::uint64_t>(info.st_size);
    // st_size does not give a block device's size, but seeking to its end does. The position this
    // moves is not used by pread or pwrite.
    off_t end = lseek(file.fd, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

std::size_t ReadFileAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t count) {
    if (file.source != nullptr) return file.source->ReadAt(offset, buffer, count, file.readErrors);
    if (!file.IsOpen() || offset > kMaxOffset) return 0;
    // Keeps every offset + delivered below within off_t.
    if (count > kMaxOffset - offset) count = static_cast<std::size_t>(kMaxOffset - offset);
    CountRead(count);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t delivered = 0;
    while (delivered < count) {
        ssize_t got = ReadSome(file.fd, out + delivered, count - delivered, offset + delivered);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) break;
        if (got > 0) {
            delivered += static_cast<std::size_t>(got);
            continue;
        }
        // Linux reports a bad medium as EIO or ENODATA. Any other error ends the read with what
        // was delivered so far.
        if (errno != EIO && errno != ENODATA) {
            Failed(errno);
            break;
        }
        // A bad stretch: narrow it to its sectors, read as zeros, and go on after it.
        Failed(errno);
        std::uint64_t at = offset + delivered;
        // Only up to the next sector boundary: at 1000 this is 512 - 488 = 24 bytes, ending at
        // 1024.
        std::size_t sector = static_cast<std::size_t>(kSectorSize - at % kSectorSize);
        if (sector > count - delivered) sector = count - delivered;
        // The sector is tried alone because the larger read may have failed on a later one. If it
        // delivers, the loop goes back to asking for all that is left.
        got = ReadSome(file.fd, out + delivered, sector, at);
        if (got > 0) {
            delivered += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) break;
        if (errno == EINTR) continue;
        std::memset(out + delivered, 0, sector);
        if (file.readErrors != nullptr) file.readErrors->Add(at, sector);
        delivered += sector;
    }
    return delivered;
}

bool WriteFileAt(FileHandle file, std::uint64_t offset, const void* buffer, std::size_t count) {
    // Compared by subtraction, since offset + count could wrap around.
    if (!file.IsOpen() || offset > kMaxOffset || count > kMaxOffset - offset) {
        Failed(file.IsOpen() ? EFBIG : EBADF);
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t written = 0;
    while (written < count) {
        ssize_t put =
            pwrite(file.fd, in + written, count - written, static_cast<off_t>(offset + written));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            Failed(errno);
            return false;
        }
        // Without this a write that makes no progress would loop forever.
        if (put == 0) {
            Failed(ENOSPC);
            return false;
        }
        written += static_cast<std::size_t>(put);
    }
    return true;
}

std::int64_t CopyFileRangeAt(FileHandle from, std::uint64_t fromOffset, FileHandle to,
                             std::uint64_t toOffset, std::size_t count) {
    // The faults a test asked for are made by the program's own reads: take those.
    if (ReadFaultsAsked() || from.source != nullptr) return -1;
    if (!from.IsOpen() || !to.IsOpen() || fromOffset > kMaxOffset || toOffset > kMaxOffset ||
        count > kMaxOffset - fromOffset || count > kMaxOffset - toOffset) {
        return -1;
    }
    auto in = static_cast<off_t>(fromOffset);
    auto out = static_cast<off_t>(toOffset);
    std::size_t copied = 0;
    while (copied < count) {
        // The kernel advances in and out itself, so only the count is reduced here.
        ssize_t moved = copy_file_range(from.fd, &in, to.fd, &out, count - copied, 0);
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0) return -1;
        // The source has ended: the short count is returned, not an error.
        if (moved == 0) break;
        copied += static_cast<std::size_t>(moved);
    }
    return static_cast<std::int64_t>(copied);
}

bool SetFileLength(FileHandle file, std::uint64_t length) {
    if (!file.IsOpen() || length > kMaxOffset) {
        Failed(file.IsOpen() ? EFBIG : EBADF);
        return false;
    }
    while (ftruncate(file.fd, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) {
            Failed(errno);
            return false;
        }
    }
    return true;
}

void CloseFile(FileHandle& file) {
    // Cleared first so that IsOpen answers for the descriptor alone; otherwise a handle of a
    // source would pass -1 to close.
    file.source = nullptr;
    if (file.IsOpen()) close(file.fd);
    file.fd = -1;
}

void DeleteFileAt(const char16_t* path) {
    char bytes[kNativePathBytes];
    if (NativePath(path, bytes)) unlink(bytes);
}

PathKind WhatStandsAt(const char16_t* path) {
    char bytes[kNativePathBytes];
    struct stat info {};
    // A path that cannot be converted or examined also counts as Nothing.
    if (!NativePath(path, bytes) || lstat(bytes, &info) != 0) return PathKind::Nothing;
    if (S_ISLNK(info.st_mode)) return PathKind::Link;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool CreateFolder(const char16_t* path) {
    char bytes[kNativePathBytes];
    if (!NativePath(path, bytes)) {
        Failed(ENAMETOOLONG);
        return false;
    }
    // The process's umask narrows the mode. Missing parent folders are not made.
    if (mkdir(bytes, 0777) == 0) return true;
    Failed(errno);
    return false;
}

bool SetFileTimeAt(const char16_t* path, std::int64_t seconds) {
    char bytes[kNativePathBytes];
    if (!NativePath(path, bytes)) return false;
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_sec = static_cast<time_t>(seconds);
    if (utimensat(AT_FDCWD, bytes, times, AT_SYMLINK_NOFOLLOW) == 0) return true;
    Failed(errno);
    return false;
}

bool QueryFreeSpace(const char16_t* path, std::uint64_t* freeBytes) {
    char bytes[kNativePathBytes];
    if (!NativePath(path, bytes)) return false;
    // Ask for the directory that holds the file: the file itself may not exist.
    char* slash = std::strrchr(bytes, '/');
    // "/a" is cut to "/", "out/a" to "out", and a bare "a" becomes ".".
    if (slash == bytes) {
        bytes[1] = '\0';
    } else if (slash != nullptr) {
        *slash = '\0';
    } else {
        std::strcpy(bytes, ".");
    }
    struct statvfs info {};
    // f_bfree counts units of f_frsize: 1000 free units of 4096 are 4096000 bytes. On failure
    // freeBytes is left untouched.
    if (statvfs(bytes, &info) != 0) return false;
    *freeBytes = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
    return true;
}

}  // namespace vantrelo
