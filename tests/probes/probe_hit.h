// A hit as the scan hands it to size resolution: a temporary source file, the window that
// holds the hit (with the source's bytes past it), and the scan's probe buffers, left dirty
// as an earlier hit may leave them.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "core/file_services.h"
#include "core/path_text.h"
#include "core/scan_window.h"
#include "engine/size_resolution.h"
#include "engine/window_reading.h"
#include "probes/structure_walkers.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {

inline Bytes LittleEndian16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

inline Bytes BigEndian16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

inline Bytes BigEndian32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A source of length bytes of filler with pieces laid at their offsets; what passes the
// end is cut off.
using Pieces = std::vector<std::pair<std::size_t, Bytes>>;
inline Bytes Source(std::size_t length, const Pieces& pieces, std::uint8_t filler = 0x11) {
    Bytes bytes(length, filler);
    for (const auto& [offset, piece] : pieces) {
        for (std::size_t k = 0; k < piece.size() && offset + k < length; ++k) {
            bytes[offset + k] = piece[k];
        }
    }
    return bytes;
}

// A hit and the size its rule must give, before the caps and the clamp.
struct RuleCase {
    const char* what;
    Bytes source;
    std::uint64_t hitOffset;
    std::int64_t size;
};

class ProbeTest : public ::testing::Test {
  protected:
    void ExpectSizes(const char* extension, const std::vector<RuleCase>& cases) {
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(std::string(extension) + ": " + c.what);
            EXPECT_EQ(RuleSize(c.source, c.hitOffset, extension), c.size);
        }
    }

    void TearDown() override { CloseFile(file_); }

    // The size the built-in rule of extension gives a hit at hitOffset of source, before the
    // caps and the clamp.
    std::int64_t RuleSize(const Bytes& source, std::uint64_t hitOffset, const char* extension) {
        const HitContext& hit = HitAt(source, hitOffset, extension);
        const Bytes windowBefore(window_->data, window_->data + sizeof window_->data);
        ProbeScratch scratch;
        std::fill(std::begin(scratch.value), std::end(scratch.value), 0xA5A5A5A5u);
        std::int64_t size = BuiltInRuleSize(hit, scratch);
        EXPECT_TRUE(std::equal(windowBefore.begin(), windowBefore.end(), window_->data))
            << "the rule changed the scan's window";
        return size;
    }

    // The size after the caps and the clamp, as the writer gets it.
    std::int64_t ResolvedSize(const Bytes& source, std::uint64_t hitOffset, const char* extension) {
        return ResolveHitSize(HitAt(source, hitOffset, extension));
    }

    // What walker gives a hit at hitOffset of source. The walk takes its first look at the
    // bytes the scan holds, as in a search; walking from the source alone must give the same.
    WalkResult Walk(const Bytes& source, std::uint64_t hitOffset, StructureWalker walker) {
        HitContext hit = HitAt(source, hitOffset, "");
        WalkReader reader(hit);
        const WalkResult held = walker(reader);
        hit.window = nullptr;
        hit.windowHeld = 0;
        WalkReader fromSource(hit);
        const WalkResult read = walker(fromSource);
        EXPECT_EQ(held.status, read.status) << "at " << hitOffset;
        EXPECT_EQ(held.size, read.size) << "at " << hitOffset;
        return held;
    }

    const HitContext& HitAt(const Bytes& source, std::uint64_t hitOffset, const char* extension) {
        CloseFile(file_);
        auto path = dir_ / "source.bin";
        WriteBytes(path, source);
        char16_t units[kPathUnits];
        EXPECT_TRUE(StorePathUnits(path, units));
        file_ = OpenExistingForReading(units);
        EXPECT_TRUE(file_.IsOpen());

        // The window the scan holds the hit in: 65,535 bytes, the last one shorter.
        const std::uint64_t size = source.size();
        window_->start = hitOffset - hitOffset % kWindowSize;
        window_->length =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindowSize, size - window_->start));
        window_->held =
            ReadScanWindow(file_, size, window_->start, window_->length, window_->data);
        LeaveLeftovers();

        hit_ = HitContext{};
        hit_.source = file_;
        hit_.sourceSize = size;
        hit_.hitOffset = hitOffset;
        hit_.windowStart = window_->start;
        hit_.window = window_->data;
        hit_.windowLength = window_->length;
        hit_.windowHeld = window_->held;
        hit_.hitIndex = static_cast<std::uint32_t>(hitOffset - window_->start);
        hit_.extension = extension;
        hit_.useBuiltInRule = true;
        hit_.buffers = buffers_.get();
        return hit_;
    }

  private:
    // Capture patterns, end-of-stream types, ASF and run bytes: a rule that used its buffer
    // without clearing it would find them.
    void LeaveLeftovers() {
        const std::uint8_t pattern[] = {0x4F, 0x67, 0x67, 0x53, 0x04, 0x04, 0x53, 0x65, 0x68, 0xC5};
        auto fill = [&](std::uint8_t* bytes, std::size_t count) {
            for (std::size_t k = 0; k < count; ++k) bytes[k] = pattern[k % sizeof pattern];
        };
        fill(buffers_->walk, sizeof buffers_->walk);
        fill(buffers_->oggPages, sizeof buffers_->oggPages);
        fill(buffers_->asf, sizeof buffers_->asf);
    }

    TempDir dir_;
    FileHandle file_;
    std::unique_ptr<ScanWindow> window_ = std::make_unique<ScanWindow>();
    std::unique_ptr<ProbeBuffers> buffers_ = std::make_unique<ProbeBuffers>();
    HitContext hit_;
};

}  // namespace vantrelo::testing
