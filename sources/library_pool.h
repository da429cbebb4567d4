// A container read through a library that decodes it (EWF, qcow2, VMDK, ...). A library
// handle reads for one thread at a time, so each thread that reads at once gets a handle of
// its own, opened the first time it is needed, and the decoding runs side by side on the
// threads that read ahead of the search. The library is asked for whole blocks (its chunks
// or clusters) that the threads share: a block that two windows overlap, or that a file's
// copy reads again soon after, is decoded once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_source.h"

namespace vantrelo {

// What a library of the libyal family said of its failure: its backtrace has a line per
// function the failure passed through, the first where it began ("libqcow_file_header_
// read_data: unsupported file signature."); that line's words, without the function's name
// and the full stop.
std::string FirstCauseOf(const char* backtrace);

class LibraryHandle {
  public:
    virtual ~LibraryHandle() = default;
    // Reads all count bytes at offset (inside the logical size); false when the library
    // could not.
    virtual bool Read(std::uint64_t offset, void* buffer, std::size_t count) = 0;
    // Adds the logical ranges the library found damaged and delivered as zeros since it was
    // last asked (a chunk whose checksum fails).
    virtual void TakeDamage(ReadErrorLog& into) { (void)into; }
};

class LibrarySource : public ByteSource {
  public:
    using Opener = std::function<std::unique_ptr<LibraryHandle>()>;
    // first: the handle the source was opened with; another opens one more like it, up to
    // most in all, or gives null when it cannot (the reads then wait for a free handle).
    // blockBytes: the size of the blocks the library is asked for (its chunk or cluster);
    // 0: each read as it comes. readAhead: how many blocks past each one asked for threads
    // of the source's own read meanwhile (0: none).
    LibrarySource(std::uint64_t size, std::unique_ptr<LibraryHandle> first, std::size_t most,
                  std::size_t blockBytes, Opener another, std::size_t readAhead = 0);
    ~LibrarySource() override;

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                       ReadErrorLog* errors) override;

    // Ranges known to be unreadable before any read (a disk's sectors that its image was
    // made without): every read of them is told so.
    void AddKnownDamage(const ReadErrorLog& known);

    // Most handles open at once: the threads that read ahead, the search's own and one.
    static constexpr std::size_t kMostHandles = 8;
    // The blocks kept, in bytes: well past the windows the threads read ahead (1.5 MiB).
    static constexpr std::size_t kKeptBytes = 8 << 20;

  private:
    struct Block {
        std::uint64_t index = 0;
        std::vector<std::uint8_t> bytes;
        bool ready = false;   // read; until then the thread reading it holds it
        bool failed = false;  // ready, but not read: to be read again
    };
    // The block at index, read by this thread or by another that is reading it now.
    std::shared_ptr<const Block> BlockAt(std::uint64_t index);
    // Under the lock: whether a block is kept (or being read) at index; the block kept at
    // index, made the most recent, or null; a new block
    // at index for this thread to read, the oldest read ones let go to make room.
    bool Has(std::uint64_t index) const;
    std::shared_ptr<Block> Find(std::uint64_t index);
    std::shared_ptr<Block> Claim(std::uint64_t index);
    // Reads block (claimed by this thread) with the lock let go meanwhile.
    void Fill(std::unique_lock<std::mutex>& lock, Block& block);
    // A read-ahead thread's work, until the source goes.
    void ReadAhead();
    static constexpr std::size_t kReadAheadThreads = 3;
    std::unique_ptr<LibraryHandle> Take();
    void Give(std::unique_ptr<LibraryHandle> handle);
    // Reads count bytes at offset through handle; a failed read is read again sector by
    // sector, and the sectors that still fail are zeros, added to damaged.
    void ReadThrough(LibraryHandle& handle, std::uint64_t offset, std::uint8_t* out,
                     std::size_t count, ReadErrorLog& damaged);

    const std::uint64_t size_;
    const std::size_t most_;
    const std::size_t blockBytes_;
    const std::size_t readAhead_;
    const std::size_t keptBlocks_;
    // The blocks after those asked for, for the read-ahead threads, the first first.
    std::deque<std::uint64_t> wanted_;
    std::condition_variable moreWanted_;
    bool stopping_ = false;
    std::vector<std::thread> readers_;
    Opener another_;
    std::mutex mutex_;
    std::mutex opening_;
    std::condition_variable returned_;
    std::condition_variable filled_;
    // The blocks kept, the most recently used first.
    std::list<std::shared_ptr<Block>> blocks_;
    std::vector<std::unique_ptr<LibraryHandle>> free_;
    std::size_t opened_ = 0;
    bool cannotOpenMore_ = false;
    // Every range found damaged so far, by any handle: a handle reports a chunk once, and
    // a later read of it (the copy of a file, through another handle or from a cache) is
    // told of it from here.
    ReadErrorLog damage_;
};

}  // namespace vantrelo
