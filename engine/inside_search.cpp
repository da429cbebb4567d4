#include "engine/inside_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "decoders/stream_decoder.h"
#include "engine/decoded_store.h"
#include "probes/zip_members.h"

namespace vantrelo {
namespace {

// What each level keeps in memory before its decoded data goes to a temporary file: three
// levels of it stay well within the program's bound.
constexpr std::size_t kMemoryPerLevel = 2u << 20;
constexpr std::size_t kInput = 65536;
constexpr std::size_t kOutput = 65536;
constexpr std::uint64_t kPumpEvery = 1u << 20;

// The codec of a kind's files, by the walker that sizes them; false for a ZIP or none.
bool StreamCodec(const KindScan& kind, Codec& codec) {
    const char* structure = kind.pattern.structure;
    const std::pair<const char*, Codec> codecs[] = {
        {"gzip", Codec::Gzip}, {"zlib", Codec::Zlib}, {"bzip2", Codec::Bzip2}, {"xz", Codec::Xz},
        {"lzma", Codec::Lzma}, {"zstd", Codec::Zstd}, {"lz4", Codec::Lz4},
    };
    for (const auto& [name, value] : codecs) {
        if (std::strcmp(structure, name) == 0) {
            codec = value;
            return true;
        }
    }
    return false;
}

bool IsZip(const KindScan& kind) {
    return std::strcmp(kind.pattern.structure, "zip") == 0;
}

// A ZIP member's method as one of our codecs.
bool MemberCodec(std::uint32_t method, Codec& codec) {
    switch (method) {
        case 8:
            codec = Codec::Deflate;
            return true;
        case 12:
            codec = Codec::Bzip2;
            return true;
        case 93:
            codec = Codec::Zstd;
            return true;
        case 95:
            codec = Codec::Xz;
            return true;
        default:
            return false;
    }
}

std::uint64_t CapFor(const SearchRequest& request, std::uint64_t compressed) {
    const std::uint64_t ratio = request.decompressRatio;
    const std::uint64_t byRatio =
        ratio != 0 && compressed > UINT64_MAX / ratio ? UINT64_MAX : compressed * ratio;
    return std::min(request.decompressLimit, byRatio);
}

// Decodes count bytes of source from offset on, one stream after another of the codec (or
// one alone: a ZIP member's, whose data descriptor may follow it), into store, up to cap
// bytes. Gives how it ended.
DecodeEnd Decode(Host& dialog, FileHandle source, std::uint64_t offset, std::uint64_t count,
                 Codec codec, bool oneStream, std::uint64_t cap, DecodedStore& store,
                 std::vector<StoredSpan>& stored) {
    if (!CanDecode(codec)) return DecodeEnd::Unsupported;
    std::unique_ptr<StreamDecoder> decoder = MakeDecoder(codec);
    if (decoder == nullptr) return DecodeEnd::TooLarge;
    decoder->FollowStoredBlocks(&stored);
    std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[kInput]);
    std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[kOutput]);
    std::uint64_t next = 0;  // of the count bytes, the first not yet read
    std::size_t held = 0;
    std::size_t position = 0;
    bool ended = false;  // a stream ended, and the next one has not started
    std::uint64_t sincePump = 0;
    for (;;) {
        if (held == 0) {
            if (next >= count) return ended ? DecodeEnd::Whole : DecodeEnd::Corrupt;
            PumpMessages(dialog);
            if (dialog.StopRequested() != 0) return DecodeEnd::Stopped;
            const std::uint64_t rest = count - next;
            const std::size_t want = rest < kInput ? static_cast<std::size_t>(rest) : kInput;
            std::size_t got = ReadFileAt(source, offset + next, input.get(), want);
            if (got < want) std::memset(input.get() + got, 0, want - got);
            held = want;
            position = 0;
            next += want;
        }
        if (ended) {
            // xz streams may have zeros between them, four at a time.
            if (codec == Codec::Xz) {
                while (held >= 4 && std::memcmp(input.get() + position, "\0\0\0\0", 4) == 0) {
                    position += 4;
                    held -= 4;
                }
                if (held < 4) continue;
            }
            if (!decoder->Restart()) return DecodeEnd::Corrupt;
            ended = false;
        }
        std::size_t consumed = 0;
        std::size_t produced = 0;
        const DecodeStatus status = decoder->Decode(input.get() + position, held, consumed,
                                                    output.get(), kOutput, produced);
        position += consumed;
        held -= consumed;
        // A stream that decodes to much from little is stopped within a MiB of its output.
        sincePump += produced;
        if (sincePump >= kPumpEvery) {
            sincePump = 0;
            PumpMessages(dialog);
            if (dialog.StopRequested() != 0) return DecodeEnd::Stopped;
        }
        const std::uint64_t room = cap - store.Size();
        const std::size_t keep = produced < room ? produced : static_cast<std::size_t>(room);
        if (!store.Append(output.get(), keep)) return DecodeEnd::NoRoom;
        if (keep < produced || (store.Size() == cap && status == DecodeStatus::More)) {
            return DecodeEnd::Cap;
        }
        switch (status) {
            case DecodeStatus::End:
                ended = true;
                if (oneStream) return DecodeEnd::Whole;
                break;
            case DecodeStatus::More:
                if (consumed == 0 && produced == 0 && held > 0) {
                    // The decoder wants more than is held (a block header across the edge).
                    if (next >= count) return DecodeEnd::Corrupt;
                    std::memmove(input.get(), input.get() + position, held);
                    position = 0;
                    const std::uint64_t rest = count - next;
                    const std::size_t room2 = kInput - held;
                    const std::size_t want = rest < room2 ? static_cast<std::size_t>(rest) : room2;
                    if (want == 0) return DecodeEnd::Corrupt;
                    std::size_t got = ReadFileAt(source, offset + next, input.get() + held, want);
                    if (got < want) std::memset(input.get() + held + got, 0, want - got);
                    held += want;
                    next += want;
                }
                break;
            case DecodeStatus::TooLarge:
                return DecodeEnd::TooLarge;
            case DecodeStatus::Unsupported:
                return DecodeEnd::Unsupported;
            case DecodeStatus::Corrupt:
                return DecodeEnd::Corrupt;
        }
    }
}

