/*
 * Checks a JPEG's entropy-coded data by decoding its Huffman codes MCU by MCU, keeping a rough
 * level and edge values of each MCU instead of a picture. TakeSegment reads the segments in file
 * order into a Layout and, for a scan header, a Scan; the frame must come before any scan, and a
 * scan takes the tables in force when its header is read. ScanDecoder then runs over that scan's
 * data: Start gives the state of its first MCU, and Decode goes on from any state it left, through
 * DecodeMcu and DecodeBlock. BitReader hands them the bits and stops at markers. For progressive
 * files, CoefficientHistory carries from scan to scan which coefficients are already set, since a
 * refinement scan cannot be parsed without it.
 */
#include "probes/jpeg_entropy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantrelo::jpeg {
namespace {

// Blocks of a picture past which a progressive file's coefficient history is not kept
// (8 bytes a block: 128 MiB for a picture of some 500 million pixels).
constexpr std::uint64_t kMostHistoryBlocks = std::uint64_t{1} << 24;

}  // namespace

// TakeFrame takes a frame of any coding process; this is where the others are told apart. The
// three markers are the Huffman-coded baseline, extended sequential and progressive ones. A zero
// width or height would leave a frame with no MCUs.
bool Frame::Decodable() const {
    const bool huffman = marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
    return huffman && (precision == 8 || precision == 12) && count > 0 && width > 0 &&
           height > 0;
}

// Builds the canonical code from the 16 counts a length and the symbols in code order. The counts
// must add up to no more than the 256 symbols there can be, which TakeHuffmanTables checks first.
// False leaves the table half built.
bool HuffmanTable::Define(const std::uint8_t* counts, const std::uint8_t* values) {
    std::memset(fast, 0, sizeof fast);
    std::int32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        const int n = counts[length - 1];
        // A code's symbol is then at code + offset. With counts 0, 1, 5 the one 2-bit code is 0
        // and the 3-bit codes are 2 to 6, with offset 1 - 2 = -1: code 5 gives symbol 4.
        offset[length] = k - code;
        for (int i = 0; i < n; ++i, ++k, ++code) {
            if (code >= (1 << length)) return false;  // more codes than the length has room for
            symbols[k] = values[k];
            if (length <= kFastBits) {
                const int shift = kFastBits - length;
                const auto entry = static_cast<std::uint16_t>((length << 8) | values[k]);
                // Every kFastBits-bit value that begins with this code gets its entry, so one
                // lookup decodes a short code whatever bits follow it. An entry of 0 means no
                // short code, as a length is at least 1.
                for (int fill = 0; fill < (1 << shift); ++fill) fast[(code << shift) | fill] = entry;
            }
        }
        // With no codes of this length, -1 lies below any code, so the search in DecodeSymbol
        // passes the length by.
        maxCode[length] = n > 0 ? code - 1 : -1;
        // The all-ones code of each length is none (as libjpeg has it).
        if (code >= (1 << length)) return false;
        code <<= 1;
    }
    maxCode[17] = 0x7FFFFFFF;
    // A table without a single code is refused.
    return k > 0;
}

// A scan of one component is not interleaved: its MCU is one block, and the blocks that merely pad
// the picture to whole MCUs are left out. For 17 x 17 pixels with 2 x 2 sampled luma, the
// interleaved scan has 2 x 2 MCUs (4 x 4 luma blocks), a luma scan 3 x 3 blocks.
std::uint32_t Scan::Mcus(const Frame& frame) const {
    if (count == 1) {
        const Component& c = frame.components[component[0]];
        return c.ownWide * c.ownHigh;
    }
    return frame.mcusWide * frame.mcusHigh;
}

// Gives each block of each component a 64-bit mask, bit k for coefficient k in zigzag order, in
// two sets: what finished scans have set, and what the current one sets. False, with ready_ left
// false, when a component has too many blocks.
bool CoefficientHistory::Reset(const Frame& frame) {
    ready_ = false;
    for (int c = 0; c < frame.count; ++c) {
        const Component& component = frame.components[c];
        const std::uint64_t blocks = std::uint64_t{component.blocksWide} * component.blocksHigh;
        if (blocks > kMostHistoryBlocks) return false;
        set_[c].assign(static_cast<std::size_t>(blocks), 0);
        scan_[c].assign(static_cast<std::size_t>(blocks), 0);
    }
    ready_ = true;
    return true;
}

// Merges the current scan's marks into those of the scans before it, and clears them, so that a
// second call changes nothing. It belongs after a scan is decoded and before the next, whose
// refinement bits depend on the merged marks.
void CoefficientHistory::EndScan() {
    for (int c = 0; c < kMostComponents; ++c) {
        for (std::size_t b = 0; b < set_[c].size(); ++b) {
            set_[c][b] |= scan_[c][b];
            scan_[c][b] = 0;
        }
    }
}

// Drops marks not yet merged, so that a scan decoded again from its start does not carry those of
// the earlier try.
void CoefficientHistory::StartScan() {
    for (auto& marks : scan_) std::fill(marks.begin(), marks.end(), 0);
}

