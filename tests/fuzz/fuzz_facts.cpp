// What a file says of itself, read from any bytes: as the whole file, and cut short, under
// each name a file without a signature of its own is read by. Whatever is read is text
// (UTF-8, at most its bound), a length under a year, a date only with where it came from,
// and no read past the file or the source (the sanitizers watch that).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "core/scan_window.h"
#include "facts/file_facts.h"
#include "fuzz/fuzz_support.h"
#include "support/utf8_check.h"

namespace vantrelo::fuzz {
namespace {
using testing::IsUtf8;

int SourceFile() {
    static const int fd = memfd_create("vantrelo-fuzz-facts", MFD_CLOEXEC);
    FUZZ_REQUIRE(fd >= 0);
    return fd;
}

void Check(const FileFacts& facts) {
    FUZZ_REQUIRE(IsUtf8(facts.ownName));
    FUZZ_REQUIRE(facts.ownName.size() <= 1024);
    FUZZ_REQUIRE(facts.durationSeconds < 366.0 * 86400);
    FUZZ_REQUIRE((facts.width == 0) == (facts.height == 0));
    FUZZ_REQUIRE(facts.date.Known() == (facts.dateFrom != nullptr));
    if (facts.date.Known()) FUZZ_REQUIRE(DateText(facts.date).size() >= 19);
}

}  // namespace
}  // namespace vantrelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrelo;
    using namespace vantrelo::fuzz;
    // The file at 9 bytes into the source, 7 bytes after it.
    const int fd = SourceFile();
    FUZZ_REQUIRE(ftruncate(fd, 0) == 0);
    const std::uint8_t before[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::uint8_t after[7] = {0xFF, 0xD8, 0xFF, 'O', 'g', 'g', 'S'};
    FUZZ_REQUIRE(pwrite(fd, before, sizeof before, 0) == static_cast<ssize_t>(sizeof before));
    if (size > 0) FUZZ_REQUIRE(pwrite(fd, data, size, 9) == static_cast<ssize_t>(size));
    FUZZ_REQUIRE(pwrite(fd, after, sizeof after, static_cast<off_t>(9 + size)) ==
                 static_cast<ssize_t>(sizeof after));
    static auto buffers = std::make_unique<ProbeBuffers>();
    HitContext hit;
    hit.source = FileHandle{fd};
    hit.sourceSize = 9 + size + sizeof after;
    hit.hitOffset = 9;
    hit.buffers = buffers.get();
    for (const char* extension : {"", "jpg", "bmp", "mp3", "tga", "pcx"}) {
        for (std::uint64_t length : {std::uint64_t{size}, std::uint64_t{size - size / 3}}) {
            WalkReader reader(hit);
            Check(ReadFileFacts(reader, length, extension));
        }
    }
    return 0;
}
