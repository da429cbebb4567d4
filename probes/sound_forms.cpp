#include "probes/sound_forms.h"

#include <algorithm>
#include <cstring>

#include "probes/iff_chunks.h"

namespace vantrelo {
namespace {

// A chunk appended past the form is believed only up to this size: the tags and cue lists
// writers append are small, and a stray "LIST" in other bytes must not make a giant.
constexpr std::uint64_t kMaxTrailingChunk = 16u << 20;
constexpr std::size_t kFormatBytesChecked = 24;
// The most bytes past the sound chunk, before the form's end, that are taken as samples its
// size left out.
constexpr std::size_t kMaxSamplesPastSound = 64;

struct Header {
    std::uint8_t id[4] = {};
    std::uint32_t size = 0;
};

bool ReadHeader(WalkReader& reader, std::uint64_t at, bool bigEndian, Header& header) {
    return reader.Read(at, header.id, 4) &&
           (bigEndian ? reader.U32Be(at + 4, header.size) : reader.U32Le(at + 4, header.size));
}

bool Listed(const std::uint8_t* id, const char* const* list) {
    for (; *list != nullptr; ++list) {
        if (IsChunk(id, *list)) return true;
    }
    return false;
}

// A size a writer puts in before it knows the real one (2 or 4 GiB, less a header or so),
// and never brought up to date: a streamed or unfinished file.
bool IsPlaceholder(std::uint32_t size) {
    return (size >= 0x7FFF0000u && size <= 0x80000000u) || size >= 0xFFFF0000u;
}

WalkResult Noted(WalkResult result, const char* note) {
    result.note = note;
    return result;
}

// How the walk over the chunks ended.
enum class ChainEnd {
    AtFormEnd,      // the chunks reached the form's end (and maybe went on past it)
    ChunkPastForm,  // a chunk ran past the form's end: the form's size decides
    NoChunk,        // bytes that are no chunk, before the form's end
};

// The walk over a form's chunks, from the first after its header, and what it learns on the
// way: which chunks held, where the last whole one ended, and whether the form's size is one
// a writer left short.
class FormWalk {
  public:
    FormWalk(WalkReader& reader, std::uint32_t formSize, const SoundFormKind& kind)
        : reader_(reader),
          kind_(kind),
          declared_(8ull + formSize),
          // A size too small to hold even the first chunk's header was never written.
          sizeShort_(declared_ < 12 + 8) {}

    WalkResult Run() {
        for (;;) {
            const Step step = NextChunk();
            if (step == Step::Result) return result_;
            if (step == Step::End) break;
        }
        if (reader_.Stopped()) return WalkDoesNotHold();
        return Finish();
    }

  private:
    // What a step of the walk came to: on to the next chunk, the end of the chunks, or the
    // walk's result (in result_).
    enum class Step { Next, End, Result };
    // What starts at a place: no chunk, a chunk, or a chunk of a kind this form is known to
    // hold.
    enum class Found { None, Chunk, Known };

    Step Give(WalkResult result) {
        result_ = result;
        return Step::Result;
    }
    // The rest of the source, once a chunk has held; no file before.
    Step RanOut() { return Give(lastEnd_ != 0 ? reader_.RanOut() : WalkDoesNotHold()); }

    bool Is(const Header& header, const char* chunk) const { return IsChunk(header.id, chunk); }
    bool Known(const Header& header) const {
        return Is(header, kind_.formatChunk) || Is(header, kind_.soundChunk) ||
               Listed(header.id, kind_.trailingChunks);
    }

    Step NextChunk() {
        const bool inForm = !sizeShort_ && at_ + 8 <= declared_;
        // Fewer than 8 bytes left inside the form: its size counts them.
        if (!inForm && !sizeShort_ && at_ < declared_) return Step::End;
        Header header;
        if (!ReadHeader(reader_, at_, kind_.bigEndian, header)) return HeaderUnread(inForm);
        const Step chunk = NoChunk(header, inForm);
        if (chunk != Step::Next) return chunk;
        const std::uint64_t end = at_ + 8 + header.size;
        if (inForm && end > declared_) {
            const Step past = RunsPastTheForm(header, end);
            if (past != Step::Next) return past;
        }
        return Whole(header, inForm, end);
    }

    Step HeaderUnread(bool inForm) {
        if (reader_.Stopped()) return Give(WalkDoesNotHold());
        // The source ends inside the form, or inside chunks the size left out of it.
        if (inForm || (sizeShort_ && at_ < reader_.Available())) return RanOut();
        return Step::End;
    }

