// Protracker module (mod) of 31 samples, walked from the file's first byte: the title, 31
// sample headers (their lengths in words, fine tune and volume in range), the song length
// and the 128-entry order list, the four-byte tag at 1080 that gives the channels (M.K.,
// M!K!, M&K!, FLT4, 4CHN, 6CHN, 8CHN, OCTA, CD81, xCHN, xxCH), then as many patterns as
// the highest one the order list names (64 rows of four bytes a channel), then the sample
// data.
//
// The tag lies 1080 bytes into the file: its rows say signatureat=1080, so that the walk
// starts at the file's first byte.
#include <cstring>

#include "probes/first_look.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kSampleHeaders = 20;
constexpr std::uint32_t kSamples = 31;
constexpr std::uint64_t kSongLength = 950;
constexpr std::uint64_t kOrders = 952;
constexpr std::uint32_t kOrderEntries = 128;
constexpr std::uint64_t kTag = 1080;
constexpr std::uint64_t kPatternData = 1084;
constexpr std::uint64_t kRowsTimesCellBytes = 64 * 4;

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// The channels the tag gives, or 0 for no tag of a 31-sample module.
std::uint32_t TagChannels(const std::uint8_t* t) {
    if (std::memcmp(t, "M.K.", 4) == 0 || std::memcmp(t, "M!K!", 4) == 0 ||
        std::memcmp(t, "M&K!", 4) == 0 || std::memcmp(t, "FLT4", 4) == 0 ||
        std::memcmp(t, "4CHN", 4) == 0) {
        return 4;
    }
    if (std::memcmp(t, "OCTA", 4) == 0 || std::memcmp(t, "CD81", 4) == 0) return 8;
    if (IsDigit(t[0]) && t[0] != '0' && std::memcmp(t + 1, "CHN", 3) == 0) return t[0] - 0u - '0';
    if (IsDigit(t[0]) && IsDigit(t[1]) && t[2] == 'C' && t[3] == 'H') {
        const std::uint32_t channels = (t[0] - 0u - '0') * 10 + (t[1] - 0u - '0');
        return channels >= 10 && channels <= 32 ? channels : 0;
    }
    return 0;
}

// The fields before the patterns: a tag, a song length of 1 to 128, each sample's fine
// tune and volume in range, and an order list of patterns below 128.
bool HeadHolds(const std::uint8_t* h) {
    const std::uint32_t songLength = h[kSongLength];
    if (TagChannels(h + kTag) == 0 || songLength == 0 || songLength > kOrderEntries) return false;
    for (std::uint32_t k = 0; k < kSamples; ++k) {
        const std::uint8_t* s = h + kSampleHeaders + 30 * k;
        if (s[24] > 15 || s[25] > 64) return false;
    }
    for (std::uint32_t k = 0; k < kOrderEntries; ++k) {
        if (h[kOrders + k] >= kOrderEntries) return false;
    }
    return true;
}

}  // namespace

bool ModMayHold(const std::uint8_t* start) {
    return HeadHolds(start);
}

WalkResult WalkMod(WalkReader& reader) {
    std::uint8_t h[kPatternData];
    if (!reader.Read(0, h, sizeof h) || !HeadHolds(h)) return WalkDoesNotHold();
    const std::uint32_t channels = TagChannels(h + kTag);
    std::uint64_t sampleBytes = 0;
    for (std::uint32_t k = 0; k < kSamples; ++k) {
        sampleBytes += 2 * std::uint64_t{LoadBe16(h + kSampleHeaders + 30 * k + 22)};
    }
    // Every entry of the list counts, those past the song's length too: writers store the
    // patterns they name.
    std::uint32_t highest = 0;
    for (std::uint32_t k = 0; k < kOrderEntries; ++k) {
        if (h[kOrders + k] > highest) highest = h[kOrders + k];
    }
    const std::uint64_t patternBytes = (highest + 1u) * kRowsTimesCellBytes * channels;
    return reader.EndsAt(kPatternData + patternBytes + sampleBytes);
}

}  // namespace vantrelo
