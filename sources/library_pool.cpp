#include "sources/library_pool.h"

#include <algorithm>
#include <cstring>

namespace vantrelo {
namespace {

constexpr std::size_t kSectorBytes = 512;

}  // namespace

LibrarySource::LibrarySource(std::uint64_t size, std::unique_ptr<LibraryHandle> first,
                             std::size_t most, Opener another)
    : size_(size), most_(most), another_(std::move(another)) {
    free_.push_back(std::move(first));
    opened_ = 1;
}

LibrarySource::~LibrarySource() = default;

void LibrarySource::AddKnownDamage(const ReadErrorLog& known) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const ByteRange& range : known.Ranges()) damage_.Add(range.offset, range.length);
}

std::unique_ptr<LibraryHandle> LibrarySource::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!free_.empty()) {
            std::unique_ptr<LibraryHandle> handle = std::move(free_.back());
            free_.pop_back();
            return handle;
        }
        if (opened_ < most_ && !cannotOpenMore_) {
            ++opened_;
            lock.unlock();
            // Opening reads the container's tables: not under the lock.
            std::unique_ptr<LibraryHandle> handle = another_();
            if (handle != nullptr) return handle;
            lock.lock();
            --opened_;
            cannotOpenMore_ = true;
            continue;
        }
        returned_.wait(lock);
    }
}

void LibrarySource::Give(std::unique_ptr<LibraryHandle> handle) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(handle));
    }
    returned_.notify_one();
}

void LibrarySource::ReadThrough(LibraryHandle& handle, std::uint64_t offset, std::uint8_t* out,
                                std::size_t count, ReadErrorLog& damaged) {
    if (handle.Read(offset, out, count)) return;
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        std::size_t piece = static_cast<std::size_t>(kSectorBytes - at % kSectorBytes);
        if (piece > count - done) piece = count - done;
        if (!handle.Read(at, out + done, piece)) {
            std::memset(out + done, 0, piece);
            damaged.Add(at, piece);
        }
        done += piece;
    }
}

std::size_t LibrarySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                                  ReadErrorLog* errors) {
    if (offset >= size_) return 0;
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    if (count == 0) return 0;
    std::unique_ptr<LibraryHandle> handle = Take();
    ReadErrorLog damaged;
    ReadThrough(*handle, offset, static_cast<std::uint8_t*>(buffer), count, damaged);
    handle->TakeDamage(damaged);
    Give(std::move(handle));
    std::lock_guard<std::mutex> lock(mutex_);
    for (const ByteRange& range : damaged.Ranges()) damage_.Add(range.offset, range.length);
    if (errors != nullptr) {
        const std::vector<ByteRange>& known = damage_.Ranges();
        auto from = std::lower_bound(
            known.begin(), known.end(), offset,
            [](const ByteRange& range, std::uint64_t at) { return range.End() <= at; });
        for (auto range = from; range != known.end() && range->offset < offset + count; ++range) {
            const std::uint64_t begin = range->offset > offset ? range->offset : offset;
            const std::uint64_t end = range->End() < offset + count ? range->End() : offset + count;
            errors->Add(begin, end - begin);
        }
    }
    return count;
}

}  // namespace vantrelo
