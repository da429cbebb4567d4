/*
 * Takes the leading number of uname's release: "6.8.0" gives 6, failure 0.
 */
#include <sys/utsname.h>
#include <cstdlib>

#include "core/globals.h"

namespace vantrelo {

int QueryOsMajorVersion() {
    struct utsname name {};
    if (uname(&name) != 0) return 0;
    return std::atoi(name.release);
}

}  // namespace vantrelo
