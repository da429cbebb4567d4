// What the walker tests share: their real fixtures, and junk to lay them among.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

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

// bytes with its bytes from offset on replaced by with.
inline Bytes Patched(Bytes bytes, std::size_t offset, const Bytes& with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<long>(offset));
    return bytes;
}

inline Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The ustar members: name and where its data lies.
struct TarMember {
    std::string name;
    std::size_t offset;
    std::size_t size;
};

inline std::vector<TarMember> TarMembers(const Bytes& tar) {
    std::vector<TarMember> members;
    for (std::size_t header = 0; header + 512 <= tar.size();) {
        if (tar[header] == 0) break;
        std::string name(reinterpret_cast<const char*>(&tar[header]));
        std::string octal(reinterpret_cast<const char*>(&tar[header + 124]), 11);
        std::size_t size = std::stoull(octal, nullptr, 8);
        if (name.rfind("./", 0) == 0) name = name.substr(2);
        members.push_back({name, header + 512, size});
        header += 512 + (size + 511) / 512 * 512;
    }
    return members;
}

}  // namespace vantrelo::testing
