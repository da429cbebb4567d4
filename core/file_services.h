// The engine's only way to files: open, size, read and write by 64-bit offset, create,
// delete, and the free space of a file system. Paths are the UTF-16 buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/byte_source.h"
#include "core/read_errors.h"

namespace vantrelo {

struct FileHandle {
#ifdef _WIN32
    void* handle = nullptr;  // a Win32 HANDLE; an invalid one is never kept
    bool IsOpen() const { return handle != nullptr || source != nullptr; }
#else
    int fd = -1;
    bool IsOpen() const { return fd >= 0 || source != nullptr; }
#endif
    // When set, the handle reads this source's bytes in place of a file's (and cannot be
    // written or copied from by the kernel). Not owned: CloseFile only forgets it.
    ByteSource* source = nullptr;
    // When set, reads that fail are written down here (see ReadFileAt).
    ReadErrorLog* readErrors = nullptr;
};

// The operating system's error number of the last call here that failed on this thread
// (0 when none has): what the messages of a front end tell the user. A source that is
// neither a regular file nor a block device gives EISDIR for a directory, EINVAL otherwise.
int LastFileError();

// A handle that reads source; it lives as long as source does.
inline FileHandle HandleOfSource(ByteSource& source) {
    FileHandle handle;
    handle.source = &source;
    return handle;
}

// Opens an existing regular file or block device for reading; fails for anything else
// (a directory, a pipe), which the callers count as "cannot be opened".
FileHandle OpenExistingForReading(const char16_t* path);

// Creates a file that does not exist yet, in one step, so that no file of that name is ever
// overwritten, even one another program created a moment ago. When anything already holds
// the name (a file, a directory, a link, to nothing too, a pipe, a socket) it fails with
// nameTaken set, following nothing; other failures leave nameTaken clear.
FileHandle CreateNewForWriting(const char16_t* path, bool& nameTaken);

// Whether an open handle reads a block device (a disk, a partition) rather than a file.
bool IsBlockDevice(FileHandle file);

// A file of no name for reading and writing, in directory (null: the system's temporary
// directory), that the system removes once it is closed or the program ends, however it
// ends: where decoded data that does not fit in memory is kept while it is searched.
FileHandle CreateTemporaryFile(const char16_t* directory);

// Whether anything at all stands at path, as CreateNewForWriting would find it: nothing is
// opened, and a link is not followed. False also when it cannot be told (the directory
// cannot be searched): the create then says why.
bool NameIsTaken(const char16_t* path);

// The size of an open file in bytes (a block device's size too).
std::uint64_t GetFileSize64(FileHandle file);

// Reads up to count bytes at offset into buffer and returns how many were delivered. Bytes
// past the end are not delivered and leave the buffer as it was. Bytes that cannot be read
// (an I/O error) are delivered as zeros, one 512-byte sector at a time, so that the rest of
// the request is still read; their ranges go to file.readErrors when it is set.
std::size_t ReadFileAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t count);

// For tests and benchmarks: how many reads ReadFileAt has made of any file so far, and the
// bytes they asked for.
struct ReadCount {
    std::uint64_t calls = 0;
    std::uint64_t bytes = 0;
};
ReadCount ReadsSoFar();

// For tests: from now on every read of any file by ReadFileAt fails with EIO on the given
// ranges, as a disk with bad sectors would (a read that starts before a bad range delivers
// the bytes up to it). An empty list ends it.
void SetReadFaultsForTesting(std::vector<ByteRange> ranges);

// Writes all count bytes at offset; false when any could not be written.
bool WriteFileAt(FileHandle file, std::uint64_t offset, const void* buffer, std::size_t count);

// Copies count bytes of from at fromOffset to to at toOffset inside the kernel, without a
// trip through the program's memory. Returns the count copied, short only where from's data
// ends; -1 when the kernel cannot copy between these files or anything failed (part may be
// written then): the caller moves the bytes itself, where a real read or write failure
// shows (and an unreadable stretch of the source is logged).
std::int64_t CopyFileRangeAt(FileHandle from, std::uint64_t fromOffset, FileHandle to,
                             std::uint64_t toOffset, std::size_t count);

// Cuts file (open for writing) to length bytes; false when it could not be cut.
bool SetFileLength(FileHandle file, std::uint64_t length);

void CloseFile(FileHandle& file);

// The result is not needed by any caller.
void DeleteFileAt(const char16_t* path);

// What stands at a path, the link itself when it is one (nothing is followed or opened).
enum class PathKind { Nothing, Folder, Link, Other };
PathKind WhatStandsAt(const char16_t* path);

// Makes a folder where nothing stands; false, with LastFileError (EEXIST when anything stands
// there already), when it could not.
bool CreateFolder(const char16_t* path);

// Sets the file's modification (and access) time to seconds since 1970-01-01 UTC; a link
// standing there is not followed. False when it could not be set.
bool SetFileTimeAt(const char16_t* path, std::int64_t seconds);

// Total free bytes of the file system that holds path (not only those the caller may use).
// False when it cannot be told.
bool QueryFreeSpace(const char16_t* path, std::uint64_t* freeBytes);

}  // namespace vantrelo
