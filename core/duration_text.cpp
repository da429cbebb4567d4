/*
 * Splits seconds into hours, minutes and seconds and prints hours only when there are any: 3599
 * gives "59:59", 3600 gives "1:00:00". The widest 64-bit count still fits the buffer.
 */
#include "core/duration_text.h"

#include <cstdio>

namespace vantrelo {

std::string DurationText(std::uint64_t seconds) {
    char text[32];
    const auto hours = static_cast<unsigned long long>(seconds / 3600);
    const auto minutes = static_cast<unsigned long long>(seconds / 60 % 60);
    const auto rest = static_cast<unsigned long long>(seconds % 60);
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", hours, minutes, rest);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", minutes, rest);
    }
    return text;
}

}  // namespace vantrelo
