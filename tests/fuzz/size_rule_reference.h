// The size rules written again the plain way, over a source of holes (00) with count bytes
// laid at first: no blocks, no buffers, no scratch values. The size rules target compares
// each rule with its twin here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "core/scan_window.h"

namespace vantrelo::fuzz {

// Models the source as offsets below sourceSize that read 00, except for count_ bytes starting at
// first_. BuiltIn and FixedOffset pick a rule by extension, and most rules read through FieldAt,
// which decides what a field cut by the source's end yields. No call changes a member, so the
// rules may be asked in any order.
class ReferenceRules {
  public:
    // Keeps a reference to hit and the pointer bytes without copying either, so both must outlive
    // this object.
    ReferenceRules(const HitContext& hit, std::uint64_t first, const std::uint8_t* bytes,
                   std::size_t count)
        : hit_(hit), first_(first), bytes_(bytes), count_(count) {}

    // The size the built-in rule of extension gives, before the caps and the clamp; none
    // when extension has no rule of its own.
    std::optional<std::int64_t> BuiltIn(const char* extension) const {
        auto is = [&](const char* name) { return std::strcmp(extension, name) == 0; };
        if (is("jpg")) return Jpg();
        if (is("pcx")) return Pcx();
        if (is("png")) {
            std::uint32_t width = BigEndian(16), height = BigEndian(20);
            // The product wraps at 32 bits and is then read as signed: 65536 by 32768 with factor
            // 1 is 2^31 and comes back as -2147483648.
            return Signed(height * width * (Byte(25) == 2 ? 1u : 3u));
        }
        if (is("dds")) return Signed(Little(16, 4) * Little(12, 4) * 6 + 128);
        if (is("gif")) return Signed(Little(8, 2) * Little(6, 2));
        if (is("tga")) return Signed(Little(14, 2) * Little(12, 2) * 5);
        if (is("tif")) return Tif();
        if (is("ogg")) return Ogg();
        if (is("au")) return std::int64_t{Byte(10) * 256 + Byte(11) + 32};
        if (is("aif")) return Signed(BigEndian(44) + 74);
        if (is("wma") || is("wmv")) return Asf();
        if (is("voc")) {
            // The division by 8 below comes before the multiplication, so a Byte(34) under 8 gives
            // factor 0 and a size of just 32.
            std::uint32_t length = Byte(27) + Byte(28) * 256 + Byte(29) * 65536;
            return Signed(length * (Byte(34) / 8) * Byte(35) + 32);
        }
        if (is("mid")) return std::int64_t{524288};
        if (is("smk")) {
            // The cast must come before the division: a product of 0x80000000 gives -214748364
            // here, where an unsigned division would give +214748364.
            auto product = static_cast<std::int32_t>(Little(12, 4) * Little(8, 4) * Little(4, 4));
            return std::int64_t{product / 10};
        }
        return std::nullopt;
    }

    std::int64_t FixedOffset(const char* extension) const {
        std::uint32_t field = FieldAt(hit_.hitOffset + hit_.sizeOffset, 4, 0);
        // Returns before the additions below, so a wav whose field is zero or lies past the source
        // gives 0 and not 8.
        if (field == 0) return 0;
        // Widened to 64 bits first, so 0xFFFFFFFF + 8 gives 4294967303 instead of wrapping to 7.
        std::int64_t size = field;
        if (std::strcmp(extension, "wav") == 0) return size + 8;
        if (std::strcmp(extension, "avi") == 0) return size + 3000;
        if (std::strcmp(extension, "bik") == 0) return size + 8;
        return size;
    }

    // The most a kind's size may be; -1 for no limit.
    static std::int64_t Limit(const char* extension) {
        auto in = [&](std::initializer_list<const char*> names) {
            for (const char* name : names) {
                if (std::strcmp(extension, name) == 0) return true;
            }
            return false;
        };
        if (in({"bmp", "jpg", "pcx", "png", "dds", "gif", "tga", "tif"})) return 50000000;
        if (in({"wav"})) return 100000000;
        if (in({"mp3", "ogg", "wma"})) return 30000000;
        if (in({"mid"})) return 1000000;
        if (in({"xm"})) return 2000000;
        return -1;
    }

