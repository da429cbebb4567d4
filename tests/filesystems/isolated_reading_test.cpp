// The file systems are read in a process of their own: whatever ends that process (a crash,
// a loop without progress), the program goes on and says why. Sources that misbehave only
// in that process stand for libtsk meeting a damaged structure. (Its bound on memory is met
// by the fuzz target's seed of an ext2 inode that asks for gigabytes.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "filesystems/disk_layout.h"
#include "support/recording_host.h"

namespace vantrelo::testing {
namespace {

enum class Fault { Crash, Silence };

// Bytes of nothing, which misbehave when read from another process than the test's.
class MisbehavingSource : public ByteSource {
  public:
    explicit MisbehavingSource(Fault fault) : fault_(fault) {}
    std::uint64_t Size() const override { return 1 << 20; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                       ReadErrorLog* /*errors*/) override {
        if (getpid() != parent_) {
            switch (fault_) {
                case Fault::Crash:
                    std::raise(SIGSEGV);
                    break;
                case Fault::Silence:
                    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        }
        if (offset >= Size()) return 0;
        const std::size_t delivered = std::min<std::size_t>(count, Size() - offset);
        std::memset(buffer, 0, delivered);
        return delivered;
    }

  private:
    Fault fault_;
    pid_t parent_ = getpid();
};

TEST(IsolatedReadingTest, WhateverEndsTheReadingTheProgramGoesOnAndSaysWhy) {
    struct Case {
        Fault fault;
        const char* said;
    };
    const Case cases[] = {
        {Fault::Crash, "libtsk ended on a damaged structure"},
        {Fault::Silence, "without progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        MisbehavingSource source(c.fault);
        LayoutOptions options;
        options.silenceLimitSeconds = 1;
        const LayoutReading reading = ReadDiskLayout(HandleOfSource(source), nullptr, options);
        EXPECT_EQ(reading.layout, nullptr);
        EXPECT_FALSE(reading.noFileSystem);
        EXPECT_NE(reading.why.find(c.said), std::string::npos) << reading.why;
    }
}

// Cancel while the file systems are read ends the reading at once.
TEST(IsolatedReadingTest, AStopEndsTheReading) {
    MisbehavingSource source(Fault::Silence);
    RecordingHost host;
    host.onPump = [&](int pumps) {
        if (pumps == 3) g_stopRequested = 1;
    };
    g_stopRequested = 0;
    LayoutOptions options;
    options.silenceLimitSeconds = 60;
    const auto started = std::chrono::steady_clock::now();
    const LayoutReading reading = ReadDiskLayout(HandleOfSource(source), &host, options);
    g_stopRequested = 0;
    EXPECT_EQ(reading.layout, nullptr);
    EXPECT_NE(reading.why.find("stopped"), std::string::npos) << reading.why;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

}  // namespace
}  // namespace vantrelo::testing