    // Where the chunks end at a header that is none of a chunk this form takes there.
    Step NoChunk(const Header& header, bool inForm) {
        // A sound whose size was never written tells no end: no file rather than a giant.
        if (Is(header, kind_.soundChunk) && IsPlaceholder(header.size)) {
            return Give(WalkDoesNotHold());
        }
        if (TakenAsChunk(header, inForm)) return Step::Next;
        if (lastEnd_ == 0) return Give(WalkDoesNotHold());
        if (inForm) how_ = ChainEnd::NoChunk;
        return Step::End;
    }

    // A chunk taken if the source holds it whole.
    Step Whole(const Header& header, bool inForm, std::uint64_t end) {
        if (!inForm && !sizeShort_ && header.size > kMaxTrailingChunk) return Step::End;
        if (end > reader_.Available()) {
            if (inForm || sizeShort_) return RanOut();
            return Step::End;  // an appended chunk the source cuts is not taken
        }
        Take(header, inForm, end);
        return Step::Next;
    }

    // Inside the form any chunk; past it, one that writers append, or one the form's size
    // left out when that size is short.
    bool TakenAsChunk(const Header& header, bool inForm) const {
        if (!IsChunkId(header.id)) return false;
        return inForm || Listed(header.id, kind_.trailingChunks) ||
               (sizeShort_ && (Is(header, kind_.formatChunk) || Is(header, kind_.soundChunk)));
    }

    // A chunk inside the form that runs past its end: either the form's size is one a writer
    // left short (the chunks then decide), or the size decides and the chunks end here.
    Step RunsPastTheForm(const Header& header, std::uint64_t end) {
        // A form that holds this chunk's header and none of its body: a size written before
        // the chunk's data and never again.
        if ((lastEnd_ != 0 && at_ + 8 == declared_) || SoundRunsPast(header, end) ||
            TagRunsPast(header, end)) {
            sizeShort_ = true;
            return Step::Next;
        }
        if (lastEnd_ == 0) return Give(WalkDoesNotHold());
        // Only a chunk of a known kind is believed to run past the form (a data chunk whose
        // size was written too large); other bytes are no chunk.
        how_ = Known(header) ? ChainEnd::ChunkPastForm : ChainEnd::NoChunk;
        return Step::End;
    }

    // The sound chunk runs past the form by exactly a chunk before it (or all of them): a
    // writer that summed the form without that chunk. Or by a few bytes that are samples,
    // not a container's zeros.
    bool SoundRunsPast(const Header& header, std::uint64_t end) {
        if (!formatHolds_ || soundWhole_ || !Is(header, kind_.soundChunk) ||
            end > reader_.Available()) {
            return false;
        }
        const std::uint64_t overshoot = end - declared_;
        return LeftOut(overshoot) ||
               (overshoot <= kMaxSamplesPastSound && !reader_.AllZeros(declared_, end));
    }

    // A whole sound, then a tag or cue chunk that the form's size reaches into but does not
    // cover: a size not brought up to date when the chunk was appended.
    bool TagRunsPast(const Header& header, std::uint64_t end) const {
        return formatHolds_ && soundWhole_ && Listed(header.id, kind_.trailingChunks) &&
               header.size <= kMaxTrailingChunk && end <= reader_.Available();
    }

    // The bytes of the chunks before the sound that are neither it nor the format, each and
    // all together: what a writer's sum of the form may have left out.
    bool LeftOut(std::uint64_t overshoot) const {
        if (overshoot == allOtherBytes_ && overshoot != 0) return true;
        for (std::size_t k = 0; k < others_; ++k) {
            if (otherBytes_[k] == overshoot) return true;
        }
        return false;
    }

    // A whole chunk: what it tells, and where the next one starts.
    void Take(const Header& header, bool inForm, std::uint64_t end) {
        if (Is(header, kind_.formatChunk)) {
            std::uint8_t body[kFormatBytesChecked] = {};
            const std::size_t count = std::min<std::size_t>(kFormatBytesChecked, header.size);
            formatHolds_ =
                reader_.Read(at_ + 8, body, count) && kind_.formatHolds(body, header.size);
        } else if (Is(header, kind_.soundChunk)) {
            soundWhole_ = true;
        } else if (inForm && !soundWhole_) {
            const std::uint64_t bytes = end + (header.size & 1) - at_;
            allOtherBytes_ += bytes;
            if (others_ < std::size(otherBytes_)) otherBytes_[others_++] = bytes;
        }
        pastForm_ = pastForm_ || !inForm;
        lastEnd_ = end;
        lastSound_ = Is(header, kind_.soundChunk);
        lastOdd_ = (header.size & 1) != 0;
        at_ = end + (lastOdd_ ? 1 : 0);
        if (lastOdd_) PassOverAbsentPad(end);
    }

