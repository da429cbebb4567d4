// AIFF and AIFC: the FORM's big-endian size plus its 8 bytes of header. The size field
// alone proves nothing, so the form type must be AIFF or AIFC and its chunks must tile the
// form (up to the end of the source when that comes first), or, where the size does not
// fit them, a common chunk of a writer's and a whole sound chunk must vouch for the file
// (see sound_forms.h): chunks such as PEAK that writers append past the form's end are
// the file's.
#include "probes/iff_chunks.h"
#include "probes/sound_forms.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxChannels = 64;
// The sample rate's 80-bit float: sign and exponent, for rates from 1 Hz to some 8 MHz.
constexpr std::uint32_t kExponentOfOne = 0x3FFF;
constexpr std::uint32_t kLargestExponent = 0x3FFF + 23;

// A common chunk: 1 to 64 channels, 1 to 64 bits a sample, a positive rate.
bool CommonChunkHolds(const std::uint8_t* body, std::uint32_t size) {
    if (size < 18) return false;
    const std::uint32_t channels = LoadBe16(body);
    const std::uint32_t bits = LoadBe16(body + 6);
    const std::uint32_t exponent = LoadBe16(body + 8);
    return channels != 0 && channels <= kMaxChannels && bits >= 1 && bits <= 64 &&
           exponent >= kExponentOfOne && exponent <= kLargestExponent && (body[10] & 0x80) != 0;
}

const char* const kAiffTrailingChunks[] = {"PEAK", "COMT", "MARK", "INST", "NAME",
                                           "AUTH", "(c) ", "ANNO", "APPL", "ID3 ",
                                           "chan", "MIDI", "AESD", "FVER", nullptr};

const SoundFormKind kAiff = {true, "COMM", "SSND", CommonChunkHolds, kAiffTrailingChunks};

}  // namespace

WalkResult WalkAiff(WalkReader& reader) {
    std::uint8_t header[12];
    if (!reader.Read(0, header, sizeof header)) return WalkDoesNotHold();
    const bool form =
        IsChunk(header, "FORM") && (IsChunk(header + 8, "AIFF") || IsChunk(header + 8, "AIFC"));
    if (!form) return WalkDoesNotHold();
    return WalkSoundForm(reader, LoadBe32(header + 4), kAiff);
}

}  // namespace vantrelo
