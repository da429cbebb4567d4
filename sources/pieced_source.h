// Bytes that lie in stretches of files one after another: the pieces of a split raw image,
// the extents of a flat VMDK (some of them zeros, stored nowhere), a fixed VHD's disk before
// its footer. Each file is opened when a read first needs it, and at most a few dozen are
// kept open at once, so that an image in thousands of pieces does not run out of handles.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/file_services.h"

namespace vantrelo {

class PiecedSource : public ByteSource {
  public:
    struct Piece {
        std::u16string path;  // empty: zeros
        std::uint64_t size = 0;
        std::uint64_t fileOffset = 0;  // where its bytes begin in the file
        // Zeros for bytes the container says it has but does not hold (a file cut short):
        // read as zeros and told as unreadable.
        bool missing = false;
    };
    explicit PiecedSource(std::vector<Piece> pieces);
    ~PiecedSource() override;

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                       ReadErrorLog* errors) override;

  private:
    struct OpenPiece;
    std::shared_ptr<OpenPiece> Acquire(std::size_t index);

    std::vector<Piece> pieces_;
    std::vector<std::uint64_t> starts_;
    std::uint64_t size_ = 0;
    std::mutex mutex_;
    // The pieces open now, the most recently used first.
    std::list<std::shared_ptr<OpenPiece>> open_;
};

}  // namespace vantrelo
