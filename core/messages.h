// The texts and titles the engine shows.
#pragma once

namespace vantrelo {

inline constexpr const char* kTitleError = "Error";
inline constexpr const char* kTitleProgram = "Vantrelo";

inline constexpr const char* kInvalidFormatDefinition = "Invalid format definition.";
inline constexpr const char* kCouldNotReadSource = "Couldn't read file to scan.";
inline constexpr const char* kNotEnoughFreeSpace = "Not enough disk free space.";
inline constexpr const char* kWriteError = "Write error.";

// The output names need room after the destination path (a printf format of the limit).
inline constexpr const char* kDestinationPathTooLong =
    "The destination path is too long (at most %d characters).";

}  // namespace vantrelo
