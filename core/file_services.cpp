/*
 * Implements file access with POSIX calls, converting each UTF-16 path to native bytes in a stack
 * buffer first. The two open functions check the type of what they opened on the descriptor
 * itself, so the path cannot be swapped between check and use. Reads and writes then carry their
 * own offsets and do not depend on the descriptor's file position.
 */
#include "core/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "core/path_text.h"

namespace vantrelo {
namespace {

// bytes must have room for kNativePathBytes, the size passed on here.
bool NativePath(const char16_t* path, char* bytes) {
    return PathUnitsToBytes(path, bytes, kNativePathBytes);
}

// The largest offset the system takes for a positional read or write.
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(INT64_MAX);

// The flag was wanted only for the open itself; clearing it gives later reads and writes their
// ordinary blocking behaviour.
void DropNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

FileHandle OpenExistingForReading(const char16_t* path) {
    char bytes[kNativePathBytes];
    if (!NativePath(path, bytes)) return {};
    // Non-blocking so that a named pipe cannot hold the open; such files are refused below.
    int fd = open(bytes, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
        close(fd);
        return {};
    }
    DropNonBlocking(fd);
    return FileHandle{fd};
}

FileHandle CreateForWriting(const char16_t* path) {
    char bytes[kNativePathBytes];
    if (!NativePath(path, bytes)) return {};
    // O_NOFOLLOW makes a symbolic link as the last part of the path fail, and O_NONBLOCK makes a
    // pipe without a reader fail instead of waiting for one.
    int fd = open(
        bytes, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return {};
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return {};
    }
    DropNonBlocking(fd);
    return FileHandle{fd};
}

std::uint64_t GetFileSize64(FileHandle file) {
    struct stat info {};
    if (fstat(file.fd, &info) != 0) return 0;
    if (S_ISREG(info.st_mode)) return static_cast<std::uint64_t>(info.st_size);
    // A block device reports no size in st_size, so its end is found by seeking. The moved
    // position does not disturb pread and pwrite.
    off_t end = lseek(file.fd, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

std::size_t ReadFileAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t count) {
    if (!file.IsOpen() || offset > kMaxOffset) return 0;
    if (count > kMaxOffset - offset) count = static_cast<std::size_t>(kMaxOffset - offset);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t delivered = 0;
    while (delivered < count) {
        // One call may deliver less than asked: if 600 of 1000 bytes arrive, the next asks for 400
        // at offset + 600.
        ssize_t got = pread(file.fd, out + delivered, count - delivered,
                            static_cast<off_t>(offset + delivered));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        delivered += static_cast<std::size_t>(got);
    }
    return delivered;
}

bool WriteFileAt(FileHandle file, std::uint64_t offset, const void* buffer, std::size_t count) {
    // The offset is tested first so that the subtraction cannot wrap; adding offset and count
    // instead could overflow.
    if (!file.IsOpen() || offset > kMaxOffset || count > kMaxOffset - offset) return false;
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t written = 0;
    while (written < count) {
        ssize_t put =
            pwrite(file.fd, in + written, count - written, static_cast<off_t>(offset + written));
        if (put < 0 && errno == EINTR) continue;
        // Zero progress counts as failure too, or the loop might never end. Earlier pieces may
        // already be in the file.
        if (put <= 0) return false;
        written += static_cast<std::size_t>(put);
    }
    return true;
}

void CloseFile(FileHandle& file) {
    if (file.IsOpen()) close(file.fd);
    // Makes a second close through this handle do nothing; copies of the handle still hold the old
    // number.
    file.fd = -1;
}

void DeleteFileAt(const char16_t* path) {
    char bytes[kNativePathBytes];
    if (NativePath(path, bytes)) unlink(bytes);
}

bool QueryFreeSpace(const char16_t* path, std::uint64_t* freeBytes) {
    char bytes[kNativePathBytes];
    if (!NativePath(path, bytes)) return false;
    // Ask for the directory that holds the file: the file itself may not exist.
    char* slash = std::strrchr(bytes, '/');
    // "/a.jpg" keeps its slash and becomes "/", "out/a.jpg" becomes "out", and a bare "a.jpg"
    // becomes ".".
    if (slash == bytes) {
        bytes[1] = '\0';
    } else if (slash != nullptr) {
        *slash = '\0';
    } else {
        std::strcpy(bytes, ".");
    }
    struct statvfs info {};
    if (statvfs(bytes, &info) != 0) return false;
    *freeBytes = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
    return true;
}

}  // namespace vantrelo
