// Real faults on real file systems: a destination that fills up or is read-only, sources
// that cannot be read, vanish or shrink while they are scanned.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/messages.h"
#include "faults/mounts.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

const std::string kBmp = Section("BMP", "Graphics", "42 4D", "2");
// A second kind that finds the hits of 3,000 bytes again.
const std::string kSecondKind = Section("ZZZ", "Other", "42 4D B8 0B 00 00", "2");

// A bitmap-like hit: 42 4D, its size, then filler of its own.
Bytes Hit(std::uint32_t size, std::uint8_t filler) {
    Bytes hit = Concat({{0x42, 0x4D}, LittleEndian32(size)});
    hit.resize(size, filler);
    return hit;
}

class FileSystemFaultTest : public SearchTest {
  protected:
    // Runs the search as Start does and keeps the stop flag as the search left it.
    int RunKeepingTheStopFlag() {
        EXPECT_TRUE(BytesToPathUnits(source.c_str(), g_sourcePath, kPathUnits));
        EXPECT_TRUE(BytesToPathUnits(destination.c_str(), g_destinationPath, kPathUnits));
        g_stopRequested = 0;
        g_filesFound = 0;
        return ScanSelectedFormats(host, g_sourcePath, g_destinationPath);
    }
    void TearDown() override { g_stopRequested = 0; }

    // Searches every row of original, laid afresh into an empty destination, and cuts the
    // source to length bytes at the host's pump number pump.
    int RunCuttingTheSourceAt(const Bytes& original, int pump, std::uintmax_t length) {
        std::filesystem::remove_all(destination);
        std::filesystem::create_directory(destination);
        WriteBytes(source, original);
        host.messages.clear();
        host.SelectAll();
        host.pumps = 0;
        host.onPump = [this, pump, length](int number) {
            if (number == pump) std::filesystem::resize_file(source, length);
        };
        return RunKeepingTheStopFlag();
    }

    // What the test directory holds besides the catalogue, the source and the destination.
    std::vector<std::string> Strays() const {
        std::vector<std::string> names = ListNames(dir.path());
        for (const char* ours : {"catalogue.ini", "source.bin", "out"}) std::erase(names, ours);
        return names;
    }
};

TEST_F(FileSystemFaultTest, AFullDestinationKeepsThePartWrittenAndStopsTheSearch) {
    Mount small = Mount::Tmpfs(destination, "size=256k");
    if (!small.SkipReason().empty()) GTEST_SKIP() << small.SkipReason();
    // The first hit fits; the second cannot (about 150 KiB are left); the third, in the
    // same window, and the second kind are never reached.
    const Bytes first = Hit(100000, 0x5A);
    const Bytes second = Hit(400000, 0x6B);
    const Bytes third = Hit(1000, 0x7C);
    WriteBytes(source, Lay(900000, {{10, first}, {150000, second}, {600000, third}}));
    LoadCatalogue(kBmp + kSecondKind);
    host.SelectAll();

    EXPECT_EQ(RunKeepingTheStopFlag(), 1);
    EXPECT_EQ(g_stopRequested, 1);
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{kNotEnoughFreeSpace});
    EXPECT_EQ(host.messages[0].title, kTitleError);
    EXPECT_EQ(host.statuses, std::vector<std::string>{"Searching *.BMP files..."});
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"File0001.bmp", "File0002.bmp"}));
    EXPECT_EQ(Output("File0001.bmp"), first);
    Bytes part = Output("File0002.bmp");
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), second.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), second.begin()));
}

TEST_F(FileSystemFaultTest, AnAlreadyFullDestinationStillGivesBackEmptyHits) {
    Mount small = Mount::Tmpfs(destination, "size=64k");
    if (!small.SkipReason().empty()) GTEST_SKIP() << small.SkipReason();
    WriteBytes(destination / "filler", Bytes(64 * 1024, 0x01));
    // A hit of size 0 creates and deletes its file, which a full tmpfs allows; the next
    // hit's first block cannot be written.
    WriteBytes(source, Lay(1000, {{10, {0x42, 0x4D, 0, 0, 0, 0}}, {100, Hit(500, 0x33)}}));
    LoadCatalogue(kBmp);
    host.SelectAll();

    EXPECT_EQ(RunKeepingTheStopFlag(), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNotEnoughFreeSpace});
    EXPECT_EQ(ListNames(destination), (std::vector<std::string>{"File0001.bmp", "filler"}));
    EXPECT_EQ(Output("File0001.bmp"), Bytes{});
}