  private:
    static std::int64_t Signed(std::uint32_t wrapped) { return static_cast<std::int32_t>(wrapped); }
    bool Exists(std::uint64_t offset) const { return offset < hit_.sourceSize; }
    // Gives 0 both for a hole and for an offset past the source, so a caller that must tell them
    // apart asks Exists first. Testing first_ before subtracting keeps the difference from
    // wrapping.
    std::uint8_t At(std::uint64_t offset) const {
        return offset >= first_ && offset - first_ < count_ ? bytes_[offset - first_] : 0;
    }
    std::uint32_t Byte(std::uint64_t distance) const {
        return FieldAt(hit_.hitOffset + distance, 1, 0);
    }
    std::uint32_t Little(std::uint64_t distance, int count) const {
        return FieldAt(hit_.hitOffset + distance, count, 0);
    }
    // Reads byte by byte, so bytes past the source's end become zeros in the low places.
    std::uint32_t BigEndian(std::uint64_t distance) const {
        return Byte(distance) << 24 | Byte(distance + 1) << 16 | Byte(distance + 2) << 8 |
               Byte(distance + 3);
    }
    // A little-endian field of count bytes at an absolute offset, read over old: the bytes
    // that exist replace old's, from the lowest upwards; a read stops at the first byte
    // that does not exist. An offset past 2^63 - 1 (one that wrapped below the start)
    // delivers nothing.
    std::uint32_t FieldAt(std::uint64_t offset, int count, std::uint32_t old) const {
        // This bound also keeps offset + k below from wrapping round to the source's start.
        if (offset > 0x7FFFFFFFFFFFFFFFULL) return old;
        for (int k = 0; k < count && Exists(offset + static_cast<std::uint64_t>(k)); ++k) {
            // With old 0x11223344 and only the bytes AA BB left in the source, the result is
            // 0x1122BBAA. The shift needs count to be at most 4.
            old = (old & ~(0xFFu << (8 * k))) |
                  static_cast<std::uint32_t>(At(offset + static_cast<std::uint64_t>(k))) << (8 * k);
        }
        return old;
    }

    // Each FF C0 pair in the window from the hit on overwrites size, so the last one decides;
    // without one the size is 0.
    std::int64_t Jpg() const {
        std::int64_t size = 0;
        std::uint32_t b[4] = {};
        for (std::uint32_t j = hit_.hitIndex; j + 1 < hit_.windowLength; ++j) {
            if (hit_.window[j] != 0xFF || hit_.window[j + 1] != 0xC0) continue;
            std::uint64_t marker = hit_.hitOffset + (j - hit_.hitIndex);
            for (int k = 0; k < 4; ++k) {
                // b outlives the loop's turn, so a byte past the source's end keeps the value from
                // the marker before.
                b[k] = FieldAt(marker + 5 + static_cast<std::uint64_t>(k), 1, b[k]);
            }
            // Bytes 01 E0 02 80 give 480 * 640 / 2 = 153600. The product is read as signed before
            // it is halved.
            size = Signed((b[0] * 256 + b[1]) * (b[2] * 256 + b[3])) / 2;
        }
        return size;
    }

    std::int64_t Pcx() const {
        std::uint32_t bytesPerLine = Little(66, 2), lineTarget = Little(14, 2);
        std::uint32_t fill = 0, lines = 0;
        std::uint64_t walked = 0;
        for (std::uint64_t p = hit_.hitOffset + 128; Exists(p);) {
            std::uint8_t lead = At(p);
            // A lead byte from C0 up is a run of lead - C0 pixels bytes stored in two bytes; a
            // lower one stands for itself. For a line of 100, leads FF and E5 add 63 + 37, so four
            // stored bytes fill it.
            if (lead >= 0xC0) {
                fill += lead - 0xC0u;
                walked += 2;
                p += 2;
            } else {
                fill += 1;
                walked += 1;
                p += 1;
            }
            // Only an exact match ends a line: a run that steps over bytesPerLine leaves fill
            // above it, and the walk goes on without counting that line.
            if (fill == bytesPerLine) fill = 0, ++lines;
            if (lines == lineTarget) break;
        }
        return static_cast<std::int64_t>(128 + walked) + (Byte(1) == 5 ? 769 : 0);
    }

