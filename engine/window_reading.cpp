#include "engine/window_reading.h"

#include <cstring>

namespace vantrelo {

std::uint32_t ReadScanWindow(FileHandle source, std::uint64_t sourceSize, std::uint64_t start,
                             std::uint32_t length, std::uint8_t* data) {
    constexpr std::size_t kCapacity = kWindowSize + kWindowPadding;
    const std::uint64_t rest = sourceSize > start ? sourceSize - start : 0;
    std::uint64_t wanted = std::uint64_t{length} + kWindowLookahead;
    if (wanted > rest) wanted = rest < length ? length : rest;
    const auto count = static_cast<std::size_t>(wanted);
    // Clearing only what the read leaves untouched gives the same window as clearing all
    // of it first.
    const std::size_t delivered = ReadFileAt(source, start, data, count);
    std::memset(data + delivered, 0, kCapacity - delivered);
    return static_cast<std::uint32_t>(count);
}

}  // namespace vantrelo
