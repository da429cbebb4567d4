// A source whose bytes are not a file's own: a disk image's logical bytes inside its
// container (EWF, VMDK, qcow2, ...), a CD's user data, decoded data. The engine and the
// size rules read it through a FileHandle like any file, so nothing above here knows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/read_errors.h"

namespace vantrelo {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The logical size in bytes.
    virtual std::uint64_t Size() const = 0;
    // Reads up to count bytes at offset, as ReadFileAt does for a file: bytes past the end
    // are not delivered and leave buffer as it was; bytes that cannot be read (a damaged
    // chunk) are delivered as zeros and their ranges added to errors when it is set.
    // Called from several threads at once (the windows read ahead), so it must be safe so.
    virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                               ReadErrorLog* errors) = 0;
};

}  // namespace vantrelo
