// Size resolution: the fixed-offset rule and its constants, the caps, the clamp.
#include <gtest/gtest.h>

#include "core/file_services.h"
#include "engine/size_resolution.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

class SizeResolutionTest : public ::testing::Test {
  protected:
    // A source of length bytes (sparse past the bytes given) and a hit at hitOffset.
    HitContext Hit(const Bytes& bytes, std::uint64_t length, std::uint64_t hitOffset,
                   const char* extension, bool builtIn, std::uint32_t sizeOffset = 0) {
        // The last hit's source is closed first: Windows lets nobody write an open source.
        CloseFile(file_);
        auto path = dir / "source.bin";
        WriteBytes(path, bytes);
        EXPECT_TRUE(ResizeFile(path, length));
        char16_t units[kPathUnits];
        EXPECT_TRUE(StorePathUnits(path, units));
        file_ = OpenExistingForReading(units);
        HitContext hit;
        hit.source = file_;
        hit.sourceSize = GetFileSize64(file_);
        hit.hitOffset = hitOffset;
        hit.extension = extension;
        hit.useBuiltInRule = builtIn;
        hit.sizeOffset = sizeOffset;
        return hit;
    }
    void TearDown() override { CloseFile(file_); }

    TempDir dir;
    FileHandle file_;
};

struct FieldCase {
    const char* extension;
    std::uint32_t field;
    std::int64_t fixedOffsetSize;  // before the cap and the clamp
};

TEST_F(SizeResolutionTest, FixedOffsetRuleReadsTheFieldAndAddsTheKindsConstant) {
    const FieldCase cases[] = {
        {"wav", 0, 0},
        {"avi", 0, 0},
        {"bik", 0, 0},
        {"bmp", 1234, 1234},
        {"wav", 1234, 1242},
        {"avi", 1234, 4234},
        {"bik", 1234, 1242},
        {"xyz", 1234, 1234},
        {"WAV", 1234, 1234},
        {"wav", 0xFFFFFFFF, 4294967303LL},
        {"avi", 0xFFFFFFFF, 4294970295LL},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.field));
        HitContext hit =
            Hit(Lay(64, {{12, LittleEndian32(c.field)}}), 64, 8, c.extension, false, 4);
        EXPECT_EQ(FixedOffsetSize(hit), c.fixedOffsetSize);
    }
}

TEST_F(SizeResolutionTest, AFieldPastTheEndReadsOnlyTheBytesThatExist) {
    // Straddling the end: only the low-order bytes 34 12 exist.
    HitContext straddling = Hit(Lay(20, {{18, {0x34, 0x12}}}), 20, 2, "bmp", false, 16);
    EXPECT_EQ(FixedOffsetSize(straddling), 0x1234);
    HitContext beyond = Hit(Lay(20, {}), 20, 2, "bmp", false, 40);
    EXPECT_EQ(FixedOffsetSize(beyond), 0);
    // A negative catalogue offset points about 4 GiB past the hit.
    HitContext negative =
        Hit(Lay(20, {{0, LittleEndian32(5)}}), 20, 4, "bmp", false, static_cast<std::uint32_t>(-4));
    EXPECT_EQ(FixedOffsetSize(negative), 0);
}

struct CapCase {
    const char* extension;
    std::int64_t size;
    std::int64_t capped;
};

TEST_F(SizeResolutionTest, ASizeAboveItsKindsLimitBecomesZero) {
    const CapCase cases[] = {
        {"bmp", 50000000, 50000000},
        {"bmp", 50000001, 0},
        {"tif", 50000001, 0},
        {"jpg", 50000001, 0},
        {"wav", 100000000, 100000000},
        {"wav", 100000001, 0},
        {"mp3", 30000001, 0},
        {"ogg", 30000000, 30000000},
        {"wma", 30000001, 0},
        {"mid", 1000001, 0},
        {"xm", 2000001, 0},
        {"xm", 2000000, 2000000},
        {"avi", 9000000000LL, 9000000000LL},
        {"jpeg", 60000000, 60000000},
        {"wmv", 4294967296LL, 4294967296LL},
        {"bmp", 4294967296LL, 0},
        {"bmp", -5, -5},
        {"wav", -655355, -655355},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.size));
        EXPECT_EQ(ApplySizeCap(c.extension, c.size), c.capped);
    }
}

TEST_F(SizeResolutionTest, TheClampCutsAtTheEndOfTheSourceAndLeavesTheRest) {
    HitContext hit = Hit({}, 1000, 900, "avi", false);
    EXPECT_EQ(ClampToSource(hit, 101), 100);
    EXPECT_EQ(ClampToSource(hit, 100), 100);
    EXPECT_EQ(ClampToSource(hit, 99), 99);
    EXPECT_EQ(ClampToSource(hit, 0), 0);
    EXPECT_EQ(ClampToSource(hit, -7), -7);
}

TEST_F(SizeResolutionTest, WholeResolutionOnLargeSparseSources) {
    // The wav limit holds even where the source has the bytes.
    HitContext wav = Hit(Lay(16, {{4, LittleEndian32(99999992)}}), 100000100, 0, "wav", false, 4);
    EXPECT_EQ(ResolveHitSize(wav), 100000000);
    wav = Hit(Lay(16, {{4, LittleEndian32(99999993)}}), 100000100, 0, "wav", false, 4);
    EXPECT_EQ(ResolveHitSize(wav), 0);
    // avi has no limit: the huge field is cut to the rest of the source.
    HitContext avi = Hit(Lay(16, {{4, LittleEndian32(0xFFFFFFFF)}}), 5000, 0, "avi", false, 4);
    EXPECT_EQ(ResolveHitSize(avi), 5000);
    // mp3 takes the rest of the source, within its limit.
    HitContext mp3 = Hit({}, 30000010, 10, "mp3", true);
    EXPECT_EQ(ResolveHitSize(mp3), 30000000);
    mp3 = Hit({}, 30000011, 10, "mp3", true);
    EXPECT_EQ(ResolveHitSize(mp3), 0);
    // An extension with no rule takes the rest of the source, unlimited: jpeg is not jpg.
    HitContext jpeg = Hit({}, 60000000, 0, "jpeg", true);
    EXPECT_EQ(ResolveHitSize(jpeg), 60000000);
}

}  // namespace
}  // namespace vantrelo::testing
