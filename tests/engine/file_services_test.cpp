// The file layer and path text: what the engine relies on from the system.
#include <gtest/gtest.h>

#include <cerrno>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/file_services.h"
#include "core/globals.h"
#include "core/path_text.h"
#include "support/native_path.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {
namespace {

std::u16string Units(const std::string& bytes) {
    char16_t units[kPathUnits];
    EXPECT_TRUE(BytesToPathUnits(bytes.c_str(), units, kPathUnits));
    return std::u16string(units);
}

// A bare literal would convert to either overload's parameter and make the call ambiguous, so the
// tests wrap literals in std::string.
std::u16string Units(const std::filesystem::path& path) {
    char16_t units[kPathUnits];
    EXPECT_TRUE(StorePathUnits(path, units));
    return std::u16string(units);
}

TEST(PathTextTest, EveryFileNameSurvivesTheRoundTrip) {
    const std::string names[] = {
        "/tmp/plain.bin",
        "/tmp/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.iso",  // UTF-8, two and three bytes
        "/tmp/\xF0\x9F\x92\xBE.img",                      // beyond the BMP: a surrogate pair
        "/tmp/latin1-\xE9t\xE9.bin",                      // not UTF-8 at all
        "/tmp/\xC3",                                      // a sequence cut short
        "/tmp/\xED\xA0\x80.bin",                          // an encoded surrogate
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::u16string units = Units(name);
        EXPECT_EQ(PathUnitsToString(units.c_str()), name);
    }
    // The round trip alone would also pass if each byte simply became one unit. These two lines
    // pin the decoding: /x/ gives three units and the surrogate pair two, so five, where byte by
    // byte would give seven.
    EXPECT_EQ(Units(std::string("/tmp/caf\xC3\xA9")), u"/tmp/caf\u00E9");
    EXPECT_EQ(Units(std::string("/x/\xF0\x9F\x92\xBE")).size(), 5u);
}

TEST(PathTextTest, APathLongerThanTheBufferIsRefusedNotCut) {
    char16_t units[kPathUnits];
    // The buffer must also hold the terminating zero, so 259 letters fit and 260 do not. It still
    // holds the first text when the second is refused, so units[0] being 0 shows that a refusal
    // empties it.
    EXPECT_TRUE(BytesToPathUnits(std::string(259, 'a').c_str(), units, kPathUnits));
    EXPECT_FALSE(BytesToPathUnits(std::string(260, 'a').c_str(), units, kPathUnits));
    EXPECT_EQ(units[0], 0);
    // Three bytes of UTF-8 are one unit: 259 such characters still fit.
    std::string wide;
    for (int i = 0; i < 259; ++i) wide += "\xE2\x82\xAC";
    EXPECT_TRUE(BytesToPathUnits(wide.c_str(), units, kPathUnits));
}

#ifdef _WIN32
TEST(FileServicesTest, OnlyFilesOnADiskOpenForReading) {
    TempDir dir;
    WriteText(dir / "file", "abc");
    FileHandle file = OpenExistingForReading(Units(dir / "file").c_str());
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(GetFileSize64(file), 3u);
    CloseFile(file);
    // Device names reach a console or the null device, never a file.
    EXPECT_FALSE(OpenExistingForReading(u"NUL").IsOpen());
    EXPECT_FALSE(OpenExistingForReading(u"CONIN$").IsOpen());
    EXPECT_FALSE(OpenExistingForReading(Units(dir.path()).c_str()).IsOpen());
    EXPECT_FALSE(OpenExistingForReading(Units(dir / "missing").c_str()).IsOpen());
}

TEST(FileServicesTest, CreatingNeverReachesADevice) {
    bool nameTaken = false;
    EXPECT_FALSE(CreateNewForWriting(u"NUL", nameTaken).IsOpen());
}

TEST(FileServicesTest, NamesOutsideTheAnsiCodePageWork) {
    TempDir dir;
    const std::filesystem::path name =
        dir.path() / std::filesystem::path(u8"\u65E5\u672C-\u00E9\u0394.bin");
    bool nameTaken = false;
    FileHandle out = CreateNewForWriting(Units(name).c_str(), nameTaken);
    ASSERT_TRUE(out.IsOpen());
    ASSERT_TRUE(WriteFileAt(out, 0, "abc", 3));
    CloseFile(out);
    EXPECT_EQ(ReadBytes(name).size(), 3u);
    std::uint64_t freeBytes = 0;
    EXPECT_TRUE(QueryFreeSpace(Units(name).c_str(), &freeBytes));
    DeleteFileAt(Units(name).c_str());
    EXPECT_FALSE(std::filesystem::exists(name));
}
#else
TEST(FileServicesTest, OnlyRegularFilesAndDevicesOpenForReading) {
    TempDir dir;
    WriteText(dir / "file", "abc");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    FileHandle file = OpenExistingForReading(Units(dir / "file").c_str());
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(GetFileSize64(file), 3u);
    CloseFile(file);
    // A pipe must neither be taken nor hold the open until a writer comes.
    EXPECT_FALSE(OpenExistingForReading(Units(dir / "pipe").c_str()).IsOpen());
    EXPECT_FALSE(OpenExistingForReading(Units(dir.path()).c_str()).IsOpen());
    EXPECT_FALSE(OpenExistingForReading(Units(dir / "missing").c_str()).IsOpen());
}

#endif

// Creating a new file never touches what holds its name, even a file that cannot be read:
// whatever is there says the name is taken, and only a free name is told free.
TEST(FileServicesTest, CreatingANewFileLeavesWhateverHoldsTheNameAlone) {
    TempDir dir;
    WriteText(dir / "taken", "keep");
    std::filesystem::permissions(dir / "taken", std::filesystem::perms::owner_write);
    std::filesystem::create_directory(dir / "folder");
    std::vector<const char*> taken = {"taken", "folder"};
#ifndef _WIN32
    std::filesystem::create_symlink(dir / "taken", dir / "link");
    std::filesystem::create_symlink(dir / "nothing", dir / "dangling");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    taken.insert(taken.end(), {"link", "dangling", "pipe"});
#endif
    for (const char* name : taken) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(NameIsTaken(Units(dir / name).c_str()));
        bool nameTaken = false;
        EXPECT_FALSE(CreateNewForWriting(Units(dir / name).c_str(), nameTaken).IsOpen());
        EXPECT_TRUE(nameTaken);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing"));
    EXPECT_FALSE(NameIsTaken(Units(dir / "new").c_str()));
    bool nameTaken = true;
    FileHandle file = CreateNewForWriting(Units(dir / "new").c_str(), nameTaken);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(nameTaken);
    CloseFile(file);
    EXPECT_TRUE(NameIsTaken(Units(dir / "new").c_str()));
    // Not there for want of its directory: not taken, and the create says why.
    EXPECT_FALSE(NameIsTaken(Units(dir / "gone" / "new").c_str()));
    EXPECT_FALSE(CreateNewForWriting(Units(dir / "gone" / "new").c_str(), nameTaken).IsOpen());
    EXPECT_FALSE(nameTaken);
    EXPECT_EQ(LastFileError(), ENOENT);
    std::filesystem::permissions(dir / "taken", std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadBytes(dir / "taken").size(), 4u);
}

TEST(FileServicesTest, ReadsAndWritesReachPast4GiB) {
    TempDir dir;
    const std::uint64_t farOffset = (5ULL << 30) + 17;
    bool nameTaken = false;
    FileHandle out = CreateNewForWriting(Units(dir / "sparse").c_str(), nameTaken);
    ASSERT_TRUE(out.IsOpen());
    ASSERT_TRUE(WriteFileAt(out, farOffset, "far", 3));
    CloseFile(out);
    FileHandle in = OpenExistingForReading(Units(dir / "sparse").c_str());
    EXPECT_EQ(GetFileSize64(in), farOffset + 3);
    char got[8] = "xxxxxxx";
    EXPECT_EQ(ReadFileAt(in, farOffset, got, 8), 3u);
    EXPECT_EQ(std::string(got, 7), "farxxxx");  // bytes not delivered stay as they were
    EXPECT_EQ(ReadFileAt(in, farOffset + 3, got, 8), 0u);
    EXPECT_EQ(ReadFileAt(in, ~0ULL - 2, got, 8), 0u);
    CloseFile(in);
}

TEST(FileServicesTest, FreeSpaceIsTheFileSystemsAndUnknownWhereThereIsNone) {
    TempDir dir;
    std::uint64_t freeBytes = 0;
    // File0001.bmp is not created here: its directory is enough for an answer. With the directory
    // missing too, as under gone, the call returns false, which keeps unknown apart from a full
    // disk.
    EXPECT_TRUE(QueryFreeSpace(Units(dir / "File0001.bmp").c_str(), &freeBytes));
    EXPECT_GT(freeBytes, 0u);
    EXPECT_FALSE(QueryFreeSpace(Units(dir / "gone" / "File0001.bmp").c_str(), &freeBytes));
}

}  // namespace
}  // namespace vantrelo::testing