    std::int64_t Tif() const {
        auto distance = static_cast<std::int32_t>(Little(4, 4));
        // The distance is signed, and widening it through int64 keeps its sign: FFFFFFF0 is -16,
        // so a hit at 4096 has its directory at 4080.
        std::uint64_t directory =
            hit_.hitOffset + static_cast<std::uint64_t>(std::int64_t{distance});
        std::uint32_t first = FieldAt(directory + 10, 4, 0);
        std::uint32_t second = FieldAt(directory + 22, 4, 0);
        // Entries are 12 bytes apart, so 10, 22 and 34 are the value fields of the first three. A
        // zero in the first moves both reads one entry on.
        if (first == 0) {
            first = FieldAt(directory + 22, 4, 0);
            second = FieldAt(directory + 34, 4, 0);
        }
        return Signed(second * first * 4);
    }

    std::int64_t Ogg() const {
        // Static, so calls share it and must not overlap; the clearing below keeps one call's
        // bytes out of the next.
        static std::uint8_t pages[kOggPageBufferSize];
        std::memset(pages, 0, sizeof pages);
        std::uint64_t size = 0;
        std::uint64_t position = hit_.hitOffset;
        std::uint64_t blockLength = hit_.windowLength;
        while (position < hit_.sourceSize) {
            // Shortens the last block so that position lands on sourceSize and the loop ends. This
            // needs a windowLength above 0, or position would never move.
            if (position + blockLength > hit_.sourceSize) blockLength = hit_.sourceSize - position;
            // When this stops at the source's end, the rest of pages keeps what the previous block
            // left there.
            for (std::uint64_t k = 0; k < sizeof pages && Exists(position + k); ++k) {
                if (position + k < first_) {
                    pages[k] = 0;
                } else if (position + k - first_ < count_) {
                    pages[k] = bytes_[position + k - first_];
                } else {
                    std::memset(pages + k, 0, sizeof pages - k);  // holes to the end
                    break;
                }
            }
            // Header reads reach up to 281 bytes past i (27 + 254), so pages must be that much
            // longer than a block.
            for (std::uint64_t i = 0; i < blockLength;) {
                if (pages[i] != 0x4F || pages[i + 1] != 0x67 || pages[i + 2] != 0x67 ||
                    pages[i + 3] != 0x53) {
                    ++i;
                    continue;
                }
                std::uint32_t segments = pages[i + 26];
                std::uint64_t length = 27 + segments;
                // Two segments of 255 and 10 make a page of 27 + 2 + 265 = 294 bytes.
                for (std::uint32_t k = 0; k < segments; ++k) length += pages[i + 27 + k];
                size += length;
                if (pages[i + 5] == 4 || pages[i + 5] == 5) return static_cast<std::int64_t>(size);
                // A page may reach past the block; the overshoot is not carried over, and the next
                // block is searched from its own first byte.
                i += length;
            }
            position += blockLength;
        }
        return static_cast<std::int64_t>(size);
    }

    std::int64_t Asf() const {
        // Starts from 0 to 65,532 past the hit; only the bytes laid at first can hold the
        // pattern, the holes around them being 00.
        std::uint32_t fileSize = 0;
        // Clips the search to the laid bytes; if they do not overlap the range after the hit, the
        // loop does not run and the size is 0.
        const std::uint64_t from = std::max(hit_.hitOffset, first_);
        const std::uint64_t to = std::min(hit_.hitOffset + (kWindowSize - 2), first_ + count_);
        for (std::uint64_t at = from; at < to; ++at) {
            if (At(at) == 0x53 && At(at + 1) == 0x65 && At(at + 2) == 0x68) {
                // A later match replaces an earlier one, but where the source ends inside its
                // field the missing high bytes keep the earlier value.
                fileSize = FieldAt(at + 26, 4, fileSize);
            }
        }
        // Widened without Signed, so 0x80000000 stays 2147483648 and the result is not negative.
        return fileSize;
    }

    const HitContext& hit_;
    std::uint64_t first_;
    const std::uint8_t* bytes_;
    std::size_t count_;
};

}  // namespace vantrelo::fuzz
