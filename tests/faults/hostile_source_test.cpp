// Sources built to break the size rules: hits at the last byte of a window or of the
// source, windows just below 2^31, 2^32 and 2^63, fields of all ones, negative IFD offsets,
// Ogg pages with 255 lacing values at the buffer's end, PCX runs at block ends. Every rule
// must leave the window alone and give a size no larger than what is left of the source
// and no larger than its kind's limit.
#include <gtest/gtest.h>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "engine/size_resolution.h"
#include "probes/probes.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

// Each name is passed as the hit's extension and again to ApplySizeCap, so a kind left out here
// has neither its rule nor its limit tried by this test.
const char* const kExtensions[] = {"jpg", "pcx", "png", "dds", "gif", "tga", "tif", "ogg",
                                   "au",  "aif", "wma", "voc", "mid", "wmv", "smk", "bin",
                                   "bmp", "wav", "avi", "bik", "mp3", "xm",  "jpeg"};

// The placements' names hold for a window of 65,535 bytes: 65536 * 65535 + 65535 is 2^32 - 1.
// Another window size would move the hits off those edges.
constexpr std::uint64_t kW = kWindowSize;
constexpr std::uint64_t kLargest = 0x7FFFFFFFFFFFFFFFULL;  // the largest file size there is

// A sparse source in memory: holes read as 00, pieces laid where asked.
class SparseSource {
  public:
    // A failed memfd_create leaves fd_ at -1, which Make reports as false and the destructor
    // passes over.
    SparseSource() : fd_(memfd_create("vantrelo-hostile-source", MFD_CLOEXEC)) {}
    ~SparseSource() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    SparseSource(const SparseSource&) = delete;
    SparseSource& operator=(const SparseSource&) = delete;

    // Cutting the file to nothing first drops the pieces of the call before, so one object can
    // serve every case and its holes read as 00 again.
    bool Make(std::uint64_t size, const std::vector<std::pair<std::uint64_t, Bytes>>& pieces) {
        if (fd_ < 0 || ftruncate(fd_, 0) != 0) return false;
        for (const auto& [at, bytes] : pieces) {
            // Testing at >= size first keeps size - at from wrapping. With 300 bytes laid at 99 in
            // a source of 100, one byte is written.
            std::size_t fit =
                at >= size
                    ? 0
                    : static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), size - at));
            if (fit > 0 && pwrite(fd_, bytes.data(), fit, static_cast<off_t>(at)) !=
                               static_cast<ssize_t>(fit)) {
                return false;
            }
        }
        return ftruncate(fd_, static_cast<off_t>(size)) == 0;
    }
    // The handle carries this object's own descriptor, so it is of use only while the object
    // lives.
    FileHandle Handle() const { return FileHandle{fd_}; }

  private:
    int fd_;
};

// hitIndex counts from windowStart and must be below both the window size and sourceSize -
// windowStart, or the hit would lie outside the window handed to the rule.
struct Placement {
    const char* what;
    std::uint64_t windowStart;
    std::uint64_t sourceSize;
    std::uint32_t hitIndex;
};

struct Content {
    const char* what;
    Bytes atHit;  // laid from the hit on, cut at the source's end
};

// The page is 282 bytes long but its lacing values add up to 65,025 more, which are not laid.
Bytes OggPageWith255Laces() {
    Bytes page = {0x4F, 0x67, 0x67, 0x53, 0x00, 0x02};
    page.resize(26, 0x00);
    page.push_back(0xFF);  // 255 lacing values of 255 each
    page.resize(27 + 255, 0xFF);
    return page;
}

Bytes PcxWithRunsAtBlockEnds() {
    Bytes pcx(128, 0x00);
    pcx[0] = 0x0A, pcx[1] = 0x05, pcx[2] = 0x01;
    pcx[14] = 0x02;                  // two lines wanted
    pcx[66] = 0xFF, pcx[67] = 0xFF;  // of 65,535 bytes
    pcx.resize(128 + 70000, 0xFF);   // runs of 63 throughout, each lead byte followed by its value
    return pcx;
}

