// Where the bytes a compressed stream decodes to are kept while they are searched: in memory
// while they are few, then in a temporary file of no name (in the destination, or in the
// system's temporary directory for a dry run), which the system removes once it is closed,
// also when the program is stopped or killed. The search reads them as any source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/byte_source.h"
#include "core/file_services.h"

namespace vantrelo {

class DecodedStore : public ByteSource {
  public:
    // memoryBytes: how much stays in memory before the rest goes to a file in directory
    // (null: the system's temporary directory).
    DecodedStore(const char16_t* directory, std::size_t memoryBytes);
    ~DecodedStore() override;
    DecodedStore(const DecodedStore&) = delete;
    DecodedStore& operator=(const DecodedStore&) = delete;

    // Adds count bytes at the end. False when they could not be kept: the temporary file
    // could not be made or written, or it would take more than half the free space it found
    // on its file system (what is found inside must still fit); the store keeps what it had.
    bool Append(const std::uint8_t* data, std::size_t count);
    // Why Append failed: the operating system's error number (ENOSPC for no room).
    int Failure() const { return failure_; }
    bool InFile() const { return file_.IsOpen(); }

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                       ReadErrorLog* errors) override;

    // A handle that reads the store: the temporary file itself once there is one.
    FileHandle Handle();

  private:
    bool Spill();

    const char16_t* directory_;
    std::size_t memoryBytes_;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::uint64_t size_ = 0;
    FileHandle file_;
    std::uint64_t fileRoom_ = 0;  // the most the file may hold
    int failure_ = 0;
};

}  // namespace vantrelo