void TellDecoded(SearchContext& context, std::uint64_t compressed, std::uint64_t decoded,
                 DecodeEnd end, std::uint64_t cap) {
    if (end == DecodeEnd::Cap) ++context.streamsCut;
    if (context.observer == nullptr) return;
    DecodedRecord record;
    record.path = &context.inside;
    record.compressedBytes = compressed;
    record.decodedBytes = decoded;
    record.end = end;
    record.cap = cap;
    context.observer->OnDecoded(record);
}

// Searches store (what the step's file decoded to) with copies of the search's kinds, their
// numbering carried on and brought back.
int SearchStore(Host& dialog, DecodedStore& store, const std::vector<StoredSpan>& stored,
                std::uint64_t base, SearchContext& context) {
    std::vector<KindScan>& outer = context.inside.size() == 1 && context.insideKinds != nullptr
                                       ? *context.insideKinds
                                       : *context.kinds;
    std::vector<KindScan> inner = outer;
    // What files of each extension were written, in the decoded data's own offsets.
    std::map<int, SearchContext::RowFiles> written;
    for (const auto& [row, files] : context.written) written[row].extension = files.extension;
    std::swap(written, context.written);
    const std::vector<StoredSpan>* outerStored = context.stored;
    const std::uint64_t outerBase = context.storedBase;
    context.stored = &stored;
    context.storedBase = base;
    const int result = ScanInsideSource(dialog, inner, store.Handle(), context);
    context.stored = outerStored;
    context.storedBase = outerBase;
    std::swap(written, context.written);
    for (std::size_t k = 0; k < outer.size(); ++k) {
        std::copy(std::begin(inner[k].fileCounters), std::end(inner[k].fileCounters),
                  std::begin(outer[k].fileCounters));
    }
    return result;
}

