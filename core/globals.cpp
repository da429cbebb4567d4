#include "core/globals.h"

#include <sys/utsname.h>
#include <cstdlib>

namespace vantrelo {

StopFlag g_stopRequested{0};
int g_filesFound = 0;
int g_scanRunning = 0;
int g_osMajorVersion = 0;
char16_t g_sourcePath[kPathUnits] = {};
char16_t g_destinationPath[kPathUnits] = {};

int QueryOsMajorVersion() {
    struct utsname name {};
    if (uname(&name) != 0) return 0;
    return std::atoi(name.release);
}

}  // namespace vantrelo