TEST(HostileSourceTest, EveryRuleStaysInsideTheSourceAndLeavesTheWindowAlone) {
    // For the last byte below 2^63, kLargest % kW is 32,767, so the window is that long and the
    // hit has index 32,766, at offset kLargest - 1.
    const Placement placements[] = {
        {"the hit at the source's last byte", 0, 100, 99},
        {"the hit at a full window's last byte", 0, 200000, 65534},
        {"four bytes before a full window's end", 0, 200000, 65531},
        {"the hit at the last byte of a window of ten", 2 * kW, 2 * kW + 10, 9},
        {"three bytes below 2^31", 32768 * kW, 32769 * kW + 300, 32765},
        {"the window that ends at 2^32 - 1", 65536 * kW, 65537 * kW + 70000, 65531},
        {"the last byte below 2^63", (kLargest / kW) * kW, kLargest,
         static_cast<std::uint32_t>(kLargest % kW - 1)},
        {"a full window just below 2^63", (kLargest / kW - 1) * kW, kLargest - 100, 65534},
    };
    Bytes ones(300, 0xFF);
    Bytes negativeIfd = Concat({{0x49, 0x49, 0x2A, 0x00}, LittleEndian32(0x80000000u)});
    // FFFFFFF6 is -10 when read as signed. From index 9 of the window that starts at 131,070 it
    // leads to 131,069, one byte before the window.
    Bytes ifdJustBefore = Concat({{0x49, 0x49, 0x2A, 0x00}, LittleEndian32(0xFFFFFFF6u)});
    // The length after the first FF C0 claims 65,535 bytes, and the closing FF has no marker code
    // laid after it.
    Bytes jpgMarkers = {0xFF, 0xD8, 0xFF, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0xFF};
    Bytes asf = {0x53, 0x65, 0x68};
    const Content contents[] = {
        {"all ones", ones},
        {"an Ogg page of 255 lacing values of 255", OggPageWith255Laces()},
        {"PCX runs across block ends", PcxWithRunsAtBlockEnds()},
        {"a TIF directory at -2^31", negativeIfd},
        {"a TIF directory ten bytes before the hit", ifdJustBefore},
        {"JPEG markers up to the last byte", jpgMarkers},
        {"an ASF size pattern at the hit", asf},
    };
    SparseSource source;
    // The comparison covers the padding too, so a write just past the window's end is also caught.
    alignas(64) static std::uint8_t window[kWindowSize + kWindowPadding];
    alignas(64) static std::uint8_t before[kWindowSize + kWindowPadding];
    static ProbeBuffers buffers;

    for (const Placement& place : placements) {
        for (const Content& content : contents) {
            SCOPED_TRACE(std::string(place.what) + ", " + content.what);
            const std::uint64_t hitOffset = place.windowStart + place.hitIndex;
            ASSERT_LT(hitOffset, place.sourceSize);
            ASSERT_TRUE(source.Make(place.sourceSize, {{hitOffset, content.atHit}}));
            const std::uint64_t rest = place.sourceSize - place.windowStart;
            const auto windowLength = static_cast<std::uint32_t>(std::min(rest, kW));
            std::memset(window, 0, sizeof window);
            // The window must show the same bytes as the source. With the hit at 65,531, four
            // bytes fit and the rest can be read only through the source handle.
            for (std::size_t k = 0; k < content.atHit.size() && place.hitIndex + k < windowLength;
                 ++k) {
                window[place.hitIndex + k] = content.atHit[k];
            }
            std::memcpy(before, window, sizeof window);

            for (const char* extension : kExtensions) {
                for (bool builtIn : {true, false}) {
                    // Added to a 32-bit index, the two large offsets wrap to just before the hit:
                    // 99 becomes 95 or 98.
                    for (std::uint32_t sizeOffset : {0u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
                        // This leaves four calls for an extension: one with the built-in rule and
                        // three without.
                        if (builtIn && sizeOffset != 0) continue;
                        HitContext hit;
                        hit.source = source.Handle();
                        hit.sourceSize = place.sourceSize;
                        hit.hitOffset = hitOffset;
                        hit.windowStart = place.windowStart;
                        hit.window = window;
                        hit.windowLength = windowLength;
                        hit.hitIndex = place.hitIndex;
                        hit.extension = extension;
                        hit.useBuiltInRule = builtIn;
                        hit.sizeOffset = sizeOffset;
                        hit.buffers = &buffers;
                        std::int64_t size = ResolveHitSize(hit);
                        // The hit lies inside the source, so the difference is at least 1 and the
                        // cast keeps its value. At 99 of 100 it is exactly 1.
                        EXPECT_LE(size, static_cast<std::int64_t>(place.sourceSize - hitOffset))
                            << extension;
                        // A size that the cap returns unchanged was already within its kind's
                        // limit.
                        EXPECT_EQ(ApplySizeCap(extension, size), size) << extension;
                        // The window is filled once for all extensions, so a changed one would
                        // spoil the calls that follow. The test therefore stops here instead of
                        // going on.
                        ASSERT_EQ(std::memcmp(window, before, sizeof window), 0)
                            << extension << " changed the window";
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace vantrelo::testing
