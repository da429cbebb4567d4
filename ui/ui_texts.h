// The window's own texts and titles (the engine's are in core/messages.h).
#pragma once

#ifndef VANTRELO_WEB_ADDRESS
#define VANTRELO_WEB_ADDRESS "https://vantrelo.example.org/"
#endif

namespace vantrelo {

inline constexpr const char* kWebAddress = VANTRELO_WEB_ADDRESS;

inline constexpr const char* kSourcePrompt = "File to scan:";
inline constexpr const char* kDestinationPrompt = "Destination directory for ripped files:";
inline constexpr const char* kStatusReady = "Ready...";

inline constexpr const char* kBrowseFirst = "Browse source file and destination directory first.";
inline constexpr const char* kSelectOneFormat = "Select minimum one file format in the list.";
inline constexpr const char* kOperationFinished = "Operation finished.\nFound: %d file(s).";

inline constexpr const char* kSourceChooserTitle = "Select source file";
inline constexpr const char* kDestinationChooserTitle = "Select destination directory";
// Shown as "All files (*.*)"; the pattern in the last parentheses is what is matched, and
// "*" also matches names without a dot, which "*.*" would hide.
inline constexpr const char* kAllFilesFilter = "All files (*.*) (*)";

}  // namespace vantrelo
