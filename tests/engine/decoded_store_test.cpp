// The store decoded data is searched from: in memory while it is small, then in a temporary
// file of no name that never shows in its directory, read back byte for byte either way.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/decoded_store.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

TEST(DecodedStoreTest, KeepsWhatItIsGivenInMemoryThenInANamelessFile) {
    TempDir dir;
    char16_t directory[kPathUnits];
    ASSERT_TRUE(StorePathUnits(dir.path(), directory));
    for (const char16_t* where :
         {static_cast<const char16_t*>(directory), static_cast<const char16_t*>(nullptr)}) {
        SCOPED_TRACE(where == nullptr ? "system's temporary directory" : "destination");
        DecodedStore store(where, 1 << 20);
        const Bytes data = Junk(3 << 20, 9);
        // Pieces of odd sizes, so that they straddle the store's own pieces and the switch.
        for (std::size_t at = 0; at < data.size();) {
            const std::size_t count = std::min<std::size_t>(70001, data.size() - at);
            ASSERT_TRUE(store.Append(data.data() + at, count));
            at += count;
            if (at < (1u << 20)) EXPECT_FALSE(store.InFile());
        }
        EXPECT_TRUE(store.InFile());
        EXPECT_EQ(store.Size(), data.size());
        FileHandle handle = store.Handle();
        EXPECT_EQ(GetFileSize64(handle), data.size());
        for (std::uint64_t at : {0ull, 262143ull, 1048575ull, 3145000ull}) {
            Bytes back(1000, 0xEE);
            const std::size_t got = ReadFileAt(handle, at, back.data(), back.size());
            const std::size_t want = std::min<std::size_t>(1000, data.size() - at);
            ASSERT_EQ(got, want);
            EXPECT_TRUE(std::equal(back.begin(), back.begin() + static_cast<long>(got),
                                   data.begin() + static_cast<long>(at)));
        }
#ifndef _WIN32
        // Nothing with a name stands in the directory while the file is in use (on Windows
        // it has one until it closes, when the system deletes it).
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
#endif
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(DecodedStoreTest, ASmallStoreStaysInMemory) {
    DecodedStore store(nullptr, 1 << 20);
    const Bytes data = Junk(5000, 3);
    ASSERT_TRUE(store.Append(data.data(), data.size()));
    EXPECT_FALSE(store.InFile());
    Bytes back(data.size());
    FileHandle handle = store.Handle();
    EXPECT_EQ(ReadFileAt(handle, 0, back.data(), back.size()), data.size());
    EXPECT_EQ(back, data);
    // Past the end nothing is delivered.
    EXPECT_EQ(ReadFileAt(handle, data.size(), back.data(), 10), 0u);
}

}  // namespace
}  // namespace vantrelo::testing
