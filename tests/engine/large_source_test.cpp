// A source beyond 4 GiB: a hit past the 32-bit range is found and copied intact.
#include <gtest/gtest.h>

#include "core/file_services.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

using LargeSourceTest = SearchTest;

TEST_F(LargeSourceTest, AHitBeyond4GiBInASparseSourceIsFoundAndExtractedIntact) {
    Bytes picture = ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "engine" / "picture.bmp");
    ASSERT_FALSE(picture.empty());
    // Cut to 32 bits, this would be 12345, which lies in the zeros before the picture, so a
    // narrowed offset could not give the expected bytes.
    const std::uint64_t at = (4ULL << 30) + 12345;
    {
        char16_t units[kPathUnits];
        ASSERT_TRUE(StorePathUnits(source, units));
        bool nameTaken = false;
        FileHandle out = CreateNewForWriting(units, nameTaken);
        ASSERT_TRUE(out.IsOpen());
        // Only the picture's bytes are written; the 4 GiB before them stay a hole that reads as
        // zeros.
        ASSERT_TRUE(WriteFileAt(out, at, picture.data(), picture.size()));
        CloseFile(out);
        // The 100000 zeros added keep the picture's end apart from the source's, so running out of
        // source cannot pass for the right length.
        ASSERT_TRUE(ResizeFile(source, at + picture.size() + 100000));
    }
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2"));
    host.SelectAll();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"File0001.bmp"});
    EXPECT_EQ(Output("File0001.bmp"), picture);
    EXPECT_EQ(host.progress.back(), 99);
}

}  // namespace
}  // namespace vantrelo::testing