    // An odd chunk whose pad byte the writer left out before the next chunk: none after the
    // pad byte, or a chunk of a known kind only without it.
    void PassOverAbsentPad(std::uint64_t end) {
        const Found withoutPad = ChunkAt(end);
        if (withoutPad == Found::None) return;
        const Found withPad = ChunkAt(at_);
        if (withPad == Found::None || (withoutPad == Found::Known && withPad != Found::Known)) {
            at_ = end;
        }
    }

    Found ChunkAt(std::uint64_t where) {
        Header header;
        if (!ReadHeader(reader_, where, kind_.bigEndian, header) || !IsChunkId(header.id)) {
            return Found::None;
        }
        return Known(header) ? Found::Known : Found::Chunk;
    }

    // The pad byte of an odd last chunk when it is there (a zero) before what is no chunk.
    std::uint64_t WithPad(std::uint64_t end) {
        std::uint8_t pad = 0xFF;
        return lastOdd_ && at_ == end + 1 && reader_.Byte(end, pad) && pad == 0 ? end + 1 : end;
    }

    // Which rule sizes the file, once the chunks have ended.
    WalkResult Finish() {
        const bool vouched = formatHolds_ && soundWhole_;
        if (sizeShort_) {
            return vouched ? Noted(WalkHolds(WithPad(lastEnd_)), kNoteSizeShortOfChunks)
                           : WalkDoesNotHold();
        }
        switch (how_) {
            case ChainEnd::NoChunk:
                return vouched ? BeforeNoChunk() : WalkDoesNotHold();
            case ChainEnd::ChunkPastForm:
                return Noted(reader_.EndsAt(declared_), kNoteChunkPastForm);
            case ChainEnd::AtFormEnd:
                break;
        }
        if (pastForm_) return Noted(WalkHolds(WithPad(lastEnd_)), kNoteTrailingChunks);
        // A size that counts the pad byte of an odd last chunk which is not there: what
        // stands in its place is no zero.
        std::uint8_t pad = 0;
        if (lastOdd_ && declared_ == lastEnd_ + 1 && reader_.Byte(lastEnd_, pad) && pad != 0) {
            return Noted(WalkHolds(lastEnd_), kNoteAbsentPad);
        }
        return Noted(reader_.EndsAt(declared_), kNoteFormSize);
    }

    // Bytes that are no chunk inside a form whose format and sound held.
    WalkResult BeforeNoChunk() {
        // A few bytes before the form's end that are no chunk and no container's zeros: the
        // sound chunk's size was written short of the samples the form counts.
        if (lastSound_ && declared_ - at_ <= kMaxSamplesPastSound &&
            declared_ <= reader_.Available() && !reader_.AllZeros(at_, declared_)) {
            return Noted(WalkHolds(declared_), kNoteSoundShortOfForm);
        }
        return Noted(WalkHolds(WithPad(lastEnd_)), kNoteSizePastChunks);
    }

    WalkReader& reader_;
    const SoundFormKind& kind_;
    const std::uint64_t declared_;
    bool sizeShort_;
    bool formatHolds_ = false;
    bool soundWhole_ = false;
    bool pastForm_ = false;  // a chunk after the form's end was taken
    std::uint64_t at_ = 12;
    std::uint64_t lastEnd_ = 0;  // one past the last whole chunk, 0 before the first
    bool lastOdd_ = false;
    bool lastSound_ = false;  // whether the last whole chunk is the sound
    ChainEnd how_ = ChainEnd::AtFormEnd;
    std::uint64_t otherBytes_[8] = {};
    std::size_t others_ = 0;
    std::uint64_t allOtherBytes_ = 0;
    WalkResult result_;
};

}  // namespace

WalkResult WalkSoundForm(WalkReader& reader, std::uint32_t formSize, const SoundFormKind& kind) {
    if (IsPlaceholder(formSize)) return WalkDoesNotHold();
    return FormWalk(reader, formSize, kind).Run();
}

}  // namespace vantrelo
