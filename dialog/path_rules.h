// Which paths the dialog takes, whether the user chose, typed, pasted or dropped them: the
// file to scan must be a file or a block device that the search can open, the destination an
// existing directory that is not on an optical disc (its file system cannot be written), and
// both must fit their buffers.
#pragma once

#include <filesystem>
#include <string>

#include "dialog/dialog_face.h"

namespace vantrelo {

// Where Linux lists its mounts; tests hand in a file of their own.
inline constexpr const char* kMountInfoPath = "/proc/self/mountinfo";

// The path as the file system takes it, and back.
std::filesystem::path NativePath(const PathUnits& path);
PathUnits PathUnitsOf(const std::filesystem::path& path);

// Empty when the path is taken, otherwise the message that says why not.
std::string CheckSourcePath(const PathUnits& path);
std::string CheckDestinationPath(const PathUnits& path, const char* mountInfoPath = kMountInfoPath);

// Whether the existing directory lies on a CD, DVD or Blu-ray disc. mountInfoPath is where
// Linux lists its mounts; Windows asks the volume itself.
bool IsOnOpticalDisc(const std::filesystem::path& directory, const char* mountInfoPath);

// iso9660 (CD) and udf (DVD, Blu-ray).
bool IsOpticalFileSystemType(const std::string& type);

// The file system type of the mount that holds path (absolute, symbolic links resolved),
// read from the text of a mountinfo file; empty when no mount holds it.
std::string FileSystemTypeFromMountInfo(const std::string& path, const std::string& mountInfo);

}  // namespace vantrelo