// The bits of the entropy-coded data, as they come: stuffed FF 00 taken as FF, and a marker
// (or the end of the bytes) stops them, after which zeros are seen but cannot be taken.
class BitReader {
  public:
    BitReader(WalkReader& reader, std::uint64_t end, const BitPosition& at, std::uint64_t zeroFrom)
        : reader_(reader), end_(end), next_(at.next), bits_(at.bits), count_(at.count) {
        // The first whole block at or past both zeroFrom and the reading position: with blocks of
        // 512, zeroFrom 1000 and next_ 1300 give 1536. The value ~0, for no check, is kept apart
        // because rounding it up would wrap round to a small number.
        zeroAt_ = zeroFrom == ~std::uint64_t{0} ? zeroFrom
                                                 : (std::max(zeroFrom, next_) + kZeroBlock - 1) /
                                                       kZeroBlock * kZeroBlock;
    }

    // What a later BitReader needs to go on at this very bit. Bits already taken still lie above
    // the low count_ ones and are masked off; a count of 0 is handled apart, since a shift by 64
    // is undefined.
    BitPosition Position() const {
        const std::uint64_t mask = count_ == 0 ? 0 : (~std::uint64_t{0} >> (64 - count_));
        return {next_, bits_ & mask, count_};
    }
    // The byte the next bit to read came from (stuffing aside).
    std::uint64_t Byte() const { return next_ - static_cast<std::uint64_t>(count_ + 7) / 8; }
    int Count() const { return count_; }
    bool AtMarker() const { return atMarker_; }
    std::uint64_t MarkerAt() const { return markerAt_; }
    // Tells a stop at the end of the bytes, or at a read that failed, from a stop at a marker;
    // AtMarker is true for both.
    bool RanOut() const { return ranOut_; }
    // The first block of zeros met, or ~0 for none.
    std::uint64_t ZeroBlock() const { return zeroBlock_; }

    // Takes bytes until 57 bits or more are held, or a marker comes.
    void Fill() {
        // At 56 bits one more byte still fits in the 64. What is shifted out at the top are bits
        // already taken.
        while (count_ <= 56 && !atMarker_) {
            if (next_ >= zeroAt_) CheckZeroBlock();
            std::uint8_t byte = 0;
            if (!ByteAt(next_, byte)) {
                Stop(next_, true);
                return;
            }
            if (byte == 0xFF) {
                std::uint8_t after = 0;
                if (!ByteAt(next_ + 1, after)) {
                    // An FF with nothing after it can be neither data nor a marker, so the bytes
                    // count as ended at the FF.
                    Stop(next_, true);
                    return;
                }
                if (after != 0x00) {
                    // next_ stays on the marker's FF, so a reader made from this position meets
                    // the same marker again.
                    Stop(next_, false);
                    return;
                }
                next_ += 2;
            } else {
                next_ += 1;
            }
            bits_ = (bits_ << 8) | byte;
            count_ += 8;
        }
    }
    // The next 16 bits, zeros past the last that can be taken.
    std::uint32_t Peek16() {
        if (count_ < 16) Fill();
        if (count_ >= 16) return static_cast<std::uint32_t>(bits_ >> (count_ - 16)) & 0xFFFF;
        // With 5 bits 10110 left before a marker this gives B000. A code that matches only thanks
        // to such zeros is refused afterwards, when Skip finds too few bits.
        return static_cast<std::uint32_t>(bits_ << (16 - count_)) & 0xFFFF;
    }
    // False when a marker or the end leaves fewer than n bits; then none are taken.
    bool Skip(int n) {
        if (n > count_) {
            Fill();
            if (n > count_) return false;
        }
        count_ -= n;
        return true;
    }
    // Like Skip, but gives the bits, the first one read as the highest. The mask's shift needs n
    // below 32.
    bool Get(int n, std::uint32_t& value) {
        if (n == 0) {
            value = 0;
            return true;
        }
        if (n > count_) {
            Fill();
            if (n > count_) return false;
        }
        count_ -= n;
        value = static_cast<std::uint32_t>(bits_ >> count_) & ((1u << n) - 1);
        return true;
    }
    // The marker's code (past any fill bytes), and the distance after it.
    bool MarkerCode(std::uint8_t& code, std::uint64_t& after) {
        // A marker may have more FF bytes before its code: for FF FF D3 at 100, the code is D3 and
        // after is 103. The search gives up after 64 bytes, and the reading position does not
        // move.
        std::uint64_t at = markerAt_ + 1;
        for (int fill = 0; fill < 64; ++fill, ++at) {
            if (!ByteAt(at, code)) return false;
            if (code != 0xFF) {
                after = at + 1;
                return true;
            }
        }
        return false;
    }
    // Goes on after a restart marker, at distance at.
    void Restart(std::uint64_t at) {
        // The bits still held were padding before the marker and are dropped. The zero block
        // search goes on where it was.
        next_ = at;
        bits_ = 0;
        count_ = 0;
        atMarker_ = false;
        ranOut_ = false;
    }