struct ReadOnlyCase {
    const char* what;
    bool bind;
    std::uint32_t size;  // of the only hit; 0 yields no file but still needs the create
};

TEST_F(FileSystemFaultTest, AReadOnlyDestinationGivesAWriteErrorEvenForAnEmptyHit) {
    const ReadOnlyCase cases[] = {
        {"read-only tmpfs, empty hit", false, 0},
        {"read-only tmpfs", false, 5000},
        {"read-only bind mount, empty hit", true, 0},
        {"read-only bind mount", true, 5000},
    };
    LoadCatalogue(kBmp + kSecondKind);
    const std::filesystem::path writable = dir / "writable";
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(writable);
        Mount readOnly = c.bind ? Mount::ReadOnlyBind(writable, destination)
                                : Mount::Tmpfs(destination, "size=1m", true);
        if (!readOnly.SkipReason().empty()) GTEST_SKIP() << readOnly.SkipReason();
        Bytes hit = c.size == 0 ? Bytes{0x42, 0x4D, 0, 0, 0, 0} : Hit(c.size, 0x5A);
        WriteBytes(source, Lay(20000, {{10, hit}, {10000, Hit(100, 0x44)}}));
        host.messages.clear();
        host.statuses.clear();
        host.SelectAll();

        EXPECT_EQ(RunKeepingTheStopFlag(), 1);
        EXPECT_EQ(g_stopRequested, 1);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kWriteError});
        EXPECT_EQ(host.statuses, std::vector<std::string>{"Searching *.BMP files..."});
        EXPECT_EQ(Outputs(), std::vector<std::string>{});
        EXPECT_EQ(ListNames(writable), std::vector<std::string>{});
    }
}

// A source that the search cannot open, of every kind a user may point it at.
struct UnreadableCase {
    const char* what;
    std::function<void(const std::filesystem::path&, const std::filesystem::path&)> make;
};

TEST_F(FileSystemFaultTest, WhatCannotBeOpenedAsASourceIsReportedAtOnce) {
    const UnreadableCase cases[] = {
        {"a named pipe (no writer: the open must not wait)",
         [](const auto& at, const auto&) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }},
        {"a socket",
         [](const auto& at, const auto&) {
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(at.string().size(), sizeof address.sun_path);
             std::strcpy(address.sun_path, at.c_str());
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(fd);
         }},
        {"a link to nothing",
         [](const auto& at, const auto& d) { std::filesystem::create_symlink(d / "nothing", at); }},
        {"a loop of links",
         [](const auto& at, const auto& d) {
             std::filesystem::create_symlink(d / "loop", at);
             std::filesystem::create_symlink(at, d / "loop");
         }},
        {"a device that never ends",
         [](const auto& at, const auto&) { std::filesystem::create_symlink("/dev/zero", at); }},
    };
    LoadCatalogue(kBmp + kSecondKind);
    host.SelectAll();
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        source = place / "source.bin";
        c.make(source, place.path());
        host.messages.clear();
        EXPECT_EQ(RunKeepingTheStopFlag(), 1);
        EXPECT_EQ(g_stopRequested, 0);
        ASSERT_EQ(MessageTexts(), std::vector<std::string>{kCouldNotReadSource});
        EXPECT_EQ(host.messages[0].title, kTitleProgram);
    }
    // A path that runs through a file is no path.
    source = dir / "catalogue.ini" / "source.bin";
    host.messages.clear();
    EXPECT_EQ(RunKeepingTheStopFlag(), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kCouldNotReadSource});
}

