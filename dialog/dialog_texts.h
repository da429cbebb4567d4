// The dialog's own texts and titles (the engine's are in core/messages.h).
#pragma once

#include <string>

namespace vantrelo {

// printf into a string of the length it needs.
[[gnu::format(printf, 1, 2)]] std::string FormatText(const char* format, ...);

inline constexpr const char* kSourcePrompt = "File to scan:";
inline constexpr const char* kDestinationPrompt = "Destination directory for ripped files:";
inline constexpr const char* kStatusReady = "Ready...";

inline constexpr const char* kBrowseFirst = "Browse source file and destination directory first.";
inline constexpr const char* kSelectOneFormat = "Select minimum one file format in the list.";
inline constexpr const char* kOperationFinished = "Operation finished.\nFound: %d file(s).";
// The completion message after Cancel, with the files written before the stop.
inline constexpr const char* kOperationStopped = "Stopped.\nFound: %d file(s).";
// The check box that puts each extension's files into a folder of its own.
inline constexpr const char* kByKindLabel =
    "Sort the files into folders by &kind (jpg/File0001.jpg)";
// The completion message's second button, where a face offers one.
inline constexpr const char* kOpenDestination = "&Open destination";

inline constexpr const char* kSourceChooserTitle = "Select source file";
inline constexpr const char* kDestinationChooserTitle = "Select destination directory";
// Shown as "All files (*.*)"; the pattern in the last parentheses is what is matched, and
// "*" also matches names without a dot, which "*.*" would hide.
inline constexpr const char* kAllFilesFilter = "All files (*.*) (*)";

// The source chooser's further choices after all files: the images the sources read,
// by the names they are given (blank-separated patterns). This build's own: the Windows
// build reads no container that needs a library.
struct ChooserFilter {
    const char* name;
    const char* patterns;
};
inline constexpr ChooserFilter kImageFilters[] = {
#ifdef _WIN32
    {"Disk images", "*.001 *.000 *.aa *.vhd *.vmdk *.img *.dd *.raw *.iso"},
#else
    {"Disk images",
     "*.E01 *.e01 *.Ex01 *.aff *.vmdk *.vhd *.vhdx *.qcow2 *.qcow *.001 *.000 *.aa *.img *.dd "
     "*.raw *.iso *.IMG *.ISO"},
#endif
    {"CD images", "*.bin *.cue *.BIN *.CUE"},
};

// Why a path, chosen, typed or dropped, is not taken.
inline constexpr const char* kSourceMissing = "The file to scan does not exist.";
inline constexpr const char* kSourceIsDirectory = "The file to scan is a directory; choose a file.";
// A printf format of what it is (kNamedPipe, ...), as the search would refuse it.
inline constexpr const char* kSourceNotAFile =
    "The file to scan is not a file or a block device: it is %s.";
inline constexpr const char* kNamedPipe = "a named pipe";
inline constexpr const char* kSocket = "a socket";
inline constexpr const char* kCharacterDevice = "a character device";
inline constexpr const char* kSomethingElse = "something else";
// A printf format of the system's reason.
inline constexpr const char* kSourceUnreadable = "The file to scan cannot be read: %s.";
// A printf format of which path (kSourcePathName or kDestinationPathName, core/messages.h).
inline constexpr const char* kPathNotFull = "The %s path must be a full path, not a relative one.";
inline constexpr const char* kDestinationMissing = "The destination directory does not exist.";
inline constexpr const char* kDestinationNotDirectory = "The destination is not a directory.";
inline constexpr const char* kDestinationOnDisc =
    "The destination directory is on a CD or DVD, which cannot be written to. Choose a "
    "directory on another disk.";

// The check box beside the source, and why a source's free space cannot be searched (the
// reason follows, as the file systems' reading gives it).
inline constexpr const char* kFreeSpaceOnly = "&Free space only";
inline constexpr const char* kNoFreeSpaceToSearch = "The source's free space cannot be searched: ";
// Below the engine's message after a failed search, as the command line says it: printf
// formats of the paths, the system's reason and the bytes a partial file holds.
inline constexpr const char* kCannotReadSource = "Cannot read '%s': %s.";
inline constexpr const char* kNotAFileOrBlockDevice = "not a file or a block device";
inline constexpr const char* kCannotCreateOutput = "Cannot create '%s': %s.";
inline constexpr const char* kDestinationFull =
    "The destination '%s' is full (%s): '%s' was left partial, %llu bytes.";
inline constexpr const char* kCannotWriteOutput =
    "Cannot write '%s': %s; it was left partial, %llu bytes.";
inline constexpr const char* kNoFixedSignatureByte =
    "The kind [%s] has no fixed signature byte (header_0 to header_9 are all wildcards or "
    "missing).";
inline constexpr const char* kUnknownReason = "unknown reason";
// A kind's folder (files in folders by kind): refused for what stands there, or not made.
inline constexpr const char* kKindFolderRefused = "The folder '%s' can't be used: %s.";
inline constexpr const char* kCannotCreateFolder = "Cannot create the folder '%s': %s.";

// The link label, and what it says when the README it opens is not there (a printf format
// of where it belongs).
inline constexpr const char* kDocumentationLink = "Open the README";
inline constexpr const char* kDocumentationMissing =
    "The README that comes with the program is not there: it belongs at %s.";

// The status line when the window opens with a catalogue larger than the list: a printf
// format of the kinds kept, those left out and the first section left out.
inline constexpr const char* kCatalogueOverflow =
    "The list holds %d kinds; %d more, from [%s] on, are left out.";
// The status line when the window opens with catalogue values not read as written: the
// first note, and with more a printf format of it and how many more there are.
inline constexpr const char* kCatalogueNotes = "%s (and %zu more: vantrelo-cli --list names them)";

}  // namespace vantrelo
