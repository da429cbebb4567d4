// How long something takes or has left, as both front ends show it.
#pragma once

#include <cstdint>
#include <string>

namespace vantrelo {

// "0:07", "12:34", "2:03:04".
std::string DurationText(std::uint64_t seconds);

}  // namespace vantrelo
