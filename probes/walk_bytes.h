// Fields of bytes a walk has already read into a buffer of its own.
#pragma once

#include <cstdint>

namespace vantrelo {

inline std::uint32_t LoadLe16(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8);
}

inline std::uint32_t LoadLe32(const std::uint8_t* b) {
    return LoadLe16(b) | (LoadLe16(b + 2) << 16);
}

inline std::uint64_t LoadLe64(const std::uint8_t* b) {
    return LoadLe32(b) | (static_cast<std::uint64_t>(LoadLe32(b + 4)) << 32);
}

inline std::uint32_t LoadBe16(const std::uint8_t* b) {
    return (static_cast<std::uint32_t>(b[0]) << 8) | static_cast<std::uint32_t>(b[1]);
}

inline std::uint32_t LoadBe32(const std::uint8_t* b) {
    return (LoadBe16(b) << 16) | LoadBe16(b + 2);
}

}  // namespace vantrelo
