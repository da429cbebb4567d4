// The readers' own parts: the names pieces and segments follow each other by, a split
// image's bytes across its pieces, a library's handles shared by threads, and what a
// file's first bytes say it is.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "sources/content_detection.h"
#include "sources/cue_sheet.h"
#include "sources/library_pool.h"
#include "sources/opened_source.h"
#include "sources/piece_names.h"
#include "sources/vmdk_descriptor.h"
#include "support/native_path.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {
namespace {

TEST(PieceNamesTest, SplitPiecesAndSegmentsFollowEachOther) {
    // A row is a file name and what should be made of it. The functions work on the name alone,
    // and no such files exist here.
    struct Name {
        const char16_t* name;
        bool first;
        const char16_t* next;  // empty: none
    };
    // The suffix keeps its width, so 999 and zz have nothing after them. Both .000 and .001 count
    // as a first piece, though .001 also follows .000. Only the last suffix is stepped, as
    // disk.dd.01 shows, and disk.img has a next name by the same rule of letters although it is no
    // split piece.
    const Name split[] = {
        {u"disk.001", true, u"disk.002"},
        {u"disk.000", true, u"disk.001"},
        {u"disk.009", false, u"disk.010"},
        {u"disk.aa", true, u"disk.ab"},
        {u"disk.az", false, u"disk.ba"},
        {u"disk.dd.01", true, u"disk.dd.02"},
        {u"disk.999", false, u""},
        {u"disk.zz", false, u""},
        {u"disk.img", false, u"disk.imh"},
        {u"disk.1", false, u"disk.2"},
        {u"disk", false, u""},
    };
    for (const Name& name : split) {
        SCOPED_TRACE(PathText(name.name));
        EXPECT_EQ(IsFirstSplitPiece(name.name), name.first);
        std::u16string next;
        // The result says whether there is a next name. What next holds after a false is not
        // checked.
        EXPECT_EQ(NextSplitPiece(name.name, next), name.next[0] != 0);
        if (name.next[0] != 0) EXPECT_EQ(next, name.next);
    }
    // Segments count with two digits up to 99 and then with letters: E99 gives EAA, EZZ carries
    // into the first letter and gives FAA, and ZZZ is the end. The case of the letters is kept.
    // The field first is left false here, as this loop does not look at it.
    const Name segments[] = {
        {u"case.E01", false, u"case.E02"}, {u"case.E09", false, u"case.E10"},
        {u"case.E99", false, u"case.EAA"}, {u"case.EAZ", false, u"case.EBA"},
        {u"case.EZZ", false, u"case.FAA"}, {u"case.e99", false, u"case.eaa"},
        {u"case.ZZZ", false, u""},         {u"case.raw", false, u"case.rax"},
    };
    for (const Name& name : segments) {
        SCOPED_TRACE(PathText(name.name));
        std::u16string next;
        EXPECT_EQ(NextEwfSegment(name.name, next), name.next[0] != 0);
        if (name.next[0] != 0) EXPECT_EQ(next, name.next);
    }
    // A name found in a sheet is taken from the sheet's own directory, unless it is an absolute
    // path, which stands as it is.
    EXPECT_EQ(Beside(u"images/case.cue", u"Track 01.bin"), u"images/Track 01.bin");
    EXPECT_EQ(Beside(u"case.cue", u"/srv/track.bin"), u"/srv/track.bin");
}

TEST(SplitImageTest, ReadsAcrossItsPiecesAndToldOfAPieceGoneShort) {
    TempDir dir;
    const Bytes whole = [] {
        Bytes bytes(3000);
        // The step of 7 is odd, so any 256 bytes in a row are all different and a read that is off
        // by a few bytes shows.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        return bytes;
    }();
    // Pieces of 1000, 1 and 1999 bytes. The one-byte piece in the middle makes a short read cross
    // two borders at once.
    WriteBytes(dir / "disk.001", Bytes(whole.begin(), whole.begin() + 1000));
    WriteBytes(dir / "disk.002", Bytes(whole.begin() + 1000, whole.begin() + 1001));
    WriteBytes(dir / "disk.003", Bytes(whole.begin() + 1001, whole.end()));
    char16_t path[kPathUnits];
    ASSERT_TRUE(StorePathUnits(dir / "disk.001", path));
    SourceOpening opening = OpenSource(path);
    ASSERT_NE(opening.source, nullptr) << opening.reason;
    EXPECT_EQ(opening.source->Facts().format, SourceFormat::Split);
    EXPECT_EQ(opening.source->Size(), whole.size());
    // Ten bytes longer than the image and filled with 0xEE, so that a write past the image's end
    // can be seen. The read asks for 3010 bytes and has to return 3000.
    Bytes read(whole.size() + 10, 0xEE);
    FileHandle handle = opening.source->Handle();
    EXPECT_EQ(ReadFileAt(handle, 0, read.data(), read.size()), whole.size());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), read.begin()));
    EXPECT_EQ(read[whole.size()], 0xEE);  // past the end: as it was
    // A read across the one-byte piece.
    std::uint8_t three[3] = {};
    // Byte 999 is the last of the first piece, 1000 is the whole second piece and 1001 the first
    // of the third.
    EXPECT_EQ(ReadFileAt(handle, 999, three, 3), 3u);
    EXPECT_EQ(Bytes(three, three + 3), Bytes(whole.begin() + 999, whole.begin() + 1002));