  private:
    void Stop(std::uint64_t at, bool ranOut) {
        atMarker_ = true;
        markerAt_ = at;
        ranOut_ = ranOut;
    }
    // Notes the block at zeroAt_ when it is all zeros: an encoder seldom writes 512 of them
    // (a flat picture's), where a file system's unused blocks are nothing else.
    void CheckZeroBlock() {
        // zeroAt_ moves on first, so a block is looked at once whatever comes of it. The first
        // byte is tested before the rest, which spares most blocks the full read. A block that
        // runs past the end does not count.
        const std::uint64_t block = zeroAt_;
        zeroAt_ += kZeroBlock;
        std::uint8_t first = 1;
        if (block + kZeroBlock > end_ || !ByteAt(block, first) || first != 0) return;
        if (!reader_.AllZeros(block, block + kZeroBlock)) return;
        zeroBlock_ = block;
        // No later block is looked for, so ZeroBlock keeps giving the first.
        zeroAt_ = ~std::uint64_t{0};
    }
    // Serves bytes from a small window that is refilled to start at the distance asked for when
    // that lies outside it, before as well as after. False at the end of the bytes or when the
    // read fails.
    bool ByteAt(std::uint64_t distance, std::uint8_t& byte) {
        if (distance >= end_) return false;
        if (distance < bufferStart_ || distance >= bufferStart_ + bufferLength_) {
            const std::uint64_t left = end_ - distance;
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer_));
            if (!reader_.Read(distance, buffer_, count)) return false;
            bufferStart_ = distance;
            bufferLength_ = count;
        }
        byte = buffer_[distance - bufferStart_];
        return true;
    }

    WalkReader& reader_;
    std::uint64_t end_;
    std::uint64_t next_;
    // The low count_ bits are those held, the next to read on top; what lies above them has been
    // taken.
    std::uint64_t bits_;
    int count_;
    bool atMarker_ = false;
    bool ranOut_ = false;
    std::uint64_t zeroBlock_ = ~std::uint64_t{0};
    std::uint64_t markerAt_ = 0;
    std::uint64_t zeroAt_;
    std::uint8_t buffer_[512];
    std::uint64_t bufferStart_ = 0;
    std::uint64_t bufferLength_ = 0;
};

