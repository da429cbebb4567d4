#include "core/file_failures.h"

#include <atomic>
#include <utility>
#include <vector>

#include "core/file_services.h"

namespace vantrelo {
namespace {

thread_local int t_lastError = 0;

// Set by a test before a search and read-only during it, when the one read's threads read
// through it too.
std::vector<ByteRange> g_readFaults;

// Relaxed: read by a test or benchmark once the threads that read are done.
std::atomic<std::uint64_t> g_readCalls{0};
std::atomic<std::uint64_t> g_readBytes{0};

}  // namespace

void CountRead(std::size_t count) {
    g_readCalls.fetch_add(1, std::memory_order_relaxed);
    g_readBytes.fetch_add(count, std::memory_order_relaxed);
}

ReadCount ReadsSoFar() {
    return {g_readCalls.load(std::memory_order_relaxed),
            g_readBytes.load(std::memory_order_relaxed)};
}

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
