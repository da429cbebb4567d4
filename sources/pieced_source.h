// Bytes that lie in several files one after another: the pieces of a split raw image.
// Each piece is opened when a read first needs it, and at most a few dozen are kept open
// at once, so that an image in thousands of pieces does not run out of file handles.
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
        std::u16string path;
        std::uint64_t size = 0;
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
