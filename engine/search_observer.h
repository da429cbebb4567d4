// What a search tells about each hit as it handles it, for reports and dry runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/size_resolution.h"

namespace vantrelo {

struct FileFacts;
// One level of decoded data that a hit lies in (with --decompress): the file whose decoded
// bytes hold it, by its offset in the level above (the source, for the first) and its kind,
// and the member of an archive when the level is one member's data.
struct InsideStep {
    std::uint64_t offset = 0;
    std::string kind;
    std::string member;
};
using InsidePath = std::vector<InsideStep>;

// How far a file's decoding went, with --decompress.
enum class DecodeEnd {
    Whole,        // all of it, searched
    Cap,          // stopped at the cap: what came before it was searched
    Corrupt,      // its data stopped decoding: what came before it was searched
    Depth,        // not decoded: it lies as deep as the search goes
    TooLarge,     // not decoded: it needs more memory than a decoder may take
    Unsupported,  // not decoded: this build has no decoder for it, or the method is unknown
    NoRoom,       // the temporary file for its decoded data could not take more of it
    Stopped,      // the search was asked to stop
};

// A file (or an archive's member) that the search decoded to search inside.
struct DecodedRecord {
    // Where it lies: the levels above it, then its own offset and kind (and member) last.
    const InsidePath* path = nullptr;
    std::uint64_t compressedBytes = 0;
    std::uint64_t decodedBytes = 0;
    DecodeEnd end = DecodeEnd::Whole;
    // The most it could decode to.
    std::uint64_t cap = 0;
};

struct HitRecord {
    int row = 0;
    const char* extension = "";
    std::uint64_t offset = 0;
    HitSizing sizing;
    // True when the hit gave a file (or would have, in a dry run); otherwise sizing.reason
    // says why it gave none.
    bool written = false;
    // The file's name; null when the hit gave no file. outputName: the same path from the
    // destination's inside on ("jpg/File0001.jpg" in folders by kind).
    const char16_t* outputPath = nullptr;
    const char16_t* outputName = nullptr;
    // The extension the file was named with: the row's, or the one its walker found.
    const char* nameExtension = nullptr;
    std::uint64_t bytesWritten = 0;
    // The copy ended early because the search was asked to stop.
    bool cutByStop = false;
    // Some of the file's bytes could not be read from the source and were written as zeros.
    bool holdsUnreadBytes = false;
    // What the file says of itself, when the search gathers it (SearchRequest::gatherFacts);
    // null otherwise. It lives until OnHit returns.
    const FileFacts* facts = nullptr;
    // The file's modification time was set from its date (SearchRequest::keepDates).
    bool dateKept = false;
    // Where the hit lies when it lies in decoded data: offset is then its offset there. Null
    // or empty: in the source.
    const InsidePath* inside = nullptr;
};

// A kind's hits that were no file of its format and were counted rather than told one by
// one.
struct RefusedHits {
    int row = 0;
    const char* extension = "";
    NoFileReason reason = NoFileReason::StructureDoesNotHold;
    std::uint64_t count = 0;
};

class SearchObserver {
  public:
    virtual ~SearchObserver() = default;
    // After each hit, written or not.
    virtual void OnHit(const HitRecord& hit) = 0;
    // True when the observer needs every byte written (to hash it): the copy then goes
    // through the program's own buffer, and OnBytes gets each block of the hit about to be
    // told to OnHit, in order.
    virtual bool WantsBytes() const { return false; }
    virtual void OnBytes(const std::uint8_t* /*data*/, std::size_t /*count*/) {}
    // For each file the search decodes (with --decompress), before the hits found inside it,
    // or in their place when it could not be decoded.
    virtual void OnDecoded(const DecodedRecord& /*decoded*/) {}
    // Every hit that starts before offset has been told, but for the rows held for after the
    // read (those that share their extension with an earlier row), which are told once it is
    // over; a report may now write what it holds before offset in the order of the source.
    virtual void OnSourceDoneTo(std::uint64_t /*offset*/) {}
    // False when the hits that are no file of their format (a walk that does not hold) need
    // not reach OnHit one by one: the search then counts them, and refuses most of them as
    // it finds them, and tells OnRefusedHits each kind's count once its read is over.
    // Real data has millions of such hits a GiB, most of their cost being told.
    virtual bool WantsEachRefusedHit() const { return true; }
    virtual void OnRefusedHits(const RefusedHits& /*refused*/) {}
};

}  // namespace vantrelo
