/*
 * Defines the shared state; the flag, counts and paths start zero or empty.
 */
#include "core/globals.h"

namespace vantrelo {

StopFlag g_stopRequested{0};
int g_filesFound = 0;
int g_scanRunning = 0;
char16_t g_sourcePath[kPathUnits] = {};
char16_t g_destinationPath[kPathUnits] = {};

}  // namespace vantrelo