// Decodes one stream (or member) of the file at the last step of context.inside and searches
// what it gives.
int DecodeAndSearch(Host& dialog, FileHandle source, std::uint64_t offset, std::uint64_t count,
                    Codec codec, bool oneStream, SearchContext& context) {
    const SearchRequest& request = *context.request;
    if (static_cast<int>(context.inside.size()) > request.decompressDepth) {
        TellDecoded(context, count, 0, DecodeEnd::Depth, 0);
        return 0;
    }
    const std::uint64_t cap = std::min(CapFor(request, count), context.decodeBudget);
    DecodedStore store(context.dryRun ? nullptr : context.destinationPath, kMemoryPerLevel);
    std::vector<StoredSpan> stored;
    const DecodeEnd end =
        Decode(dialog, source, offset, count, codec, oneStream, cap, store, stored);
    context.decodeBudget -= store.Size();
    // A file whose decoding stopped at the whole file's budget is cut at the cap too.
    TellDecoded(context, count, store.Size(), end, cap);
    if (end == DecodeEnd::Stopped || store.Size() == 0) return 0;
    return SearchStore(dialog, store, stored, offset, context);
}

}  // namespace

bool LiesAsItIsAbove(const SearchContext& context, std::uint64_t offset, std::uint64_t size) {
    if (context.stored == nullptr || size == 0) return false;
    const std::vector<StoredSpan>& spans = *context.stored;
    // The last span that starts at or before offset.
    auto after = std::upper_bound(
        spans.begin(), spans.end(), offset,
        [](std::uint64_t at, const StoredSpan& span) { return at < span.decodedOffset; });
    if (after == spans.begin()) return false;
    const StoredSpan& span = *(after - 1);
    if (offset + size > span.decodedOffset + span.length) return false;
    // In the source, the search above saw it only where it searched.
    if (context.inside.size() != 1) return true;
    const std::uint64_t above = context.storedBase + span.encodedOffset + (offset - span.decodedOffset);
    const SearchRequest& request = *context.request;
    return above >= request.rangeOffset && above - request.rangeOffset < request.rangeLength;
}

bool DecodesInside(const KindScan& kind) {
    Codec codec;
    return StreamCodec(kind, codec) || IsZip(kind);
}

int SearchInside(Host& dialog, KindScan& kind, std::uint64_t offset, std::uint64_t size,
                 SearchContext& context) {
    const SearchRequest& request = *context.request;
    if (!request.decompress || !DecodesInside(kind) || dialog.StopRequested() != 0) return 0;
    const bool top = context.inside.empty();
    if (top) context.decodeBudget = CapFor(request, size);
    FileHandle source = kind.hit.source;
    InsideStep step;
    step.offset = offset;
    step.kind = kind.pattern.extension;
    int result = 0;
    Codec codec;
    if (StreamCodec(kind, codec)) {
        context.inside.push_back(step);
        result = DecodeAndSearch(dialog, source, offset, size, codec, false, context);
        context.inside.pop_back();
        return result;
    }
    // A ZIP file: each compressed member on its own, in the order of the archive. Stored ones
    // need no decoding: their bytes lie in the data searched already.
    HitContext hit;
    hit.source = source;
    hit.sourceSize = offset + size;
    hit.hitOffset = offset;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kStructureBlockSize]);
    hit.walkBlock = block.get();
    hit.host = &dialog;
    WalkReader reader(hit);
    std::vector<ZipMember> members;
    if (!ListZipMembers(reader, members)) return 0;
    for (const ZipMember& member : members) {
        if (member.method == 0 || result != 0 || dialog.StopRequested() != 0) continue;
        step.member = member.name;
        context.inside.push_back(step);
        Codec memberCodec;
        if (member.encrypted || !MemberCodec(member.method, memberCodec)) {
            TellDecoded(context, member.end - member.data, 0, DecodeEnd::Unsupported, 0);
        } else {
            result = DecodeAndSearch(dialog, source, offset + member.data, member.end - member.data,
                                     memberCodec, true, context);
        }
        context.inside.pop_back();
    }
    return result;
}

}  // namespace vantrelo
