#include "probes/decode_walk.h"

#include <memory>

namespace vantrelo {
namespace {

// Small input pieces first, each twice the one before: most hits are no stream, and their
// decoder refuses the first bytes; and a stream that ends soon has read little past its end.
constexpr std::size_t kFirstInput = 512;
constexpr std::size_t kInput = 16384;
constexpr std::size_t kOutput = 32768;

}  // namespace

const char* const kNoteCannotDecode = "this build cannot decode the format";
const char* const kNoteTooLarge = "stream needs more memory to decode than allowed";

DecodedStream DecodeThrough(WalkReader& reader, std::uint64_t at, StreamDecoder& decoder) {
    std::uint8_t input[kInput];
    std::uint8_t output[kOutput];
    DecodedStream result;
    std::uint64_t next = at;  // the first byte not yet handed to the decoder
    std::size_t held = 0;     // bytes of input from position not yet consumed
    std::size_t position = 0;
    std::size_t piece = kFirstInput;
    for (;;) {
        if (held == 0) {
            const std::uint64_t available = reader.Available();
            if (next >= available) {
                result.outcome = Decoded::RanOut;
                return result;
            }
            const std::uint64_t rest = available - next;
            const std::size_t count = rest < piece ? static_cast<std::size_t>(rest) : piece;
            if (!reader.Read(next, input, count)) {
                result.outcome = reader.Stopped() ? Decoded::Stopped : Decoded::RanOut;
                return result;
            }
            held = count;
            position = 0;
            next += count;
            piece = piece < kInput / 2 ? 2 * piece : kInput;
        }
        std::size_t consumed = 0;
        std::size_t produced = 0;
        const DecodeStatus status =
            decoder.Decode(input + position, held, consumed, output, sizeof output, produced);
        position += consumed;
        held -= consumed;
        result.bytes += produced;
        // A stream that decodes to much from little takes long too: what the walk may read
        // decoded sixteen times over.
        const std::uint64_t budget = reader.Hit().walkBudget;
        if (budget != 0 && result.bytes > 16 * budget && status != DecodeStatus::End) {
            reader.StopAtBudget();
            result.outcome = Decoded::Stopped;
            return result;
        }
        switch (status) {
            case DecodeStatus::End:
                result.outcome = Decoded::Ended;
                result.end = next - held;
                return result;
            case DecodeStatus::Corrupt:
                result.outcome = Decoded::Corrupt;
                return result;
            case DecodeStatus::TooLarge:
                result.outcome = Decoded::TooLarge;
                return result;
            case DecodeStatus::Unsupported:
                result.outcome = Decoded::Unsupported;
                return result;
            case DecodeStatus::More:
                // No progress with input held and room given: the decoder wants the rest
                // of it first (lz4 takes whole block headers).
                if (consumed == 0 && produced == 0 && held > 0) {
                    if (held == sizeof input) {
                        result.outcome = Decoded::Corrupt;
                        return result;
                    }
                    for (std::size_t k = 0; k < held; ++k) input[k] = input[position + k];
                    position = 0;
                    const std::uint64_t available = reader.Available();
                    if (next >= available) {
                        result.outcome = Decoded::RanOut;
                        return result;
                    }
                    const std::uint64_t rest = available - next;
                    const std::size_t room = sizeof input - held;
                    const std::size_t count = rest < room ? static_cast<std::size_t>(rest) : room;
                    if (!reader.Read(next, input + held, count)) {
                        result.outcome = reader.Stopped() ? Decoded::Stopped : Decoded::RanOut;
                        return result;
                    }
                    held += count;
                    next += count;
                }
                break;
        }
    }
}

WalkResult StreamRefused(const WalkReader& reader, const DecodedStream& stream, Codec codec) {
    WalkResult result = WalkDoesNotHold();
    if (reader.Stopped()) return result;
    // A stream that decoded this far before it failed was one.
    constexpr std::uint64_t kOnceAStream = 1024;
    switch (stream.outcome) {
        case Decoded::RanOut:
            result.note = "stream cut by the end of the source";
            break;
        case Decoded::Corrupt:
            if (stream.bytes >= kOnceAStream) result.note = "stream does not decode";
            break;
        case Decoded::TooLarge:
            result.note = kNoteTooLarge;
            break;
        case Decoded::Unsupported:
            result.note = "stream of a kind this build cannot decode";
            break;
        default:
            break;
    }
    if (!CanDecode(codec)) result.note = kNoteCannotDecode;
    return result;
}

}  // namespace vantrelo

namespace vantrelo {

namespace {

// Each thread keeps its inflate decoders from hit to hit: setting zlib up costs more than
// refusing most hits with it.
StreamDecoder* DecoderFor(Codec codec, std::unique_ptr<StreamDecoder>& own) {
    if (codec == Codec::Gzip || codec == Codec::Zlib) {
        thread_local std::unique_ptr<StreamDecoder> kept[2];
        std::unique_ptr<StreamDecoder>& slot = kept[codec == Codec::Gzip ? 0 : 1];
        if (slot != nullptr && slot->Restart()) return slot.get();
        slot = MakeDecoder(codec);
        return slot.get();
    }
    own = MakeDecoder(codec);
    return own.get();
}

}  // namespace

WalkResult WalkStreams(WalkReader& reader, Codec codec, StreamHead head, bool many) {
    std::uint64_t skip = 0;
    if (!head(reader, 0, skip) || skip != 0) return WalkDoesNotHold();
    std::unique_ptr<StreamDecoder> own;
    StreamDecoder* decoder = DecoderFor(codec, own);
    if (decoder == nullptr) {
        DecodedStream none;
        none.outcome = CanDecode(codec) ? Decoded::TooLarge : Decoded::Unsupported;
        return StreamRefused(reader, none, codec);
    }
    std::uint64_t at = 0;
    std::uint64_t end = 0;  // one past the last whole stream
    std::uint32_t streams = 0;
    for (;;) {
        const DecodedStream stream = DecodeThrough(reader, at, *decoder);
        if (stream.outcome != Decoded::Ended) {
            if (streams == 0 || reader.Stopped()) return StreamRefused(reader, stream, codec);
            break;  // a damaged or cut stream after whole ones: the file is those
        }
        end = stream.end;
        ++streams;
        if (!many || !head(reader, end, skip)) break;
        if (reader.Hit().ahead) {
            // The scan walks the rest: a thread that walked on would walk the file again for
            // each of its members' hits.
            WalkResult first = reader.EndsAt(end);
            first.more = true;
            return first;
        }
        if (!decoder->Restart()) break;
        at = end + skip;
    }
    WalkResult result = reader.EndsAt(end);
    if (streams > 1) result.note = "streams back to back";
    return result;
}

}  // namespace vantrelo
