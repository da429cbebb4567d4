// The program's version, CMake's project version (major.minor) handed in at build time.
#pragma once

#ifndef VANTRELO_VERSION
#error "VANTRELO_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace vantrelo {

inline constexpr const char* kVersion = VANTRELO_VERSION;
// The window's title and what the command line prints for --version.
inline constexpr const char* kProgramTitleWithVersion = "Vantrelo " VANTRELO_VERSION;

}  // namespace vantrelo
