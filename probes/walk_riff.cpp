// RIFF forms (WAVE, AVI and the others; RIFX, a big-endian WAVE): the size field plus its 8
// bytes of header, with no pad byte added, since writers of odd sizes leave it out. The size
// field alone proves nothing, so the form's chunks must tile it (up to the end of the source
// when that comes first). An OpenDML AVI goes on in "AVIX" forms right after the first; they
// belong to it.
// A WAVE form is walked as its writers leave it (see sound_forms.h): its format chunk
// vouches for a size that does not fit the chunks.
#include "probes/iff_chunks.h"
#include "probes/sound_forms.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;  // a streamed file's: it tells no end
constexpr std::uint32_t kWaveFormatPcm = 1;
constexpr std::uint32_t kMaxChannels = 64;
constexpr std::uint32_t kMaxSampleRate = 1000000;

// A WAVEFORMAT: a format tag, 1 to 64 channels, a sample rate, a block of at least a byte;
// PCM's blocks hold one sample of each channel. Big-endian in a RIFX form.
bool WaveFormatHolds(const std::uint8_t* body, std::uint32_t size, bool bigEndian) {
    if (size < 14) return false;
    const auto u16 = [&](std::size_t at) {
        return bigEndian ? LoadBe16(body + at) : LoadLe16(body + at);
    };
    const std::uint32_t tag = u16(0);
    const std::uint32_t channels = u16(2);
    const std::uint32_t rate = bigEndian ? LoadBe32(body + 4) : LoadLe32(body + 4);
    const std::uint32_t blockAlign = u16(12);
    if (tag == 0 || channels == 0 || channels > kMaxChannels || rate == 0 ||
        rate > kMaxSampleRate || blockAlign == 0) {
        return false;
    }
    if (tag != kWaveFormatPcm || size < 16) return true;
    const std::uint32_t bits = u16(14);
    return bits >= 1 && bits <= 64 && blockAlign == channels * ((bits + 7) / 8);
}

bool LittleEndianWaveFormatHolds(const std::uint8_t* body, std::uint32_t size) {
    return WaveFormatHolds(body, size, false);
}

bool BigEndianWaveFormatHolds(const std::uint8_t* body, std::uint32_t size) {
    return WaveFormatHolds(body, size, true);
}

const char* const kWaveTrailingChunks[] = {"LIST", "id3 ", "ID3 ", "bext", "cue ", "smpl",
                                           "inst", "PEAK", "fact", "JUNK", "junk", "PAD ",
                                           "acid", "DISP", "cart", "iXML", "_PMX", "axml",
                                           "umid", "afsp", "plst", "levl", "xtra", nullptr};

const SoundFormKind kWave = {false, "fmt ", "data", LittleEndianWaveFormatHolds,
                             kWaveTrailingChunks};
// RIFX: the same form with its sizes and fields big-endian.
const SoundFormKind kBigEndianWave = {true, "fmt ", "data", BigEndianWaveFormatHolds,
                                      kWaveTrailingChunks};

struct Form {
    WalkStatus status = WalkStatus::DoesNotHold;
    std::uint64_t end = 0;  // one past its last byte
    std::uint8_t type[4] = {};
};

Form FormAt(WalkReader& reader, std::uint64_t at) {
    Form form;
    std::uint8_t id[4];
    std::uint32_t size = 0;
    if (!reader.Read(at, id, 4) || !IsChunk(id, "RIFF") || !reader.U32Le(at + 4, size) ||
        !reader.Read(at + 8, form.type, 4) || !IsChunkId(form.type) || size < 12 ||
        size == kUnknownSize) {
        return form;
    }
    form.end = at + 8 + size;
    form.status = FormChunksHold(reader, at + 12, form.end, false);
    return form;
}

}  // namespace

WalkResult WalkRiff(WalkReader& reader) {
    std::uint8_t header[12];
    if (!reader.Read(0, header, sizeof header)) return WalkDoesNotHold();
    const std::uint32_t size = LoadLe32(header + 4);
    if (IsChunk(header, "RIFF") && IsChunk(header + 8, "WAVE")) {
        // The form walk refuses a size never written (streamed), this one among them.
        return WalkSoundForm(reader, size, kWave);
    }
    if (IsChunk(header, "RIFX")) {
        return IsChunk(header + 8, "WAVE")
                   ? WalkSoundForm(reader, LoadBe32(header + 4), kBigEndianWave)
                   : WalkDoesNotHold();
    }
    Form form = FormAt(reader, 0);
    // A continuation of a larger AVI is no file of its own.
    if (form.status == WalkStatus::DoesNotHold || IsChunk(form.type, "AVIX")) {
        return WalkDoesNotHold();
    }
    std::uint64_t end = form.end;
    if (form.status == WalkStatus::Holds && IsChunk(form.type, "AVI ")) {
        // Each continuation starts at the next even distance.
        for (Form more; end < reader.Available(); end = more.end) {
            more = FormAt(reader, end + (end & 1));
            if (more.status == WalkStatus::DoesNotHold || !IsChunk(more.type, "AVIX")) break;
            if (more.status == WalkStatus::CutAtEnd) return reader.RanOut();
        }
    }
    if (reader.Stopped()) return WalkDoesNotHold();
    return form.status == WalkStatus::CutAtEnd ? reader.RanOut() : reader.EndsAt(end);
}

}  // namespace vantrelo
