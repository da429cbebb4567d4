// Which directories may receive the found files: existing ones that are not on an optical
// disc, whose file system cannot be written.
#pragma once

#include <QString>
#include <string>

namespace vantrelo {

inline constexpr const char* kMountInfoPath = "/proc/self/mountinfo";

// iso9660 (CD) and udf (DVD, Blu-ray).
bool IsOpticalFileSystemType(const std::string& type);

// The file system type of the mount that holds path (absolute, symbolic links resolved),
// read from the text of a mountinfo file; empty when no mount holds it.
std::string FileSystemTypeFromMountInfo(const std::string& path, const std::string& mountInfo);

// The rule the folder chooser applies before it lets the user confirm a selection.
bool BrowseFolderAccepts(const QString& path, const char* mountInfoPath = kMountInfoPath);

}  // namespace vantrelo
