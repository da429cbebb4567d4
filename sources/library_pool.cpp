#include "sources/library_pool.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace vantrelo {
namespace {

constexpr std::size_t kSectorBytes = 512;

}  // namespace

std::string FirstCauseOf(const char* backtrace) {
    std::string words = backtrace;
    words = words.substr(0, words.find('\n'));
    const std::size_t colon = words.find(": ");
    if (colon != std::string::npos && words.find(' ') > colon) words.erase(0, colon + 2);
    while (!words.empty() && (words.back() == '.' || words.back() == ' ')) words.pop_back();
    return words;
}

LibrarySource::LibrarySource(std::uint64_t size, std::unique_ptr<LibraryHandle> first,
                             std::size_t most, std::size_t blockBytes, Opener another,
                             std::size_t readAhead)
    : size_(size),
      most_(most),
      blockBytes_(blockBytes),
      readAhead_(readAhead),
      keptBlocks_(blockBytes == 0 ? 0 : std::max<std::size_t>(8, kKeptBytes / blockBytes)),
      another_(std::move(another)) {
    free_.push_back(std::move(first));
    opened_ = 1;
    // Threads that keep the next blocks decoded, for a library whose blocks are large and
    // slow to decode; without them (none could be started) each block is read when asked.
    for (std::size_t i = 0; readAhead > 0 && blockBytes > 0 && i < kReadAheadThreads; ++i) {
        try {
            readers_.emplace_back([this] { ReadAhead(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

LibrarySource::~LibrarySource() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    moreWanted_.notify_all();
    for (std::thread& reader : readers_) reader.join();
}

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
            // Opening reads the container's tables: not under the lock, but one at a time,
            // since libraries parse what the container says of itself with calls that are
            // not safe on two threads at once (libewf's dates, through localtime and tzset).
            std::unique_ptr<LibraryHandle> handle;
            {
                std::lock_guard<std::mutex> opening(opening_);
                handle = another_();
            }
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

std::shared_ptr<LibrarySource::Block> LibrarySource::Find(std::uint64_t index) {
    for (auto at = blocks_.begin(); at != blocks_.end(); ++at) {
        if ((*at)->index != index) continue;
        blocks_.splice(blocks_.begin(), blocks_, at);
        return blocks_.front();
    }
    return nullptr;
}

std::shared_ptr<LibrarySource::Block> LibrarySource::Claim(std::uint64_t index) {
    auto block = std::make_shared<Block>();
    block->index = index;
    blocks_.push_front(block);
    // The oldest blocks that are read go; one still being read stays until it is.
    for (auto at = blocks_.end(); blocks_.size() > keptBlocks_ && at != blocks_.begin();) {
        --at;
        if ((*at)->ready) at = blocks_.erase(at);
    }
    return block;
}

void LibrarySource::Fill(std::unique_lock<std::mutex>& lock, Block& block) {
    lock.unlock();
    const std::uint64_t offset = block.index * blockBytes_;
    const std::uint64_t left = size_ - offset;
    block.bytes.resize(left < blockBytes_ ? static_cast<std::size_t>(left) : blockBytes_);
    std::unique_ptr<LibraryHandle> handle = Take();
    ReadErrorLog damaged;
    ReadThrough(*handle, offset, block.bytes.data(), block.bytes.size(), damaged);
    handle->TakeDamage(damaged);
    Give(std::move(handle));
    lock.lock();
    for (const ByteRange& range : damaged.Ranges()) damage_.Add(range.offset, range.length);
    block.ready = true;
    filled_.notify_all();
}

bool LibrarySource::Has(std::uint64_t index) const {
    for (const std::shared_ptr<Block>& block : blocks_) {
        if (block->index == index) return true;
    }
    return false;
}

std::shared_ptr<const LibrarySource::Block> LibrarySource::BlockAt(std::uint64_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The blocks after it, for the read-ahead threads, unless kept or wanted already: only
    // where the reads go on from the block before (the search's windows), not for a walk's
    // look far ahead.
    bool more = false;
    const bool onward = index == 0 || Has(index - 1);
    for (std::uint64_t next = index + 1;
         onward && !readers_.empty() && next <= index + readAhead_ && next * blockBytes_ < size_;
         ++next) {
        if (Has(next) || std::find(wanted_.begin(), wanted_.end(), next) != wanted_.end()) continue;
        wanted_.push_back(next);
        more = true;
    }
    if (more) moreWanted_.notify_all();
    for (;;) {
        std::shared_ptr<Block> block = Find(index);
        if (block == nullptr) {
            block = Claim(index);
            Fill(lock, *block);
            return block;
        }
        filled_.wait(lock, [&block] { return block->ready; });
        // A read-ahead thread that could not read it (no memory) left it to be read here.
        if (!block->failed) return block;
    }
}

void LibrarySource::ReadAhead() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (wanted_.empty()) {
            moreWanted_.wait(lock);
            continue;
        }
        const std::uint64_t next = wanted_.front();
        wanted_.pop_front();
        if (Has(next)) continue;
        std::shared_ptr<Block> block = Claim(next);
        try {
            Fill(lock, *block);
        } catch (const std::bad_alloc&) {
            if (!lock.owns_lock()) lock.lock();
            blocks_.remove(block);
            block->failed = true;
            block->ready = true;
            filled_.notify_all();
        }
    }
}

std::size_t LibrarySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                                  ReadErrorLog* errors) {
    if (offset >= size_) return 0;
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    if (count == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (blockBytes_ == 0) {
        std::unique_ptr<LibraryHandle> handle = Take();
        ReadErrorLog damaged;
        ReadThrough(*handle, offset, out, count, damaged);
        handle->TakeDamage(damaged);
        Give(std::move(handle));
        std::lock_guard<std::mutex> lock(mutex_);
        for (const ByteRange& range : damaged.Ranges()) damage_.Add(range.offset, range.length);
    } else {
        for (std::uint64_t at = offset; at < offset + count;) {
            const std::shared_ptr<const Block> block = BlockAt(at / blockBytes_);
            const std::size_t within = static_cast<std::size_t>(at - block->index * blockBytes_);
            const std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(block->bytes.size() - within, offset + count - at));
            std::memcpy(out + (at - offset), block->bytes.data() + within, take);
            at += take;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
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
