// What the walker tests share: their real fixtures, and junk to lay them among.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/search_fixture.h"

namespace vantrelo::testing {

// The bytes of tests/fixtures/walkers/<group>/<name>; a missing or empty fixture fails the
// test that asked for it.
inline Bytes WalkerFixture(const char* group, const std::string& name) {
    Bytes bytes = ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / group / name);
    EXPECT_FALSE(bytes.empty()) << group << "/" << name;
    return bytes;
}

}  // namespace vantrelo::testing
