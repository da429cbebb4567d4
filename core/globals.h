// State shared by the window and the engine for the whole run.
#pragma once

#include <csignal>

namespace vantrelo {

// Path buffers hold at most this many UTF-16 units, the terminating NUL included.
inline constexpr int kPathUnits = 260;

// 1 asks a running search to stop (Cancel, Ctrl-C, or a failure). A signal handler may set it.
extern volatile std::sig_atomic_t g_stopRequested;
// Files written by the current search.
extern int g_filesFound;
// 1 while a search and its closing report last.
extern int g_scanRunning;
// The operating system's major version, recorded at start-up.
extern int g_osMajorVersion;

// The chosen source file and destination directory; empty until chosen.
extern char16_t g_sourcePath[kPathUnits];
extern char16_t g_destinationPath[kPathUnits];

// The running kernel's major version (the number before the first dot of its release).
int QueryOsMajorVersion();

}  // namespace vantrelo
