// The disk's layout read by libtsk in a child process: a crash, a loop or a runaway
// allocation on a damaged structure ends the child, never the program, which reads on
// without the file systems and says why.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "filesystems/disk_layout.h"
#include "filesystems/layout_wire.h"
#include "filesystems/tsk_reading.h"

namespace vantrelo {
namespace {

// The messages from the child: a status text, a sign of life, the layout, or why none (no
// file system, or a failure).
enum Message : char { kStatus = 'S', kAlive = 'A', kLayout = 'L', kNone = 'N', kFailure = 'F' };

bool WriteAll(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

void Send(int fd, Message type, const std::string& payload) {
    std::string message(1, static_cast<char>(type));
    const std::uint64_t length = payload.size();
    for (int i = 0; i < 8; ++i) message += static_cast<char>(length >> (8 * i));
    message += payload;
    WriteAll(fd, message.data(), message.size());
}

// The child's host: what the reading shows goes to the parent, and so does a sign of life
// at each look the walks take (a few times a second at most).
class PipeHost : public Host {
  public:
    explicit PipeHost(int fd) : fd_(fd) {}
    void ShowMessage(const char*, const char*, MessageIcon, MessageOwner) override {}
    void SetStatusText(const char* text) override { Send(fd_, kStatus, text); }
    void SetProgress(int) override {}
    void PumpMessages() override {
        const auto now = std::chrono::steady_clock::now();
        if (now - told_ < std::chrono::milliseconds(200)) return;
        told_ = now;
        Send(fd_, kAlive, {});
    }
    int ListRowCount() override { return 0; }
    bool IsRowSelected(int) override { return false; }
    void InsertListRow(int, const char*, FormatCategory, const char*, const char*) override {}
    void EndDialog(int) override {}
    // The parent ends the child itself when asked to stop.
    StopFlag& StopRequested() override { return stop_; }

  private:
    int fd_;
    std::chrono::steady_clock::time_point told_{};
    StopFlag stop_{0};
};

// 2 GiB beside what the child already maps, and 1 GiB more for each TiB of the source (its
// files' runs and names), at most half the machine's memory: libtsk asks for what a damaged
// size field says (gigabytes for one inode of a 1 MiB image), and then fails.
void BoundMemory(std::uint64_t sourceSize) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    std::uint64_t budget = (std::uint64_t{2} << 30) + (sourceSize >> 10);
    if (pages > 0 && pageSize > 0) {
        const std::uint64_t half =
            static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
        budget = std::min(budget, std::max(half, std::uint64_t{1} << 30));
    }
    std::uint64_t mapped = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long size = 0;
        if (std::fscanf(statm, "%llu", &size) == 1 && pageSize > 0) {
            mapped = size * static_cast<std::uint64_t>(pageSize);
        }
        std::fclose(statm);
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped + budget);
    setrlimit(RLIMIT_AS, &limit);
}

[[noreturn]] void RunChild(FileHandle source, LayoutOptions options, int fd) {
    // A crash ends the child plainly, with none of the parent's handlers (a stop, a crash
    // report), and the parent tells why.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGTERM, SIGHUP}) {
        signal(fault, SIG_DFL);
    }
    BoundMemory(GetFileSize64(source));
    try {
        PipeHost host(fd);
        LayoutReading reading;
        ReadLayoutWithTsk(source, &host, options, reading);
        if (reading.layout != nullptr) {
            std::string bytes;
            EncodeLayout(*reading.layout, bytes);
            Send(fd, kLayout, bytes);
        } else {
            Send(fd, reading.noFileSystem ? kNone : kFailure, reading.why);
        }
    } catch (const std::bad_alloc&) {
        Send(fd, kFailure, "its file systems could not be read in the memory given to them");
    }
    close(fd);
    // Nothing of the parent's (its buffers, its handlers at exit) runs here.
    _exit(0);
}

std::string EndOf(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return std::string("libtsk ended on a damaged structure (") + strsignal(signal) + ")";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        return "libtsk ended with status " + std::to_string(WEXITSTATUS(status));
    }
    return "libtsk ended without an answer (out of memory?)";
}

}  // namespace

LayoutReading ReadDiskLayout(FileHandle source, Host* host, LayoutOptions options) {
    LayoutReading reading;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ReadLayoutWithTsk(source, host, options, reading);
        return reading;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        RunChild(source, options, fds[1]);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        ReadLayoutWithTsk(source, host, options, reading);
        return reading;
    }

    std::string received;
    bool answered = false;
    const auto silenceLimit = std::chrono::seconds(options.silenceLimitSeconds);
    auto lastHeard = std::chrono::steady_clock::now();
    for (bool ended = false; !ended;) {
        pollfd wait{fds[0], POLLIN, 0};
        if (poll(&wait, 1, 100) > 0) {
            char block[65536];
            const ssize_t got = read(fds[0], block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ended = true;
            } else {
                received.append(block, static_cast<std::size_t>(got));
                lastHeard = std::chrono::steady_clock::now();
            }
        }
        // Each whole message: its type, its length in 8 bytes, its payload.
        while (received.size() >= 9) {
            std::uint64_t length = 0;
            for (std::size_t i = 0; i < 8; ++i) {
                length |= std::uint64_t{static_cast<unsigned char>(received[1 + i])} << (8 * i);
            }
            if (received.size() - 9 < length) break;
            const char type = received[0];
            const std::string payload = received.substr(9, static_cast<std::size_t>(length));
            received.erase(0, 9 + static_cast<std::size_t>(length));
            if (type == kStatus && host != nullptr) host->SetStatusText(payload.c_str());
            if (type == kLayout) {
                answered = true;
                reading.layout = std::make_unique<DiskLayout>();
                if (!DecodeLayout(payload, *reading.layout)) {
                    reading.layout.reset();
                    reading.why = "its file systems were read, but not handed over whole";
                }
            }
            if (type == kNone || type == kFailure) {
                answered = true;
                reading.why = payload;
                reading.noFileSystem = type == kNone;
            }
        }
        const bool stop = host != nullptr && (host->PumpMessages(), host->StopRequested() != 0);
        const bool silent = !ended && std::chrono::steady_clock::now() - lastHeard > silenceLimit;
        if (stop || silent) {
            kill(child, SIGKILL);
            answered = true;
            reading.layout.reset();
            reading.noFileSystem = false;
            reading.why = stop ? "the reading of its file systems was stopped"
                               : "libtsk went on for " +
                                     std::to_string(options.silenceLimitSeconds) +
                                     " seconds without progress on a damaged structure";
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!answered) reading.why = "its file systems could not be read: " + EndOf(status);
    return reading;
}

bool CanReadFileSystems() {
    return true;
}

}  // namespace vantrelo
