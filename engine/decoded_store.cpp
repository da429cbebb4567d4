/*
 * Append fills fixed-size chunks until a block would pass the memory limit; Spill then moves
 * everything into a file, which takes all later blocks. ReadAt and Handle pick their side by
 * whether that file is open. The size counts the bytes held on either side and grows only once
 * bytes are stored, so a failed Append leaves the earlier ones readable.
 */
#include "engine/decoded_store.h"

#include <cerrno>
#include <cstring>

namespace vantrelo {
namespace {

// Memory is kept in pieces, so that a growing store never copies what it holds.
constexpr std::size_t kChunk = 256 * 1024;

}  // namespace

// The directory's text is not copied and is first used in Spill, so it must stay valid until then.
DecodedStore::DecodedStore(const char16_t* directory, std::size_t memoryBytes)
    : directory_(directory), memoryBytes_(memoryBytes) {}

DecodedStore::~DecodedStore() {
    CloseFile(file_);
}

bool DecodedStore::Spill() {
    file_ = CreateTemporaryFile(directory_);
    if (!file_.IsOpen()) {
        failure_ = LastFileError();
        return false;
    }
    std::uint64_t freeBytes = 0;
    const bool known = directory_ != nullptr && QueryFreeSpace(directory_, &freeBytes);
    // The limit is set once, here; with a null directory or unknown free space there is none, and
    // only a failing write stops the file.
    fileRoom_ = known ? freeBytes / 2 : UINT64_MAX;
    std::uint64_t at = 0;
    for (const auto& chunk : chunks_) {
        const std::uint64_t rest = size_ - at;
        const std::size_t count = rest < kChunk ? static_cast<std::size_t>(rest) : kChunk;
        if (at + count > fileRoom_ || !WriteFileAt(file_, at, chunk.get(), count)) {
            // The error is taken before CloseFile, which could replace it.
            failure_ = at + count > fileRoom_ ? ENOSPC : LastFileError();
            CloseFile(file_);
            return false;
        }
        at += count;
    }
    // Chunks go only after the last is written, so a failure above loses nothing.
    chunks_.clear();
    return true;
}

bool DecodedStore::Append(const std::uint8_t* data, std::size_t count) {
    if (count == 0) return true;
    if (!file_.IsOpen() && size_ + count > memoryBytes_ && !Spill()) return false;
    if (file_.IsOpen()) {
        // Spill checked only the bytes already held, so the new block is checked here.
        if (size_ + count > fileRoom_) {
            failure_ = ENOSPC;
            return false;
        }
        if (!WriteFileAt(file_, size_, data, count)) {
            failure_ = LastFileError();
            return false;
        }
        size_ += count;
        return true;
    }
    while (count > 0) {
        const std::size_t inChunk = static_cast<std::size_t>(size_ % kChunk);
        // A remainder of 0 means no chunk yet or a full last one. With 262,000 bytes held, 1,000
        // more put 144 in the first chunk and 856 in a new one.
        if (inChunk == 0) chunks_.push_back(std::make_unique<std::uint8_t[]>(kChunk));
        const std::size_t take = count < kChunk - inChunk ? count : kChunk - inChunk;
        std::memcpy(chunks_.back().get() + inChunk, data, take);
        data += take;
        count -= take;
        size_ += take;
    }
    return true;
}

std::size_t DecodedStore::ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                                 ReadErrorLog* /*errors*/) {
    // Returning here also keeps the subtraction below from wrapping.
    if (offset >= size_) return 0;
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    if (file_.IsOpen()) return ReadFileAt(file_, offset, buffer, count);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        const std::size_t inChunk = static_cast<std::size_t>(at % kChunk);
        const std::size_t take = count - done < kChunk - inChunk ? count - done : kChunk - inChunk;
        std::memcpy(out + done, chunks_[static_cast<std::size_t>(at / kChunk)].get() + inChunk,
                    take);
        done += take;
    }
    return done;
}

FileHandle DecodedStore::Handle() {
    return file_.IsOpen() ? file_ : HandleOfSource(*this);
}

}  // namespace vantrelo
