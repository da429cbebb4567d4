// The texts and titles the engine shows.
#pragma once

namespace vantrelo {

inline constexpr const char* kTitleError = "Error";
inline constexpr const char* kTitleProgram = "Vantrelo";

inline constexpr const char* kInvalidFormatDefinition = "Invalid format definition.";
inline constexpr const char* kCouldNotReadSource = "Couldn't read file to scan.";
// ReportWriteFailure chooses between this and kWriteError. Without an error number, a size equal
// to the free bytes already counts as full.
inline constexpr const char* kNotEnoughFreeSpace = "Not enough disk free space.";
inline constexpr const char* kWriteError = "Write error.";

}  // namespace vantrelo