#ifndef _WIN32
    // A piece cut short after the source was opened reads as zeros, and says so. (Windows
    // cuts no file that is open for reading.)
    std::filesystem::resize_file(dir / "disk.003", 999);
    ReadErrorLog errors;
    handle.readErrors = &errors;
    EXPECT_EQ(ReadFileAt(handle, 1900, read.data(), 1100), 1100u);
    EXPECT_EQ(errors.Ranges(), (std::vector<ByteRange>{{2000, 1000}}));
    EXPECT_EQ(read[99], whole[1999]);
    EXPECT_EQ(read[100], 0);
#endif
}

// A library handle over bytes in memory that counts its reads and how many read at once,
// and fails on one sector.
class MemoryHandle : public LibraryHandle {
  public:
    // The counters are references, so all handles given the same ones count together, whichever
    // thread uses them. The bytes and counters have to outlive the handles.
    MemoryHandle(const Bytes& bytes, std::atomic<int>& reading, std::atomic<int>& most,
                 std::atomic<int>& reads)
        : bytes_(bytes), reading_(reading), most_(most), reads_(reads) {}
    bool Read(std::uint64_t offset, void* buffer, std::size_t count) override {
        ++reads_;
        const int now = ++reading_;
        // Raises most_ to now unless it is already as high. When the exchange fails, seen is
        // loaded with the current value, so the loop ends once this thread or another has stored a
        // number at least as large.
        int seen = most_.load();
        while (now > seen && !most_.compare_exchange_weak(seen, now)) {
        }
        // The first read waits (a while) for a second to come in beside it: with handles
        // shared one at a time it never would.
        for (int waited = 0; most_ < 2 && waited < 5000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Counted down only after the wait, so that a second reader finds this one still inside
        // and brings the count to 2. A test with one thread starts most_ at 2, and then there is
        // no wait.
        --reading_;
        // Fails a read that touches any byte from 4096 to 4607. One that ends at 4096 or begins at
        // 4608 passes, so a caller can get at the good bytes on both sides by reading sector by
        // sector.
        if (offset < 4096 + 512 && offset + count > 4096) return false;
        std::memcpy(buffer, bytes_.data() + offset, count);
        return true;
    }

  private:
    const Bytes& bytes_;
    std::atomic<int>& reading_;
    std::atomic<int>& most_;
    std::atomic<int>& reads_;
};

TEST(LibrarySourceTest, ThreadsReadSideBySideAndABadSectorIsZerosEveryTimeItIsRead) {
    Bytes bytes(1 << 20);
    // The period 251 does not divide 4096, so a block served in place of its neighbour shows as
    // wrong bytes.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    // Each read as it comes, and in blocks of 4 KiB that the threads share.
    for (std::size_t blockBytes : {std::size_t{0}, std::size_t{4096}}) {
        SCOPED_TRACE("blocks of " + std::to_string(blockBytes));
        std::atomic<int> reading{0};
        std::atomic<int> most{0};
        std::atomic<int> reads{0};
        // Starts at 1 for the handle given to the constructor; the function passed last counts
        // those opened later. The 4 among the arguments is the limit on handles that the checks
        // below hold the source to.
        std::atomic<int> opened{1};
        LibrarySource source(bytes.size(),
                             std::make_unique<MemoryHandle>(bytes, reading, most, reads), 4,
                             blockBytes, [&] {
                                 ++opened;
                                 return std::make_unique<MemoryHandle>(bytes, reading, most, reads);
                             });
        std::vector<std::thread> threads;
        std::atomic<int> wrong{0};
        for (int t = 0; t < 6; ++t) {
            // Thread t takes every sixth stretch of 64 KiB, so no two threads read the same bytes.
            // The start at 8192 keeps all of them clear of the bad sector. The last stretch begins
            // at 991232 and has 57344 bytes left, which is why only count bytes are compared.
            threads.emplace_back([&, t] {
                Bytes got(65536);
                for (std::uint64_t at = static_cast<std::uint64_t>(t) * 65536 + 8192;
                     at < bytes.size(); at += 6 * 65536) {
                    const std::size_t count = source.ReadAt(at, got.data(), got.size(), nullptr);
                    if (!std::equal(got.begin(), got.begin() + static_cast<long>(count),
                                    bytes.begin() + static_cast<long>(at))) {
                        // Counted here and checked after the join, on the test's own thread.
                        ++wrong;
                    }
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(wrong, 0);
        // Six threads want to read. More than one handle has to be at work at once, and at no time
        // more than four.
        EXPECT_GT(most, 1);
        EXPECT_LE(most, 4);
        EXPECT_LE(opened, 4);
        // The bad sector, read twice: zeros and a read error each time, the bytes around it
        // kept.
        for (int time = 0; time < 2; ++time) {
            // The read covers bytes 1000 to 9191, so index 3096 is byte 4096, the start of the bad
            // sector, and 3096 + 512 is the first good byte after it. The log is new each time
            // round, so a second read served from a kept block has to report the error again.
            Bytes got(8192, 0xEE);
            ReadErrorLog errors;
            EXPECT_EQ(source.ReadAt(1000, got.data(), got.size(), &errors), got.size());
            EXPECT_EQ(errors.Ranges(), (std::vector<ByteRange>{{4096, 512}}));
            EXPECT_EQ(got[3095], bytes[4095]);
            EXPECT_EQ(got[3096], 0);
            EXPECT_EQ(got[3096 + 512], bytes[4096 + 512]);
        }
        // Two reads of the same bytes, on a source of its own: in blocks, the library is
        // asked once.
        std::atomic<int> company{2};
        std::atomic<int> fresh{0};
        LibrarySource again(bytes.size(),
                            std::make_unique<MemoryHandle>(bytes, reading, company, fresh), 4,
                            blockBytes, [] { return nullptr; });
        Bytes twice(100);
        again.ReadAt(bytes.size() - 5000, twice.data(), twice.size(), nullptr);
        again.ReadAt(bytes.size() - 5000, twice.data(), twice.size(), nullptr);
        // The 100 bytes begin 3192 into a block of 4096 and so lie in one block. That makes one
        // read of the library in blocks, and two when each read goes straight through.
        EXPECT_EQ(fresh, blockBytes == 0 ? 2 : 1);
        EXPECT_TRUE(std::equal(twice.begin(), twice.end(), bytes.end() - 5000));
        // Past the end: nothing.
        std::uint8_t byte = 7;
        // A read that begins at the end returns 0 and leaves the buffer as it was.
        EXPECT_EQ(source.ReadAt(bytes.size(), &byte, 1, nullptr), 0u);
        EXPECT_EQ(byte, 7);
    }
}

TEST(LibrarySourceTest, BlocksAfterThoseReadInTurnAreReadAheadOnceEach) {
    Bytes bytes(256 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 253);
    std::atomic<int> reading{0};
    std::atomic<int> company{2};  // no read waits for another
    std::atomic<int> reads{0};
    ReadErrorLog errors;
    Bytes expected = bytes;
    // The test expects zeros where the handle fails, so that the windows can be compared straight
    // with this copy.
    std::fill(expected.begin() + 4096, expected.begin() + 4096 + 512, 0);  // the bad sector
    {
        // The source lives in a scope of its own, so the counters and the log are looked at after
        // it and its handles are gone and nothing can read through it any more.
        LibrarySource source(
            bytes.size(), std::make_unique<MemoryHandle>(bytes, reading, company, reads), 4, 8192,
            [&] { return std::make_unique<MemoryHandle>(bytes, reading, company, reads); }, 3);
        // The search's windows in turn, then a walk's look far back and far ahead.
        Bytes got(5000);
        // Windows of 5000 bytes do not line up with blocks of 8192: the second, from 5000 to 9999,
        // lies in two of them. The last full window ends at 260000, inside the last block, so all
        // 32 are needed.
        for (std::uint64_t at = 0; at + got.size() <= bytes.size(); at += got.size()) {
            ASSERT_EQ(source.ReadAt(at, got.data(), got.size(), &errors), got.size());
            ASSERT_TRUE(
                std::equal(got.begin(), got.end(), expected.begin() + static_cast<long>(at)));
        }
        // A look back into the first block after all the others were read. It has to be served
        // without asking the library again, or the count below would be higher.
        ASSERT_EQ(source.ReadAt(1000, got.data(), 100, &errors), 100u);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, expected.begin() + 1000));
    }
    // Each of the 32 blocks read once (the bad sector's block a sector at a time again).
    EXPECT_EQ(reads, 32 + 16);
    EXPECT_EQ(errors.Ranges(), (std::vector<ByteRange>{{4096, 512}}));
}

TEST(LibrarySourceTest, ALibrarysFailureIsToldByWhereItBegan) {
    // A library's message has the deepest cause on its first line. That line is kept without the
    // function's name in front and the full stop at the end.
    EXPECT_EQ(FirstCauseOf("libqcow_file_header_read_data: unsupported file signature.\n"
                           "libqcow_file_open: unable to open file: disk.qcow2.\n"),
              "unsupported file signature");
    // Words before a colon that are no function's name stay, and here only the full stop goes.
    EXPECT_EQ(FirstCauseOf("unable to read: the file is short."),
              "unable to read: the file is short");
    EXPECT_EQ(FirstCauseOf(""), "");
}

TEST(ContentTest, TheFirstAndLastBytesTellTheFormat) {
    // Gives the first bytes alone, with no last bytes, and a size that need not match them. The
    // size matters for the cue sheets below, where the same kind of text is judged by how large
    // the file is.
    const auto content = [](const std::string& head, std::uint64_t size = 1 << 20) {
        return ContentOf(reinterpret_cast<const std::uint8_t*>(head.data()), head.size(), nullptr,
                         0, size);
    };
    // The length is given because the signature holds zero bytes, at which a plain literal would
    // end. The logical form in the next check differs in its first letter only.
    EXPECT_EQ(content(std::string("EVF\x09\x0d\x0a\xff\x00\x01\x01\x00", 11)), Content::Ewf);
    EXPECT_EQ(content(std::string("LVF\x09\x0d\x0a\xff\x00\x01\x01\x00", 11)), Content::EwfLogical);
    EXPECT_EQ(content(std::string("AFF10\r\n\0", 8)), Content::Aff);
    EXPECT_EQ(content("KDMV\x01"), Content::Vmdk);
    EXPECT_EQ(content("# Disk DescriptorFile\nversion=1\n"), Content::Vmdk);
    EXPECT_EQ(content("vhdxfile"), Content::Vhdx);
    EXPECT_EQ(content("QFI\xfb"), Content::Qcow);
    // A sheet is text with no signature, so it takes a FILE and a TRACK line and a small file: 40
    // bytes pass here, while a sheet said to be 1 MiB is taken as plain further down.
    EXPECT_EQ(content("FILE \"a.bin\" BINARY\n TRACK 01 MODE1/2352\n", 40), Content::CueSheet);
    // Text that opens like a cue sheet but names no track, and a sheet too large for one.
    EXPECT_EQ(content("TITLE the notes\nFILE list\n", 30), Content::Plain);
    EXPECT_EQ(content("FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n", 1 << 20), Content::Plain);
    EXPECT_EQ(content(std::string(8192, '\0')), Content::Plain);

    // A VHD footer is its cookie with a checksum that holds.
    std::uint8_t footer[512] = {};
    std::memcpy(footer, "conectix", 8);
    footer[20] = 1;
    std::uint32_t sum = 0;
    // The checksum is the complement of the sum of all footer bytes with its own field as zero, so
    // it is worked out before bytes 64 to 67 are set. Here the cookie adds up to 861 and byte 20
    // adds 1, so 862 (0x35E) gives 0xFFFFFCA1, stored highest byte first.
    for (std::uint8_t byte : footer) sum += byte;
    sum = ~sum;
    for (int i = 0; i < 4; ++i) footer[64 + i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
    std::uint8_t head[512] = {};
    EXPECT_EQ(ContentOf(head, sizeof head, footer, sizeof footer, 1 << 20), Content::Vhd);
    // One more byte changes the sum while the stored checksum stays, so the cookie alone no longer
    // makes it a VHD.
    footer[100] = 1;
    EXPECT_EQ(ContentOf(head, sizeof head, footer, sizeof footer, 1 << 20), Content::Plain);
}

TEST(VmdkDescriptorTest, NamesItsExtentsAndItsParent) {
    // The three extent lines differ on purpose: a file with an offset, a ZERO extent with no file
    // at all, and a file name with a blank in its quotes. A parentCID of ffffffff means that there
    // is no parent.
    const VmdkDescriptor flat = ParseVmdkDescriptor(
        "# Disk DescriptorFile\nversion=1\nCID=1234abcd\nparentCID=ffffffff\n"
        "createType=\"monolithicFlat\"\n\n# Extent description\nRW 4096 FLAT \"disk-flat.vmdk\" 0\n"
        "RW 4096 ZERO\nRDONLY 8 FLAT \"second piece.vmdk\" 2048\n");
    EXPECT_EQ(flat.createType, "monolithicFlat");
    ASSERT_EQ(flat.extents.size(), 3u);
    // The fields are joined into strings so that one comparison shows all that differs. The ZERO
    // extent's file is empty, which leaves "ZERO " with its blank.
    const std::vector<std::string> seen = {flat.extents[0].access + " " +
                                               std::to_string(flat.extents[0].sectors) + " " +
                                               flat.extents[0].type + " " + flat.extents[0].file +
                                               " " + std::to_string(flat.extents[0].offset),
                                           flat.extents[1].type + " " + flat.extents[1].file,
                                           flat.extents[2].access + " " + flat.extents[2].file +
                                               " " + std::to_string(flat.extents[2].offset)};
    EXPECT_EQ(seen, (std::vector<std::string>{"RW 4096 FLAT disk-flat.vmdk 0", "ZERO ",
                                              "RDONLY second piece.vmdk 2048"}));
    EXPECT_EQ(flat.parent, "");
    // Lines ending in CR LF and no comment line at the top. The parent's name has to come out
    // without its quotes and without the carriage return.
    const VmdkDescriptor delta = ParseVmdkDescriptor(
        "parentCID=5c3ef3d1\r\nparentFileNameHint=\"base.vmdk\"\r\nRW 8 SPARSE \"delta.vmdk\"\r\n");
    EXPECT_EQ(delta.parent, "base.vmdk");
}

// A source opened from path, as the search opens it.
SourceOpening Opened(const std::filesystem::path& path) {
    char16_t units[kPathUnits];
    // EXPECT and not ASSERT, as an ASSERT returns without a value and does not compile in a
    // function that returns one. The same goes for ReadAll.
    EXPECT_TRUE(StorePathUnits(path, units));
    return OpenSource(units);
}

// Reads the whole source in one call through its handle. If errors is given, ranges that were read
// as zeros are noted there; with the default null the handle has no log.
Bytes ReadAll(const OpenedSource& source, ReadErrorLog* errors = nullptr) {
    Bytes bytes(static_cast<std::size_t>(source.Size()));
    FileHandle handle = source.Handle();
    handle.readErrors = errors;
    EXPECT_EQ(ReadFileAt(handle, 0, bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

Bytes Counting(std::size_t count, std::uint8_t from) {
    Bytes bytes(count);
    // The sum wraps at 256. Two different starts give different bytes at the same index, so the
    // extents of one disk can be told apart.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(from + i * 3);
    return bytes;
}

TEST(FlatImageTest, AFlatVmdkIsItsExtentsWhereTheDescriptorSaysWithZerosBetween) {
    TempDir dir;
    // The first extent from sector 2 of its file, then a ZERO extent, then a second file.
    const Bytes first = Counting(5 * 512, 1);
    const Bytes second = Counting(512, 7);
    WriteBytes(dir / "disk-f001.vmdk", first);
    WriteBytes(dir / "disk f002.vmdk", second);
    WriteText(dir / "disk.vmdk",
              "# Disk DescriptorFile\nversion=1\nparentCID=ffffffff\n"
              "createType=\"twoGbMaxExtentFlat\"\n"
              "RW 3 FLAT \"disk-f001.vmdk\" 2\nRW 2 ZERO\nRW 1 FLAT \"disk f002.vmdk\" 0\n");
    {
        // The scope closes the source before one of its files is removed below.
        const SourceOpening opening = Opened(dir / "disk.vmdk");
        ASSERT_NE(opening.source, nullptr) << opening.reason;
        EXPECT_EQ(opening.source->Facts().format, SourceFormat::Vmdk);
        // The descriptor and the two extent files. The ZERO extent has no file and adds no piece.
        EXPECT_EQ(opening.source->Facts().pieces.size(), 3u);
        // The disk in order: 1536 bytes from the first file, 1024 zeros for the two ZERO sectors,
        // and 512 bytes from the second file, 3072 in all.
        Bytes expected(first.begin() + 1024, first.end());
        expected.resize(expected.size() + 1024, 0);
        expected.insert(expected.end(), second.begin(), second.end());
        EXPECT_EQ(ReadAll(*opening.source), expected);
    }
    // An extent file that is not there is named.
    std::filesystem::remove(dir / "disk f002.vmdk");
    EXPECT_EQ(Opened(dir / "disk.vmdk").reason,
              "extent 'disk f002.vmdk', named by the VMDK, cannot be opened: No such file or "
              "directory");
}

TEST(FlatImageTest, AFixedVhdIsItsDiskBeforeItsFooter) {
    TempDir dir;
    const Bytes disk = Counting(4096, 5);
    std::uint8_t footer[512] = {};
    std::memcpy(footer, "conectix", 8);
    // Byte 54 is the second lowest of the eight size bytes, so 0x10 there stands for 0x1000, which
    // is 4096.
    footer[54] = 0x10;  // the disk's size, 4096 (big-endian, at 48)
    footer[63] = 2;     // fixed
    std::uint32_t sum = 0;
    for (std::uint8_t byte : footer) sum += byte;
    sum = ~sum;
    for (int i = 0; i < 4; ++i) footer[64 + i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
    Bytes file = disk;
    file.insert(file.end(), footer, footer + 512);
    WriteBytes(dir / "disk.vhd", file);
    const SourceOpening opening = Opened(dir / "disk.vhd");
    ASSERT_NE(opening.source, nullptr) << opening.reason;
    EXPECT_EQ(opening.source->Facts().format, SourceFormat::Vhd);
    // Equal to disk alone, so the 512 bytes of the footer are no part of what is read.
    EXPECT_EQ(ReadAll(*opening.source), disk);
    // A file cut short of the disk its footer gives: the rest reads as zeros, and is told.
    footer[54] = 0x20;
    sum = 0;
    // The old checksum has to be cleared first, or its bytes would go into the new sum and the
    // footer would not be taken as one.
    std::memset(footer + 64, 0, 4);
    for (std::uint8_t byte : footer) sum += byte;
    sum = ~sum;
    for (int i = 0; i < 4; ++i) footer[64 + i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
    file = disk;
    file.insert(file.end(), footer, footer + 512);
    WriteBytes(dir / "short.vhd", file);
    const SourceOpening cut = Opened(dir / "short.vhd");
    ASSERT_NE(cut.source, nullptr) << cut.reason;
    ReadErrorLog errors;
    // Size() is the 8192 the footer gives. The second half would begin where the footer lies in
    // the file, so zeros there show that the footer is not passed off as disk data.
    const Bytes read = ReadAll(*cut.source, &errors);
    EXPECT_TRUE(std::equal(disk.begin(), disk.end(), read.begin()));
    EXPECT_EQ(read.size(), 8192u);
    EXPECT_EQ(read[4096], 0);  // not the footer's first byte
    EXPECT_EQ(errors.Ranges(), (std::vector<ByteRange>{{4096, 4096}}));
}

TEST(CueSheetTest, TracksLieWhereTheirIndexesSay) {
    CueSheet sheet;
    // An empty result means success. The text mixes what sheets in use vary in: a byte order mark,
    // CR LF, a name without quotes, a track number of one digit, a mode in lower case, and lines
    // that place no track.
    ASSERT_EQ(ParseCueSheet("\xEF\xBB\xBFREM COMMENT x\r\nCATALOG 0000000000000\r\n"
                            "FILE game.bin BINARY\r\n  TRACK 1 mode2/2352\r\n  FLAGS DCP\r\n"
                            "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    PREGAP 00:02:00\r\n"
                            "    INDEX 01 01:02:03\r\n    INDEX 02 01:03:00\r\n",
                            sheet),
              "");
    ASSERT_EQ(sheet.files.size(), 1u);
    EXPECT_EQ(sheet.files[0].name, "game.bin");
    ASSERT_EQ(sheet.files[0].tracks.size(), 2u);
    EXPECT_EQ(sheet.files[0].tracks[0].mode, TrackMode::Mode2Raw);
    // A sector is one frame, 75 to the second, so INDEX 01 at 01:02:03 is 62 * 75 + 3 = 4653.
    // Neither the PREGAP of two seconds nor the later INDEX 02 moves it.
    EXPECT_EQ(sheet.files[0].tracks[1].firstSector, (60u + 2u) * 75u + 3u);
    // Each text has one fault. Lines are counted from 1, seconds end at 59, and a track may not
    // begin before the one ahead of it, as the one at 5 seconds does after the one at 10.
    const struct {
        const char* text;
        const char* said;
    } wrong[] = {
        {"TRACK 01 AUDIO\n", "the cue sheet's line 1 has a TRACK before any FILE"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n",
         "the cue sheet's line 3 has an INDEX that is not 'INDEX nn mm:ss:ff'"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:10:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
         "track 2 begins before the track before it"},
        {"FILE a BINARY\n", "the cue sheet's file 'a' has no TRACK"},
        {"REM nothing\n", "the cue sheet names no FILE"},
    };
    for (const auto& sheetText : wrong) {
        SCOPED_TRACE(sheetText.text);
        EXPECT_EQ(ParseCueSheet(sheetText.text, sheet), sheetText.said);
    }
}

}  // namespace
}  // namespace vantrelo::testing

namespace vantrelo::testing {
namespace {

#ifdef _WIN32
// Debian has no Windows build of the container libraries: this build says what it reads.
TEST(WindowsBuildTest, AContainerThatNeedsALibrarySaysWhatThisBuildReads) {
    TempDir dir;
    const struct {
        const char* name;
        // A std::string and not a pointer, because the E01's first bytes hold zeros and its length
        // has to be given.
        std::string head;
        const char* needs;
    } containers[] = {
        {"case.E01", std::string("EVF\x09\x0d\x0a\xff\x00\x01\x01\x00\x00\x00", 13), "E01"},
        {"disk.qcow2", "QFI\xfb", "qcow2"},
        {"disk.vmdk", "KDMV", "a sparse VMDK"},
        {"disk.vhdx", "vhdxfile", "VHDX"},
    };
    for (const auto& container : containers) {
        SCOPED_TRACE(container.name);
        // The signature is followed by 4096 bytes of filler, so the opening has to be refused on
        // what the first bytes say and not because the file is too small.
        WriteText(dir / container.name, container.head + std::string(4096, 'x'));
        char16_t path[kPathUnits];
        ASSERT_TRUE(StorePathUnits(dir / container.name, path));
        const SourceOpening opening = OpenSource(path);
        EXPECT_EQ(opening.source, nullptr);
        EXPECT_EQ(opening.reason,
                  std::string("this build reads raw, split raw, CD, fixed VHD and flat VMDK "
                              "images; ") +
                      container.needs + " needs the Linux build");
    }
    // The same refusal through the program: the reason reaches the error output, the exit code is
    // 1 and no output directory is made.
    const ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--all",
                                  (dir / "case.E01").string(), (dir / "out").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("this build reads raw, split raw, CD, fixed VHD and flat VMDK images; "
                           "E01 needs the Linux build"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}
#endif

}  // namespace
}  // namespace vantrelo::testing
