// A disk's layout read from any bytes: partition tables and file systems as libtsk and our
// own table reading take them, their free space, and where any byte lies. Reading must end,
// and what it gives must lie in the source: free ranges in order and apart, file systems
// inside the source, every placement naming one of them or none.
//
// The input is a sparse disk, so that small inputs stand for disks of real geometry: a
// 32-bit count of 512-byte sectors (at most 2^18, 128 MiB), then any number of sectors as a
// 32-bit index (taken modulo the count) and their 512 bytes; every other sector is zeros.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filesystems/disk_layout.h"
#include "fuzz/fuzz_support.h"

namespace vantrelo::fuzz {
namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kMostSectors = 1u << 18;

std::uint32_t Le32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

class SparseDisk : public ByteSource {
  public:
    SparseDisk(const std::uint8_t* data, std::size_t size) {
        if (size < 4) return;
        sectors_ = Le32(data) % (kMostSectors + 1);
        for (std::size_t at = 4; sectors_ > 0 && at + 4 + kSector <= size; at += 4 + kSector) {
            std::vector<std::uint8_t>& sector = written_[Le32(data + at) % sectors_];
            sector.assign(data + at + 4, data + at + 4 + kSector);
        }
    }
    std::uint64_t Size() const override { return std::uint64_t{sectors_} * kSector; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                       ReadErrorLog* /*errors*/) override {
        if (offset >= Size()) return 0;
        if (count > Size() - offset) count = static_cast<std::size_t>(Size() - offset);
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::size_t done = 0; done < count;) {
            const std::uint64_t at = offset + done;
            const auto sector = static_cast<std::uint32_t>(at / kSector);
            const std::size_t into = static_cast<std::size_t>(at % kSector);
            const std::size_t part = std::min<std::size_t>(kSector - into, count - done);
            const auto found = written_.find(sector);
            if (found == written_.end()) {
                std::memset(out + done, 0, part);
            } else {
                std::memcpy(out + done, found->second.data() + into, part);
            }
            done += part;
        }
        return count;
    }
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& Written() const { return written_; }

  private:
    std::uint32_t sectors_ = 0;
    std::map<std::uint32_t, std::vector<std::uint8_t>> written_;
};

// Asks the reading to stop once an input has had its time: a damaged disk may keep libtsk
// busy with signs of progress for long, and the fuzzer's own limit is 20 s.
class DeadlineHost : public FuzzHost {
  public:
    StopFlag& StopRequested() override {
        if (std::chrono::steady_clock::now() > deadline_) stop_ = 1;
        return stop_;
    }

  private:
    std::chrono::steady_clock::time_point deadline_ =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    StopFlag stop_{0};
};

}  // namespace
}  // namespace vantrelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrelo;
    fuzz::SparseDisk disk(data, size);
    fuzz::DeadlineHost host;
    LayoutOptions options;
    options.owners = true;
    options.silenceLimitSeconds = 5;
    LayoutReading reading = ReadDiskLayout(HandleOfSource(disk), &host, options);
    if (reading.layout == nullptr) {
        FUZZ_REQUIRE(!reading.why.empty());
        return 0;
    }
    DiskLayout* layout = reading.layout.get();
    const std::uint64_t end = disk.Size();
    for (const FileSystemInfo& info : layout->FileSystems()) {
        FUZZ_REQUIRE(info.offset < end && info.length <= end - info.offset);
        FUZZ_REQUIRE(info.blockSize > 0);
    }
    std::uint64_t last = 0;
    for (const ByteRange& range : layout->FreeSpace()) {
        FUZZ_REQUIRE(range.length > 0 && range.offset >= last && range.End() <= end);
        last = range.End() + 1;
    }
    const auto systems = static_cast<int>(layout->FileSystems().size());
    // Every written sector, and the first byte of each file system.
    std::vector<std::uint64_t> offsets;
    for (const auto& [sector, bytes] : disk.Written())
        offsets.push_back(std::uint64_t{sector} * 512);
    for (const FileSystemInfo& info : layout->FileSystems()) offsets.push_back(info.offset);
    for (std::uint64_t offset : offsets) {
        const Placement placement = layout->PlacementOf(offset);
        FUZZ_REQUIRE(placement.fileSystem >= -1 && placement.fileSystem < systems);
        FUZZ_REQUIRE((placement.fileSystem == -1) ==
                     (placement.allocation == Allocation::OutsideFileSystems));
        FUZZ_REQUIRE(placement.owner.empty() || placement.allocation == Allocation::Allocated);
    }
    layout->TakeWarnings();
    return 0;
}
