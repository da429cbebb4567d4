// The texts and titles the engine shows.
#pragma once

namespace vantrelo {

inline constexpr const char* kTitleError = "Error";
inline constexpr const char* kTitleProgram = "Vantrelo";

inline constexpr const char* kInvalidFormatDefinition = "Invalid format definition.";
inline constexpr const char* kCouldNotReadSource = "Couldn't read file to scan.";
inline constexpr const char* kNotEnoughFreeSpace = "Not enough disk free space.";
inline constexpr const char* kWriteError = "Write error.";
// A printf format of the extension whose folder (files in folders by kind) is refused.
inline constexpr const char* kKindFolderFailed = "Couldn't make the folder for the %s files.";

// A path that does not fit its buffer, or, for the destination, leaves no room for the
// output names: a printf format of which path (kSourcePathName or kDestinationPathName) and
// its limit in characters.
inline constexpr const char* kPathTooLong = "The %s path is too long (at most %d characters).";
inline constexpr const char* kSourcePathName = "source";
inline constexpr const char* kDestinationPathName = "destination";

}  // namespace vantrelo