// A source whose bytes come from elsewhere (a container's logical bytes) reads through a
// handle as a file does, and the kernel copy, which would read the container, is refused.
TEST(FileServicesTest, AHandleOfASourceReadsTheSourcesBytes) {
    class Counting : public vantrelo::ByteSource {
      public:
        std::uint64_t Size() const override { return 1000; }
        std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                           vantrelo::ReadErrorLog* errors) override {
            if (offset >= 1000) return 0;
            if (count > 1000 - offset) count = static_cast<std::size_t>(1000 - offset);
            auto* out = static_cast<unsigned char*>(buffer);
            for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(offset + i);
            if (errors != nullptr) errors->Add(offset, 1);
            return count;
        }
    } source;
    vantrelo::ReadErrorLog errors;
    vantrelo::FileHandle handle = vantrelo::HandleOfSource(source);
    handle.readErrors = &errors;
    ASSERT_TRUE(handle.IsOpen());
    EXPECT_EQ(vantrelo::GetFileSize64(handle), 1000u);
    unsigned char bytes[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(vantrelo::ReadFileAt(handle, 996, bytes, 8), 4u);
    EXPECT_EQ(bytes[0], static_cast<unsigned char>(996 & 0xFF));
    EXPECT_EQ(bytes[4], 0xEE);
    EXPECT_TRUE(errors.Overlaps(996, 1));
    EXPECT_EQ(vantrelo::CopyFileRangeAt(handle, 0, handle, 0, 8), -1);
    vantrelo::CloseFile(handle);
    EXPECT_FALSE(handle.IsOpen());
}
