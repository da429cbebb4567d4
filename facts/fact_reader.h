// The bytes of one file, for the readers of its facts: reads past the file's end fail, as
// they fail past the end of the source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "probes/walk_bytes.h"
#include "probes/walk_reader.h"

namespace vantrelo {

// Bounds-checked access to a file's bytes. The typed getters fetch raw bytes through Read, which
// checks the range against the size given at construction before it calls the reader, and then
// decode them in the byte order their name gives. A getter that fails leaves its output value as
// it was. The WalkReader is held by reference, so it must outlive this object.
class FactReader {
  public:
    FactReader(WalkReader& reader, std::uint64_t size) : reader_(reader), size_(size) {}

    std::uint64_t Size() const { return size_; }
    bool Read(std::uint64_t at, void* out, std::size_t count) {
        // Written as a subtraction because at + count could wrap: with size 10, at 8 and count 4,
        // the test is 4 <= 2 and fails.
        return at <= size_ && count <= size_ - at && reader_.Read(at, out, count);
    }
    bool U8(std::uint64_t at, std::uint32_t& value) {
        std::uint8_t b = 0;
        if (!Read(at, &b, 1)) return false;
        value = b;
        return true;
    }
    bool U16Le(std::uint64_t at, std::uint32_t& value) { return Load(at, 2, value, LoadLe16); }
    bool U32Le(std::uint64_t at, std::uint32_t& value) { return Load(at, 4, value, LoadLe32); }
    bool U16Be(std::uint64_t at, std::uint32_t& value) { return Load(at, 2, value, LoadBe16); }
    bool U32Be(std::uint64_t at, std::uint32_t& value) { return Load(at, 4, value, LoadBe32); }
    bool U64Le(std::uint64_t at, std::uint64_t& value) {
        std::uint8_t b[8];
        if (!Read(at, b, 8)) return false;
        value = LoadLe64(b);
        return true;
    }
    bool U64Be(std::uint64_t at, std::uint64_t& value) {
        std::uint8_t b[8];
        if (!Read(at, b, 8)) return false;
        // The upper half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined.
        value = (static_cast<std::uint64_t>(LoadBe32(b)) << 32) | LoadBe32(b + 4);
        return true;
    }

  private:
    bool Load(std::uint64_t at, std::size_t count, std::uint32_t& value,
              std::uint32_t (*load)(const std::uint8_t*)) {
        // Room for the widest load here, so count must stay at 4 or below and match what load
        // reads.
        std::uint8_t b[4];
        if (!Read(at, b, count)) return false;
        value = load(b);
        return true;
    }

    WalkReader& reader_;
    std::uint64_t size_;
};

}  // namespace vantrelo