// Root reads any file whatever its permission bits, so the search runs in a child that
// has given up root for the unprivileged user "nobody" (65534).
TEST_F(FileSystemFaultTest, AFileTheUserMayNotReadIsReportedAsUnreadable) {
    TempDir place;
    std::filesystem::permissions(place.path(), std::filesystem::perms(0755));
    source = place / "source.bin";
    WriteBytes(source, Lay(1000, {{10, Hit(100, 0x33)}}));
    std::filesystem::permissions(source, std::filesystem::perms::none);
    LoadCatalogue(kBmp);
    host.SelectAll();
    ASSERT_TRUE(BytesToPathUnits(source.c_str(), g_sourcePath, kPathUnits));
    ASSERT_TRUE(BytesToPathUnits(destination.c_str(), g_destinationPath, kPathUnits));

    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        int result = ScanSelectedFormats(host, g_sourcePath, g_destinationPath);
        std::string said = std::to_string(result);
        for (const ShownMessage& m : host.messages) said += "|" + m.text;
        ssize_t ignored = write(report[1], said.data(), said.size());
        (void)ignored;
        _exit(0);
    }
    close(report[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "could not give up root here";
    EXPECT_EQ(said, std::string("1|") + kCouldNotReadSource);
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

TEST_F(FileSystemFaultTest, ASourceRemovedDuringTheSearchEndsItAtTheNextKind) {
    const Bytes hit = Hit(100, 0x33);
    WriteBytes(source, Lay(200000, {{10, hit}, {100000, hit}}));
    LoadCatalogue(kBmp + Section("ZZZ", "Other", "33 33 33 33", "--"));
    host.SelectAll();
    // Removed before the first window is read: the scan of the first kind keeps reading
    // the file it has open; the second kind finds no source.
    host.onPump = [this](int pump) {
        if (pump == 1) std::filesystem::remove(source);
    };
    EXPECT_EQ(RunKeepingTheStopFlag(), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kCouldNotReadSource});
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"File0001.bmp", "File0002.bmp"}));
    EXPECT_EQ(Output("File0002.bmp"), hit);
}

struct ShrinkCase {
    const char* what;
    int pump;               // the pump at which the source is cut
    std::uintmax_t length;  // what is left of it
};

