// Size resolution and every size rule over any source bytes and any hit: the bytes may sit
// anywhere in a sparse source of up to 2^63 - 1 bytes (near 2^31, 2^32 and 2^63 too), the
// hit anywhere in its window, the window short or full. No rule may touch the window; each
// must give what its plain twin gives; no resolved size may reach past the source's end or
// above its kind's limit. Each structure walker goes over the same hits.
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "catalogue/format_table.h"
#include "engine/size_resolution.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/size_rule_reference.h"
#include "probes/probes.h"

namespace vantrelo::fuzz {
namespace {

using Probe = std::int64_t (*)(const HitContext&, ProbeScratch&);

struct Rule {
    const char* extension;
    Probe probe;  // null: only through size resolution
};

const Rule kRules[] = {
    {"jpg", ProbeJpgSize}, {"pcx", ProbePcxSize}, {"png", ProbePngSize}, {"dds", ProbeDdsSize},
    {"gif", ProbeGifSize}, {"tga", ProbeTgaSize}, {"tif", ProbeTifSize}, {"ogg", ProbeOggSize},
    {"au", ProbeAuSize},   {"aif", ProbeAifSize}, {"wma", ProbeAsfSize}, {"voc", ProbeVocSize},
    {"mid", ProbeMidSize}, {"wmv", ProbeAsfSize}, {"smk", ProbeSmkSize}, {"bin", RestOfSourceSize},
    {"bmp", nullptr},      {"wav", nullptr},      {"avi", nullptr},      {"bik", nullptr},
    {"mp3", nullptr},      {"xm", nullptr},       {"jpeg", nullptr},     {"\xC9t", nullptr},
};
constexpr std::size_t kRuleCount = sizeof kRules / sizeof kRules[0];

// Where the hit's window starts: multiples of the window size, as the scan places them,
// around the edges of 31, 32 and 63 bits.
constexpr std::uint64_t kW = kWindowSize;
const std::uint64_t kWindowStarts[] = {
    0,
    kW,
    kW * 32767,                           // just below 2^31
    kW * 32768,                           // just above 2^31
    kW * 65536,                           // 2^32 - 65,536
    kW * 65537,                           // 2^32 - 1
    kW * 65538,                           // past 2^32
    kW*(0x7FFFFFFFFFFFFFFFULL / kW - 8),  // the last windows below 2^63
};

int SourceFile() {
    static const int fd = memfd_create("vantrelo-fuzz-source", MFD_CLOEXEC);
    FUZZ_REQUIRE(fd >= 0);
    return fd;
}

// Input: 16 bytes of choices, then the bytes laid into the source.
constexpr std::size_t kChoices = 16;

}  // namespace
}  // namespace vantrelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrelo;
    using namespace vantrelo::fuzz;
    if (size < kChoices) return 0;
    const Rule& rule = kRules[data[0] % kRuleCount];
    const bool builtIn = (data[1] & 1) == 0;
    const std::uint64_t windowStart =
        kWindowStarts[data[2] % (sizeof kWindowStarts / sizeof kWindowStarts[0])];
    const std::uint32_t lead = Little(data + 3, 2) % kWindowSize;  // holes before the bytes
    const std::uint32_t tail = Little(data + 5, 3) % 200000;       // holes after them
    const std::uint32_t hitChoice = Little(data + 8, 2);
    const std::uint32_t sizeOffset = Little(data + 10, 4);
    const bool hitInBytes = (data[14] & 1) != 0;
    const std::uint8_t* bytes = data + kChoices;
    const std::size_t byteCount = size - kChoices;

    const std::uint64_t sourceSize = windowStart + lead + byteCount + tail;
    const std::uint64_t windowLength64 = sourceSize - windowStart;
    const auto windowLength =
        static_cast<std::uint32_t>(windowLength64 < kWindowSize ? windowLength64 : kWindowSize);
    if (windowLength < static_cast<std::uint32_t>(kSignatureLength)) return 0;  // never searched
    std::uint32_t hitIndex = hitChoice % windowLength;
    if (hitInBytes && lead < windowLength) hitIndex = lead + hitChoice % (windowLength - lead);

    const int fd = SourceFile();
    FUZZ_REQUIRE(ftruncate(fd, 0) == 0);
    std::size_t written = 0;
    while (written < byteCount) {
        ssize_t put = pwrite(fd, bytes + written, byteCount - written,
                             static_cast<off_t>(windowStart + lead + written));
        FUZZ_REQUIRE(put > 0);
        written += static_cast<std::size_t>(put);
    }
    FUZZ_REQUIRE(ftruncate(fd, static_cast<off_t>(sourceSize)) == 0);

    // The window as the scan holds it: its data, then zeros.
    alignas(64) static std::uint8_t window[kWindowSize + kWindowPadding];
    alignas(64) static std::uint8_t before[kWindowSize + kWindowPadding];
    std::memset(window, 0, sizeof window);
    if (lead < windowLength) {
        std::size_t inWindow = windowLength - lead;
        std::memcpy(window + lead, bytes, byteCount < inWindow ? byteCount : inWindow);
    }
    std::memcpy(before, window, sizeof window);
    static ProbeBuffers buffers;

    HitContext hit;
    hit.source = FileHandle{fd};
    hit.sourceSize = sourceSize;
    hit.hitOffset = windowStart + hitIndex;
    hit.windowStart = windowStart;
    hit.window = window;
    hit.windowLength = windowLength;
    hit.hitIndex = hitIndex;
    hit.extension = rule.extension;
    hit.useBuiltInRule = builtIn;
    hit.sizeOffset = sizeOffset;
    hit.buffers = &buffers;

    ReferenceRules reference(hit, windowStart + lead, bytes, byteCount);
    const std::optional<std::int64_t> twin = reference.BuiltIn(rule.extension);
    const std::int64_t rest = static_cast<std::int64_t>(sourceSize - hit.hitOffset);
    if (rule.probe != nullptr) {
        ProbeScratch scratch;
        FUZZ_REQUIRE(rule.probe(hit, scratch) == twin.value_or(rest));
        FUZZ_REQUIRE(std::memcmp(window, before, sizeof window) == 0);
    }
    std::int64_t expected = builtIn ? twin.value_or(rest) : reference.FixedOffset(rule.extension);
    const std::int64_t limit = ReferenceRules::Limit(rule.extension);
    if (limit >= 0 && expected > limit) expected = 0;
    if (expected > rest) expected = rest;
    FUZZ_REQUIRE(ResolveHitSize(hit) == expected);
    FUZZ_REQUIRE(std::memcmp(window, before, sizeof window) == 0);

    // Every structure walker on the same hit, the one data[15] names first: whatever the
    // bytes, a size inside the source and the window untouched (and, under the sanitizers,
    // no read outside a buffer). All of them, so that each input reaches every walker
    // whatever their number and order.
    std::size_t walkers = 0;
    while (StructureName(walkers) != nullptr) ++walkers;
    // Rejoining as the search does, for inputs that ask for it: a file in two pieces has
    // both inside the source, the second after the first.
    hit.rejoin = (data[14] & 2) != 0;
    for (std::size_t k = 0; k < walkers; ++k) {
        const StructureWalker walker = FindStructureWalker(StructureName((data[15] + k) % walkers));
        FUZZ_REQUIRE(walker != nullptr);
        const HitSizing walked = SizeHit(hit, walker);
        FUZZ_REQUIRE(walked.rule == SizeRule::Structure);
        FUZZ_REQUIRE(walked.size >= 0 && walked.size <= rest);
        FUZZ_REQUIRE((walked.size == 0) == (walked.reason != NoFileReason::None));
        if (walked.joinAt > 0) {
            FUZZ_REQUIRE(hit.rejoin && walked.joinAt < static_cast<std::uint64_t>(walked.size));
            FUZZ_REQUIRE(walked.resumeAt > walked.joinAt &&
                         walked.resumeAt + walked.SecondPieceLength() <= static_cast<std::uint64_t>(rest));
        }
        FUZZ_REQUIRE(std::memcmp(window, before, sizeof window) == 0);
    }
    return 0;
}
