// State shared by the window and the engine for the whole run.
#pragma once

#include "core/stop_flag.h"

namespace vantrelo {

// Path buffers hold at most this many UTF-16 units, the terminating NUL included.
inline constexpr int kPathUnits = 260;

// The program's stop flag, which Cancel and Ctrl-C set; the engine reaches it only through
// its Host (Host::StopRequested), and a host may carry a flag of its own instead.
extern StopFlag g_stopRequested;
// Files written by the current search.
extern int g_filesFound;
// 1 while a search and its closing report last.
extern int g_scanRunning;

// The chosen source file and destination directory; empty until chosen.
extern char16_t g_sourcePath[kPathUnits];
extern char16_t g_destinationPath[kPathUnits];

}  // namespace vantrelo