TEST_F(FileSystemFaultTest, ASourceCutShortDuringTheScanEndsTheSearchCleanly) {
    // Pumps come before each window and before each block of a copy: for the first kind,
    // 1 before window 0, 2 for the hit at 100, 3 to 5 for the big hit, 6, 7 and 8 before
    // windows 1 to 3, 9 for the hit at 200,000.
    const Bytes big = Hit(150000, 0x5A);
    const Bytes small = Hit(3000, 0x6B);
    const Bytes original =
        Lay(400000, {{100, small}, {5000, big}, {200000, small}, {330000, small}});
    const std::map<std::string, std::size_t> offsets = {
        {"File0001.bmp", 100},    {"File0002.bmp", 5000}, {"File0003.bmp", 200000},
        {"File0004.bmp", 330000}, {"File0001.zzz", 100},  {"File0002.zzz", 200000},
        {"File0003.zzz", 330000}};
    const ShrinkCase cases[] = {
        {"to nothing, before the first window", 1, 0},
        {"inside the big hit, during its copy", 4, 80000},
        {"to the end of the first window, before the second", 6, 65535},
        {"inside the third window, before it is read", 7, 140000},
        {"to a few bytes, during a later copy", 9, 7},
    };
    LoadCatalogue(kBmp + kSecondKind);
    for (const ShrinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunCuttingTheSourceAt(original, c.pump, c.length), 0);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(static_cast<std::size_t>(g_filesFound), Outputs().size());
        // Every file holds the source's bytes where it still had them when they were
        // copied, and 00 where it no longer had them.
        for (const std::string& name : Outputs()) {
            ASSERT_EQ(offsets.count(name), 1u) << name;
            const std::size_t at = offsets.at(name);
            const Bytes written = Output(name);
            EXPECT_EQ(written.size(), at == 5000 ? big.size() : small.size()) << name;
            for (std::size_t i = 0; i < written.size(); ++i) {
                if (written[i] != 0 && written[i] != original[at + i]) {
                    ADD_FAILURE() << name << " byte " << i;
                    break;
                }
            }
        }
        if (c.length == 0) {
            EXPECT_EQ(Outputs(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(Output("File0001.bmp"), small);
        }
    }
}

struct WalkCutCase {
    const char* what;
    bool structure;               // sized by the PCX walker, not by the estimate
    int pump;                     // the pump at which the source is cut (0: never)
    std::uintmax_t length;        // what is left of it
    std::size_t sourceBytesUpTo;  // the file holds the source's bytes up to here, then 00
};

TEST_F(FileSystemFaultTest, ASourceCutWhileAPcxWalkRunsOnOverThousandsOfLines) {
    // A PCX of 30,000 lines of 100 bytes in a source of 4,000,000: both ways of sizing it
    // walk 3,000,000 bytes of lines, across 48 blocks, to the size 128 + 3,000,000. The
    // lines hold no run, so every byte counts one, and so does every byte a walk finds
    // after a cut (00 for the walker, the block before's bytes again for the estimate):
    // a cut leaves the size as it was, and the file holds 00 where the source no longer
    // had the bytes when they were copied.
    // Pumps, estimate: 1 before the first window, 2 to 47 before each block of the copy.
    // Walker: 1 before the first window, 2 to 48 before each block of the walk after its
    // first (4, 8, 16 and 32 KiB, then 64 KiB each), then 49 to 94 for the copy.
    constexpr std::size_t kAt = 1000;
    constexpr std::size_t kSourceLength = 4000000;
    constexpr std::size_t kPcxSize = 128 + 30000 * 100;
    constexpr std::size_t kBlock = 65535;
    Bytes original(kSourceLength);
    for (std::size_t i = 0; i < original.size(); ++i) {
        original[i] = static_cast<std::uint8_t>(0x40 + i % 0x3F);  // no run, no signature
    }
    Bytes header(128, 0);
    header[0] = 0x0A, header[1] = 0x03, header[2] = 0x01, header[3] = 8;  // 8 bits a pixel
    header[8] = 99;                                                       // 100 pixels wide
    header[10] = 29999 & 0xFF, header[11] = 29999 >> 8;                   // 30,000 lines high
    header[14] = 30000 & 0xFF, header[15] = 30000 >> 8;  // the estimate's line target
    header[65] = 1;                                      // one plane
    header[66] = 100;                                    // bytes per line
    std::copy(header.begin(), header.end(), original.begin() + kAt);

    const WalkCutCase cases[] = {
        {"estimate, never cut", false, 0, 0, kAt + kPcxSize},
        {"estimate, before the first window, to before the hit", false, 1, 500, 0},
        {"estimate, before the first window, inside the walk", false, 1, 1000000, 1000000},
        {"estimate, during the copy, below what it has copied", false, 10, 200000,
         kAt + 8 * kBlock},
        {"estimate, during the copy, ahead of it", false, 10, 2000000, 2000000},
        {"walker, never cut", true, 0, 0, kAt + kPcxSize},
        {"walker, during the walk, ahead of it", true, 10, 1000000, 1000000},
        {"walker, during the walk, below where it is", true, 10, 200000, 200000},
        {"walker, during the copy, below what it has copied", true, 57, 200000, kAt + 8 * kBlock},
    };
    const std::string estimate = Section("PCX", "Graphics", "0A 03 01", "--");
    for (const WalkCutCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadCatalogue(c.structure ? estimate + "structure=pcx\n" : estimate);
        EXPECT_EQ(RunCuttingTheSourceAt(original, c.pump, c.length), 0);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(Strays(), std::vector<std::string>{});
        if (c.sourceBytesUpTo == 0) {
            EXPECT_EQ(Outputs(), std::vector<std::string>{});
            EXPECT_EQ(g_filesFound, 0);
            continue;
        }
        ASSERT_EQ(Outputs(), std::vector<std::string>{"File0001.pcx"});
        EXPECT_EQ(g_filesFound, 1);
        const Bytes written = Output("File0001.pcx");
        ASSERT_EQ(written.size(), kPcxSize);
        const std::size_t kept = c.sourceBytesUpTo - kAt;
        EXPECT_TRUE(std::equal(written.begin(), written.begin() + static_cast<long>(kept),
                               original.begin() + kAt));
        EXPECT_TRUE(std::all_of(written.begin() + static_cast<long>(kept), written.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

}  // namespace
}  // namespace vantrelo::testing
