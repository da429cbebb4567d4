#include "core/file_failures.h"

#include <utility>
#include <vector>

#include "core/file_services.h"

namespace vantrelo {
namespace {

thread_local int t_lastError = 0;

// Set by a test before a search and read-only during it, when the one read's threads read
// through it too.
std::vector<ByteRange> g_readFaults;

}  // namespace

void Failed(int error) {
    t_lastError = error;
}

int LastFileError() {
    return t_lastError;
}

void SetReadFaultsForTesting(std::vector<ByteRange> ranges) {
    g_readFaults = std::move(ranges);
}

bool ReadFaultsAsked() {
    return !g_readFaults.empty();
}

bool ReadMeetsFault(std::uint64_t offset, std::size_t& count) {
    for (const ByteRange& fault : g_readFaults) {
        if (fault.offset <= offset && offset < fault.End()) return true;
        if (offset < fault.offset && fault.offset - offset < count) {
            count = static_cast<std::size_t>(fault.offset - offset);
        }
    }
    return false;
}

}  // namespace vantrelo