namespace {

// The symbol of the next code of table, or -1 for bits that are none.
int DecodeSymbol(BitReader& bits, const HuffmanTable& table) {
    const std::uint32_t peek = bits.Peek16();
    const std::uint16_t entry = table.fast[peek >> (16 - HuffmanTable::kFastBits)];
    if (entry != 0) {
        // The code may have been completed by the zeros Peek16 adds past the last bit; Skip then
        // fails, and the code counts as none.
        if (!bits.Skip(entry >> 8)) return -1;
        return entry & 0xFF;
    }
    for (int length = HuffmanTable::kFastBits + 1; length <= 16; ++length) {
        const auto code = static_cast<std::int32_t>(peek >> (16 - length));
        // Codes grow in value with their length, so once the shorter lengths are ruled out, a
        // value no greater than the longest-held maximum of this length is a code of it.
        if (code <= table.maxCode[length]) {
            if (!bits.Skip(length)) return -1;
            return table.symbols[code + table.offset[length]];
        }
    }
    return -1;
}

// For each coefficient in zigzag order, its row in the block's first column (0: in another
// column, or the DC value).
constexpr int kColumnRow[64] = {0, 0, 1, 2, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The mean of a block's first and of its last row of samples from its first column of
// coefficients (the inverse DCT averaged along the row), times 4096.
constexpr std::int64_t kFirstRowWeight[8] = {512, 710, 669, 602, 512, 402, 277, 141};
// The odd rows' cosines change sign from the top of a block to its bottom, so their weights do
// too. A block with a DC value alone has both edges at an eighth of it: 800 gives 512 * 800 / 4096
// = 100.
constexpr std::int64_t kLastRowWeight[8] = {512, -710, 669, -602, 512, -402, 277, -141};

// A coefficient's value from its size and the bits after its code.
std::int32_t Extended(std::uint32_t bits, int size) {
    // The lower half of a size's range stands for negative values: for size 3, bits 101 are 5, and
    // bits 010 are 2 - 8 + 1 = -5.
    if (size == 0) return 0;
    const auto value = static_cast<std::int32_t>(bits);
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

}  // namespace

// dc_ and ac_ point into layout.tables, so the layout must outlive the decoder and take no further
// Huffman table meanwhile, as adding one may move the others. A table never defined gives null,
// which Decode refuses where the scan needs it.
ScanDecoder::ScanDecoder(WalkReader& reader, const Layout& layout, const Scan& scan,
                         std::uint64_t end, CoefficientHistory* history)
    : reader_(reader), layout_(layout), scan_(scan), end_(end), history_(history) {
    for (int s = 0; s < scan.count; ++s) {
        dc_[s] = scan.dcTable[s] >= 0 ? &layout.tables[static_cast<std::size_t>(scan.dcTable[s])] : nullptr;
        ac_[s] = scan.acTable[s] >= 0 ? &layout.tables[static_cast<std::size_t>(scan.acTable[s])] : nullptr;
    }
    mcus_ = scan.Mcus(layout.frame);
    mcusWide_ = scan.count == 1 ? layout.frame.components[scan.component[0]].ownWide
                                : layout.frame.mcusWide;
    // The DC value of 8-bit samples lies within +-1024 (8 times their mean, less 128).
    dcLimit_ = 1 << (layout.frame.precision + 2);
}

// The state before the scan's first MCU, a whole restart interval ahead of it; an interval of 0
// means the scan has no restart markers.
McuState ScanDecoder::Start() const {
    McuState state;
    state.at.next = scan_.dataStart;
    state.restartsLeft = scan_.restartInterval;
    return state;
}

// Parses one block by the kind of scan: a DC value or its refinement bit, then, in a sequential
// file, the AC coefficients; or a band of AC coefficients for the first time; or that band's
// refinement. block is its index in the history, and blocksLeft the most an end-of-block run may
// cover, this block included. After a fault the state may be half changed; Decode puts it back.
Fault ScanDecoder::DecodeBlock(BitReader& bits, McuState& state, int slot, std::uint32_t block,
                               std::uint32_t blocksLeft, BlockSeen& seen) {
    const int precision = layout_.frame.precision;
    const bool progressive = layout_.frame.Progressive();
    const int component = scan_.component[slot];
    std::int64_t& level = seen.level;
    bool& flat = seen.flat;
    std::uint32_t value = 0;
    // The block's first column of coefficients, dequantized, for its edges' samples.
    std::int64_t column[8] = {};
    if (scan_.ss == 0) {
        // A DC refinement is a single raw bit a block, with no code before it.
        if (scan_.ah != 0) return bits.Skip(1) ? Fault::None : Fault::EarlyMarker;
        const int size = DecodeSymbol(bits, *dc_[slot]);
        // With fewer than 16 bits left before a marker the code may have been cut short, so the
        // marker is what came too early. With 16 or more, the bits themselves are no code.
        if (size < 0) return bits.AtMarker() && bits.Count() < 16 ? Fault::EarlyMarker : Fault::BadCode;
        // For 8-bit samples a DC difference has at most 11 bits, for 12-bit ones 15.
        if (size > precision + 3) return Fault::BadSize;
        if (!bits.Get(size, value)) return Fault::EarlyMarker;
        flat = flat && size == 0;
        // Each value is coded as the difference from the same component's last block, so one wrong
        // difference shifts all later ones until a restart. That is what the range check below can
        // catch.
        state.dc[slot] += Extended(value, size);
        const std::int64_t dequantized =
            std::int64_t{state.dc[slot]} * scan_.dcQuant[slot] * (std::int64_t{1} << scan_.al);
        // Two quantizer steps of tolerance for the encoder's rounding: with 8-bit samples and a
        // step of 16, values up to 1056 either way pass. Without a quantization table the step is
        // 0, and the check passes everything.
        if (std::llabs(dequantized) > dcLimit_ + 2 * std::int64_t{scan_.dcQuant[slot]}) {
            return Fault::DcOutOfRange;
        }
        if (slot == 0) level += dequantized;
        column[0] = dequantized;
        if (progressive) {
            // A progressive DC scan knows no more than the block's mean, so both edges get it.
            seen.top = seen.bottom = static_cast<std::int32_t>(dequantized / 8);
            return Fault::None;
        }
    }
    const HuffmanTable& table = *ac_[slot];
    if (!progressive) {
        for (int k = 1; k < 64;) {
            const int symbol = DecodeSymbol(bits, table);
            if (symbol < 0) return bits.AtMarker() && bits.Count() < 16 ? Fault::EarlyMarker : Fault::BadCode;
            const int run = symbol >> 4;
            const int size = symbol & 15;
            // Stays true only when the first AC symbol is already the end of the block.
            flat = flat && symbol == 0;
            if (size != 0) {
                k += run;
                // The run may not carry past the last coefficient: from k = 60, a run of 5 leads
                // to 65.
                if (k > 63) return Fault::RunPastBlock;
                if (size > precision + 2) return Fault::BadSize;
                const int row = kColumnRow[k];
                // Only the first component's first column is needed for the edges; other values
                // are skipped unread, which still checks that their bits are there.
                if (slot == 0 && row > 0) {
                    if (!bits.Get(size, value)) return Fault::EarlyMarker;
                    column[row] = std::int64_t{Extended(value, size)} * scan_.columnQuant[slot][row];
                } else if (!bits.Skip(size)) {
                    return Fault::EarlyMarker;
                }
                ++k;
            } else if (run == 15) {
                k += 16;
                // Sixteen zeros may end exactly at 64, which finishes the block without an
                // end-of-block code.
                if (k > 64) return Fault::RunPastBlock;
            } else if (run == 0) {
                break;
            } else {
                return Fault::BadCode;  // an end-of-block run, which only a progressive scan has
            }
        }
        if (slot == 0) {
            std::int64_t top = 0;
            std::int64_t bottom = 0;
            for (int row = 0; row < 8; ++row) {
                top += kFirstRowWeight[row] * column[row];
                bottom += kLastRowWeight[row] * column[row];
            }
            seen.top = static_cast<std::int32_t>(top / 4096);
            seen.bottom = static_cast<std::int32_t>(bottom / 4096);
        }
        return Fault::None;
    }
    // A progressive scan of AC coefficients: one component, a band of each block.
    const int ss = scan_.ss;
    const int se = scan_.se;
    if (scan_.ah == 0) {
        // An earlier block's end-of-block run covers this one, which then has no bits of its own.
        if (state.eobRun > 0) {
            --state.eobRun;
            return Fault::None;
        }
        std::uint64_t marks = 0;
        for (int k = ss; k <= se;) {
            const int symbol = DecodeSymbol(bits, table);
            if (symbol < 0) return bits.AtMarker() && bits.Count() < 16 ? Fault::EarlyMarker : Fault::BadCode;
            const int run = symbol >> 4;
            const int size = symbol & 15;
            if (size != 0) {
                k += run;
                if (k > se) return Fault::RunPastBlock;
                if (size > precision + 2) return Fault::BadSize;
                if (!bits.Skip(size)) return Fault::EarlyMarker;
                // The value itself is not needed: a later refinement has one correction bit for
                // each coefficient that is set, whatever its value.
                marks |= std::uint64_t{1} << k;
                // In AC scans the level is a count of the coefficients newly set, not a
                // brightness.
                ++level;
                flat = false;
                ++k;
            } else if (run == 15) {
                k += 16;
                if (k > se + 1) return Fault::RunPastBlock;
                flat = false;
            } else {
                std::uint32_t more = 0;
                if (!bits.Get(run, more)) return Fault::EarlyMarker;
                // A run of 3 followed by bits 101 means 8 + 5 = 13 blocks, so 12 remain after this
                // one.
                const std::uint32_t blocks = (1u << run) + more;  // this one and those after it
                if (blocks > blocksLeft) return Fault::RunPastScan;
                state.eobRun = blocks - 1;
                break;
            }
        }
        if (history_ != nullptr && marks != 0) history_->Mark(component, block, marks);
        return Fault::None;
    }
    // A refinement: a bit more of each coefficient set before, and the newly set ones.
    const std::uint64_t set = history_ != nullptr ? history_->Set(component, block) : 0;
    // Bits ss to se: for a band of 1 to 5 this is 3E.
    const std::uint64_t band = (~std::uint64_t{0} >> (63 - se)) & (~std::uint64_t{0} << ss);
    flat = flat && (set & band) == 0;
    std::uint64_t marks = 0;
    int k = ss;
    // Inside an end-of-block run there are no codes, and the block has just the correction bits
    // read further down.
    if (state.eobRun == 0) {
        for (; k <= se; ++k) {
            const int symbol = DecodeSymbol(bits, table);
            if (symbol < 0) return bits.AtMarker() && bits.Count() < 16 ? Fault::EarlyMarker : Fault::BadCode;
            int run = symbol >> 4;
            const int size = symbol & 15;
            if (size != 0) {
                // A coefficient first set in a refinement can only be plus or minus one at this
                // bit, so its size is 1 and the one bit after the code is its sign.
                if (size != 1) return Fault::BadRefinement;
                if (!bits.Skip(1)) return Fault::EarlyMarker;
            } else if (run != 15) {
                std::uint32_t more = 0;
                if (!bits.Get(run, more)) return Fault::EarlyMarker;
                // Unlike in a first scan, this block is still counted: the rest of its band has
                // correction bits to read, and the count goes down after them.
                state.eobRun = (1u << run) + more;
                if (state.eobRun > blocksLeft) return Fault::RunPastScan;
                break;
            }
            // Past the coefficients set before (a correction bit each) and run unset ones.
            for (; k <= se; ++k) {
                // Coefficients already set do not count towards the run. A run of 2 passes two
                // unset ones and stops on the third, the one to set. For a run of 15 with size 0
                // it stops on the sixteenth, which stays unset and is stepped over by the outer
                // loop.
                if ((set >> k) & 1) {
                    if (!bits.Skip(1)) return Fault::EarlyMarker;
                } else if (--run < 0) {
                    break;
                }
            }
            // The band ended before the run found its place.
            if (k > se) return Fault::RunPastBlock;
            if (size != 0) {
                marks |= std::uint64_t{1} << k;
                ++level;
                flat = false;
            }
        }
    }
    // From where the codes stopped, or from ss when the run came from an earlier block.
    if (state.eobRun > 0) {
        for (; k <= se; ++k) {
            if (((set >> k) & 1) && !bits.Skip(1)) return Fault::EarlyMarker;
        }
        --state.eobRun;
    }
    if (history_ != nullptr && marks != 0) history_->Mark(component, block, marks);
    return Fault::None;
}

// Decodes the blocks of one MCU in the order of the scan and sums them up for the caller. On a
// fault it returns at once, with the summary incomplete.
Fault ScanDecoder::DecodeMcu(BitReader& bits, McuState& state, McuSummary& summary) {
    const Frame& frame = layout_.frame;
    std::int64_t level = 0;
    bool flat = true;
    int blocks = 0;
    const bool dcScan = scan_.ss == 0 && scan_.ah == 0;
    // An end-of-block run does not pass the scan's last block, nor the restart interval's.
    std::uint32_t left = mcus_ - state.mcu;
    // restartsLeft is the number of MCUs to the next restart marker, this one included.
    if (scan_.restartInterval != 0) left = std::min(left, state.restartsLeft);
    if (scan_.count == 1) {
        const Component& c = frame.components[scan_.component[0]];
        const std::uint32_t x = state.mcu % c.ownWide;
        const std::uint32_t y = state.mcu / c.ownWide;
        BlockSeen seen;
        // x and y come from the component's own width, but the history's index from the padded
        // one, so a block has the same index in every scan. With 3 own and 4 padded blocks a row,
        // MCU 4 is x = 1, y = 1, block 5.
        const Fault fault = DecodeBlock(bits, state, 0, y * c.blocksWide + x, left, seen);
        if (fault != Fault::None) return fault;
        level = seen.level;
        flat = seen.flat;
        summary.columns = 1;
        // Past the DC values there are no edges to give, so the count of newly set coefficients
        // stands in for them.
        summary.top[0] = dcScan ? seen.top : static_cast<std::int32_t>(seen.level);
        summary.bottom[0] = dcScan ? seen.bottom : static_cast<std::int32_t>(seen.level);
        blocks = 1;
    } else {
        const std::uint32_t mx = state.mcu % frame.mcusWide;
        const std::uint32_t my = state.mcu / frame.mcusWide;
        for (int slot = 0; slot < scan_.count; ++slot) {
            const Component& c = frame.components[scan_.component[slot]];
            for (int v = 0; v < c.v; ++v) {
                for (int h = 0; h < c.h; ++h) {
                    const std::uint32_t block = (my * c.v + static_cast<std::uint32_t>(v)) * c.blocksWide +
                                                mx * c.h + static_cast<std::uint32_t>(h);
                    BlockSeen seen;
                    const Fault fault = DecodeBlock(bits, state, slot, block, left, seen);
                    if (fault != Fault::None) return fault;
                    level += seen.level;
                    flat = flat && seen.flat;
                    // Level and edges describe the first component of the scan; the others matter
                    // for faults and flatness. In an interleaved scan DecodeBlock leaves their
                    // level at its starting value.
                    if (slot != 0) continue;
                    ++blocks;
                    if (h < McuSummary::kMostColumns) {
                        // The top edge comes from the MCU's upper row of blocks and the bottom
                        // edge from its lower one; with a single row, the same block gives both.
                        if (v == 0) summary.top[h] = seen.top;
                        if (v == c.v - 1) summary.bottom[h] = seen.bottom;
                    }
                }
            }
            if (slot == 0) summary.columns = std::min<int>(c.h, McuSummary::kMostColumns);
        }
    }
    // The mean DC value of the first component's blocks, or the plain count in an AC scan.
    summary.level = static_cast<std::int32_t>(dcScan && blocks > 0 ? level / blocks : level);
    summary.flat = flat;
    return Fault::None;
}

// Passes the restart marker due at this point. The state changes only once the right marker is
// found, so after a fault it still stands before the marker.
Fault ScanDecoder::Restart(BitReader& bits, McuState& state, std::uint64_t& at,
                           std::uint64_t& passed) {
    bits.Fill();
    at = bits.Byte();
    // Up to 7 bits may be left as padding of the last byte; 8 or more mean a whole byte that no
    // MCU took.
    if (!bits.AtMarker() || bits.Count() >= 8) return Fault::ExtraBytes;
    at = bits.MarkerAt();
    std::uint8_t code = 0;
    std::uint64_t after = 0;
    if (bits.RanOut() || !bits.MarkerCode(code, after)) return Fault::EarlyMarker;
    // The markers count D0 to D7 and round again. Another of them points to a missing or repeated
    // interval, and any other marker to data that ends too soon.
    if (code != 0xD0 + state.nextRestart) {
        return code >= 0xD0 && code <= 0xD7 ? Fault::WrongRestart : Fault::EarlyMarker;
    }
    passed = at;
    bits.Restart(after);
    // DC prediction starts again from 0 after each restart, and no end-of-block run crosses it,
    // which is why an interval can be decoded without those before it.
    std::fill(std::begin(state.dc), std::end(state.dc), 0);
    state.eobRun = 0;
    state.nextRestart = static_cast<std::uint8_t>((state.nextRestart + 1) & 7);
    state.restartsLeft = scan_.restartInterval;
    return Fault::None;
}

// Decodes from state until the scan ends, a fault comes, onMcu returns false, or the MCU numbered
// mcuLimit is reached (a number in the scan, not a count). The state can be handed back to go on:
// after a stop it is at the next MCU, after a fault at the start of the one that failed.
ScanOutcome ScanDecoder::Decode(McuState& state, std::uint32_t mcuLimit, McuCallback onMcu,
                                void* context, std::uint64_t zeroBlocksFrom) {
    ScanOutcome outcome;
    for (int s = 0; s < scan_.count; ++s) {
        const bool needsDc = scan_.ss == 0 && scan_.ah == 0;
        const bool needsAc = scan_.se > 0;
        // A missing table is reported at the scan's header, before any data is read. A DC
        // refinement needs no table; a progressive AC scan also needs the history.
        if ((needsDc && dc_[s] == nullptr) || (needsAc && ac_[s] == nullptr) ||
            (layout_.frame.Progressive() && scan_.ss > 0 && history_ == nullptr)) {
            outcome.fault = Fault::BadSegment;
            outcome.at = scan_.header;
            return outcome;
        }
    }
    BitReader bits(reader_, end_, state.at, zeroBlocksFrom);
    while (state.mcu < mcus_) {
        // Tested before the restart marker, so a stop at an interval's end leaves that marker to
        // the next call.
        if (state.mcu >= mcuLimit) {
            state.at = bits.Position();
            outcome.stopped = true;
            return outcome;
        }
        if (scan_.restartInterval != 0 && state.restartsLeft == 0) {
            outcome.fault = Restart(bits, state, outcome.at, outcome.lastRestart);
            if (outcome.fault != Fault::None) return outcome;
        }
        // Noted after any restart marker and before the MCU's first bit, so before is a place from
        // which decoding can start again.
        state.at = bits.Position();
        const McuState before = state;
        McuSummary summary;
        const Fault fault = DecodeMcu(bits, state, summary);
        // Taken even when the MCU fails, since running into zeros often goes with the fault. The
        // reader fills a few bytes ahead, so the block may begin just past this MCU.
        outcome.zeroBlock = bits.ZeroBlock();
        if (fault != Fault::None) {
            outcome.fault = fault;
            // A marker that came early is itself the place; for the other faults it is the byte
            // the next bit would come from.
            outcome.at = fault == Fault::EarlyMarker ? bits.MarkerAt() : bits.Byte();
            state = before;
            return outcome;
        }
        if (scan_.restartInterval != 0) --state.restartsLeft;
        ++state.mcu;
        // The callback gets the state from before its MCU. When it returns false the MCU still
        // counts as decoded, and the state stands after it.
        if (onMcu != nullptr && !onMcu(context, before, summary)) {
            state.at = bits.Position();
            outcome.stopped = true;
            return outcome;
        }
    }
    state.at = bits.Position();
    // After the last MCU: no more than the last byte's padding, then the marker.
    bits.Fill();
    outcome.zeroBlock = bits.ZeroBlock();
    if (!bits.AtMarker() || bits.Count() >= 8) {
        outcome.fault = Fault::ExtraBytes;
        outcome.at = bits.Byte();
        return outcome;
    }
    if (bits.RanOut()) {
        outcome.fault = Fault::EarlyMarker;
        outcome.at = bits.MarkerAt();
        return outcome;
    }
    outcome.ended = true;
    // Any marker ends the scan here; its code is not looked at.
    outcome.at = bits.MarkerAt();
    return outcome;
}

namespace {

// Tables past which a file is taken to define them only to make work (a real one has at most
// a few a scan).
constexpr std::size_t kMostTables = 64;

// Reads a frame header and works out the block grids the scans are laid on. at is the distance of
// the segment's length field, and length counts that field too. A second frame is refused; on any
// refusal sawFrame stays false, though fields may have been filled.
bool TakeFrame(WalkReader& reader, std::uint8_t code, std::uint64_t at, std::uint32_t length,
               Layout& layout) {
    std::uint8_t head[6];
    if (layout.sawFrame || length < 8 || !reader.Read(at + 2, head, sizeof head)) return false;
    Frame& frame = layout.frame;
    frame.marker = code;
    frame.precision = head[0];
    frame.height = (std::uint32_t{head[1]} << 8) | head[2];
    frame.width = (std::uint32_t{head[3]} << 8) | head[4];
    frame.count = head[5];
    // The length must fit the component count exactly: 17 for three components.
    if (frame.count < 1 || frame.count > kMostComponents || length != 8u + 3u * static_cast<unsigned>(frame.count)) {
        return false;
    }
    std::uint8_t fields[3 * kMostComponents];
    if (!reader.Read(at + 8, fields, 3u * static_cast<unsigned>(frame.count))) return false;
    frame.hmax = frame.vmax = 1;
    for (int c = 0; c < frame.count; ++c) {
        Component& component = frame.components[c];
        component.id = fields[3 * c];
        component.h = static_cast<std::uint8_t>(fields[3 * c + 1] >> 4);
        component.v = static_cast<std::uint8_t>(fields[3 * c + 1] & 15);
        component.quant = fields[3 * c + 2];
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 || component.quant > 3) {
            return false;
        }
        frame.hmax = std::max<int>(frame.hmax, component.h);
        frame.vmax = std::max<int>(frame.vmax, component.v);
    }
    const auto hmax = static_cast<std::uint32_t>(frame.hmax);
    const auto vmax = static_cast<std::uint32_t>(frame.vmax);
    // Rounded up to whole MCUs: at width 17 with hmax 2, an MCU is 16 pixels wide and a row has
    // (17 + 15) / 16 = 2.
    frame.mcusWide = (frame.width + 8 * hmax - 1) / (8 * hmax);
    frame.mcusHigh = (frame.height + 8 * vmax - 1) / (8 * vmax);
    for (int c = 0; c < frame.count; ++c) {
        Component& component = frame.components[c];
        component.blocksWide = frame.mcusWide * component.h;
        component.blocksHigh = frame.mcusHigh * component.v;
        // The component's own samples, without the padding to whole MCUs. At width 17, a component
        // sampled 1 to hmax 2 has 9 samples and so 2 blocks; one sampled 2 has 17 samples and 3
        // blocks, where blocksWide is 4.
        const std::uint32_t samplesWide = (frame.width * component.h + hmax - 1) / hmax;
        const std::uint32_t samplesHigh = (frame.height * component.v + vmax - 1) / vmax;
        component.ownWide = (samplesWide + 7) / 8;
        component.ownHigh = (samplesHigh + 7) / 8;
    }
    layout.sawFrame = true;
    return true;
}

// One segment may hold several tables, which must fill it exactly. Counting starts at 2, past the
// length field, so a length below 2 is refused by the last comparison.
bool TakeQuantTables(WalkReader& reader, std::uint64_t at, std::uint32_t length, Layout& layout) {
    std::uint64_t done = 2;
    while (done < length) {
        std::uint8_t which = 0;
        if (!reader.Byte(at + done, which)) return false;
        const int id = which & 15;
        const bool wide = (which >> 4) != 0;
        const std::uint32_t bytes = wide ? 128 : 64;
        if (id > 3 || (which >> 4) > 1 || done + 1 + bytes > length) return false;
        std::uint8_t values[128];
        if (!reader.Read(at + done + 1, values, bytes)) return false;
        for (int k = 0; k < 64; ++k) {
            // The values stay in zigzag order, as stored; TakeScanHeader picks from them by zigzag
            // index. Defining an id again overwrites it, but scans already read have copied what
            // they need.
            layout.quant[id][k] = wide ? static_cast<std::uint16_t>((values[2 * k] << 8) | values[2 * k + 1])
                                       : values[k];
        }
        layout.quantDefined[id] = true;
        done += 1 + bytes;
    }
    return done == length;
}

bool TakeHuffmanTables(WalkReader& reader, std::uint64_t at, std::uint32_t length, Layout& layout) {
    std::uint64_t done = 2;
    while (done < length) {
        std::uint8_t head[17];
        if (done + 17 > length || !reader.Read(at + done, head, sizeof head)) return false;
        const int kind = head[0] >> 4;
        const int id = head[0] & 15;
        int total = 0;
        for (int i = 1; i <= 16; ++i) total += head[i];
        // The limit of 256 keeps the read below inside symbols and the table within what Define
        // can hold.
        if (kind > 1 || id > 3 || total > 256 || done + 17 + static_cast<unsigned>(total) > length) return false;
        std::uint8_t symbols[256];
        if (!reader.Read(at + done + 17, symbols, static_cast<std::size_t>(total))) return false;
        if (layout.tables.size() == kMostTables) return false;
        HuffmanTable table;
        if (!table.Define(head + 1, symbols)) return false;
        // Added, not put in place of the old one: earlier scans hold indexes into tables and must
        // keep the table they were coded with. Only current moves to the new one.
        layout.tables.push_back(table);
        layout.current[kind][id] = static_cast<int>(layout.tables.size() - 1);
        done += 17 + static_cast<unsigned>(total);
    }
    return done == length;
}

// Ties a scan to the frame's components and to the tables in force now, so the segments before it
// must have been taken in order. It resets the whole Scan, header and dataStart included, so those
// are to be set after this call.
bool TakeScanHeader(WalkReader& reader, std::uint64_t at, std::uint32_t length, Layout& layout,
                    Scan& scan) {
    std::uint8_t head[1 + 2 * kMostComponents + 3];
    const Frame& frame = layout.frame;
    // The upper limit keeps the read inside head.
    if (!layout.sawFrame || length < 6 || length > 2 + sizeof head) return false;
    if (!reader.Read(at + 2, head, length - 2)) return false;
    scan = Scan{};
    scan.count = head[0];
    if (scan.count < 1 || scan.count > frame.count || length != 6u + 2u * static_cast<unsigned>(scan.count)) {
        return false;
    }
    int blocks = 0;
    for (int s = 0; s < scan.count; ++s) {
        const std::uint8_t id = head[1 + 2 * s];
        int index = 0;
        while (index < frame.count && frame.components[index].id != id) ++index;
        // The scan names a component the frame does not have.
        if (index == frame.count) return false;
        const Component& component = frame.components[index];
        scan.component[s] = index;
        // An index into tables, negative when no table was defined under that id; whether this
        // matters is decided in Decode, by what the scan needs.
        scan.dcTable[s] = layout.current[0][(head[2 + 2 * s] >> 4) & 3];
        scan.acTable[s] = layout.current[1][head[2 + 2 * s] & 3];
        scan.dcQuant[s] = layout.quantDefined[component.quant] ? layout.quant[component.quant][0] : 0;
        // Where the first column's coefficients of rows 0 to 7 lie in zigzag order, the reverse of
        // kColumnRow.
        static constexpr int kColumnZigzag[8] = {0, 2, 3, 9, 10, 20, 21, 35};
        for (int row = 0; row < 8; ++row) {
            scan.columnQuant[s][row] = layout.quantDefined[component.quant]
                                           ? layout.quant[component.quant][kColumnZigzag[row]]
                                           : 0;
        }
        blocks += component.h * component.v;
    }
    const int fields = 1 + 2 * scan.count;
    scan.ss = head[fields];
    scan.se = head[fields + 1];
    scan.ah = head[fields + 2] >> 4;
    scan.al = head[fields + 2] & 15;
    scan.restartInterval = layout.restartInterval;
    // JPEG allows at most 10 blocks in an interleaved MCU; the common 2 x 2 luma with two chroma
    // components has 6.
    if (scan.count > 1 && blocks > 10) return false;
    if (frame.Progressive()) {
        // A progressive scan holds DC values alone, of one or more components, or a band of AC
        // coefficients of a single one; the two never mix.
        const bool dc = scan.ss == 0 && scan.se == 0;
        const bool ac = scan.ss >= 1 && scan.se >= scan.ss && scan.se <= 63 && scan.count == 1;
        if (!dc && !ac) return false;
        if (scan.al > 13 || scan.ah > 13) return false;
    } else {
        // What a sequential scan's other fields say, its decoder does not use.
        scan.ss = 0;
        // The full range, so that DecodeBlock takes the DC value and all 63 AC coefficients in one
        // pass.
        scan.se = 63;
        scan.ah = scan.al = 0;
    }
    return true;
}

}  // namespace

// Takes one marker segment into the layout, or into scan for a scan header. at is the distance of
// the length field. False means a segment that breaks the format or this decoder's limits;
// segments that do not bear on decoding are passed over with true.
bool TakeSegment(WalkReader& reader, std::uint8_t code, std::uint64_t at, std::uint32_t length,
                 Layout& layout, Scan& scan) {
    // The frame markers, less the three codes in their range that are none: Huffman tables (C4), a
    // reserved one (C8) and arithmetic conditioning (CC).
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
        return TakeFrame(reader, code, at, length, layout);
    }
    switch (code) {
        case 0xDB:
            return TakeQuantTables(reader, at, length, layout);
        case 0xC4:
            return TakeHuffmanTables(reader, at, length, layout);
        case 0xDD: {
            std::uint32_t interval = 0;
            if (length != 4 || !reader.U16Be(at + 2, interval)) return false;
            // Holds for the scans whose headers follow; 0 turns restarts off again.
            layout.restartInterval = interval;
            return true;
        }
        case 0xDA:
            return TakeScanHeader(reader, at, length, layout, scan);
        default:
            return true;
    }
}

}  // namespace vantrelo::jpeg
