// JPEG's entropy-coded data, decoded only as far as checking it takes: the Huffman codes,
// the coefficients' sizes and runs, the restart markers and the number of MCUs of every
// scan (baseline, extended and progressive Huffman coding; no inverse DCT). Stricter than a
// decoder that shows pictures: data no encoder writes (a run past the block's end, a size
// past what the precision allows, a DC value out of range, an end-of-block run past the
// scan's end, a marker before the last MCU) is a fault, found within a few blocks of where
// it begins; a 512-byte block of zeros, which a flat picture seldom gives, is noted.
//
// Its state at each MCU is small, so a decode may start again at any MCU: the look for a
// file's second piece starts each try at the MCU before the cut, with the second piece
// joined, instead of decoding the file from its start.
#pragma once

#include <cstdint>
#include <vector>

#include "probes/walk_reader.h"

namespace vantrelo::jpeg {

inline constexpr int kMostComponents = 4;
// Blocks of a file's own block size, relative to its start, that the zero-block test
// looks at: the smallest block a file system stores a file in.
inline constexpr std::uint64_t kZeroBlock = 512;

struct Component {
    std::uint8_t id = 0;
    std::uint8_t h = 1;
    std::uint8_t v = 1;
    std::uint8_t quant = 0;
    // Blocks a line and lines of blocks: padded to whole MCUs (the interleaved layout, in
    // which the component's blocks are numbered), and the component's own (a scan of it
    // alone).
    std::uint32_t blocksWide = 0;
    std::uint32_t blocksHigh = 0;
    std::uint32_t ownWide = 0;
    std::uint32_t ownHigh = 0;
};

struct Frame {
    std::uint8_t marker = 0;  // SOF0 to SOF15
    int precision = 8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int count = 0;
    Component components[kMostComponents];
    int hmax = 1;
    int vmax = 1;
    std::uint32_t mcusWide = 0;
    std::uint32_t mcusHigh = 0;
    bool Progressive() const { return marker == 0xC2 || marker == 0xC6; }
    // Huffman-coded DCT with a picture this decoder may follow: baseline, extended or
    // progressive, 8 or 12 bits.
    bool Decodable() const;
};

class HuffmanTable {
  public:
    // False for counts and symbols that make no prefix code.
    bool Define(const std::uint8_t* counts, const std::uint8_t* symbols);

    static constexpr int kFastBits = 9;
    // For each value of the next kFastBits bits: the code's length << 8 | its symbol, or 0
    // for a longer code.
    std::uint16_t fast[1 << kFastBits] = {};
    std::int32_t maxCode[18] = {};
    std::int32_t offset[17] = {};
    std::uint8_t symbols[256] = {};
};

struct Scan {
    int count = 0;
    int component[kMostComponents] = {};  // indices into the frame's components
    int dcTable[kMostComponents] = {};    // indices into Layout::tables; -1: none defined
    int acTable[kMostComponents] = {};
    int dcQuant[kMostComponents] = {};    // each component's quantizer of its DC value
    // And of the first column of its coefficients, top to bottom (the DC value first).
    std::uint16_t columnQuant[kMostComponents][8] = {};
    int ss = 0;
    int se = 63;
    int ah = 0;
    int al = 0;
    std::uint32_t restartInterval = 0;
    std::uint64_t header = 0;     // the SOS marker's FF
    std::uint64_t dataStart = 0;  // the first entropy-coded byte
    // The MCUs of the scan: every one of a component's blocks when it is alone, otherwise
    // the frame's MCUs.
    std::uint32_t Mcus(const struct Frame& frame) const;
    bool DcFirst() const { return ss == 0 && ah == 0; }
};

// What the segments of the file say, read as a decoder reads them.
struct Layout {
    Frame frame;
    bool sawFrame = false;
    std::vector<HuffmanTable> tables;  // every table defined, in order
    int current[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};  // the tables in force, DC and AC
    std::uint16_t quant[4][64] = {};
    bool quantDefined[4] = {};
    std::uint32_t restartInterval = 0;
};

enum class Fault : std::uint8_t {
    None,
    BadCode,       // bits that are no code of the table
    BadSize,       // a coefficient's size past what the precision allows
    RunPastBlock,  // zeros or a coefficient past the end of the block or band
    DcOutOfRange,  // a DC value no picture gives
    RunPastScan,   // an end-of-block run past the scan's (or interval's) last block
    BadRefinement, // a refinement of other than one bit
    EarlyMarker,   // a marker (or the end of the bytes) before the scan's last MCU
    WrongRestart,  // not the restart marker that comes next
    ExtraBytes,    // bytes between an interval's or the scan's last MCU and its marker
    BadSegment,    // segments that do not hold, or tables a scan needs missing
};

// Where the bits stand: the next byte to take, and the bits already taken but not read.
struct BitPosition {
    std::uint64_t next = 0;
    std::uint64_t bits = 0;  // the low `count` bits are the next ones, first at the top
    int count = 0;
};

// A scan's decoder state at the start of an MCU.
struct McuState {
    BitPosition at;
    std::int32_t dc[kMostComponents] = {};
    std::uint32_t eobRun = 0;
    std::uint32_t mcu = 0;
    std::uint32_t restartsLeft = 0;  // MCUs before the next restart marker
    std::uint8_t nextRestart = 0;
};

// What an MCU gave, for the test that the picture goes on across a join: the mean of its
// first component's DC values (dequantized), or for a scan of AC coefficients how many
// it set.
struct McuSummary {
    std::int32_t level = 0;
    // The picture along the MCU's top and bottom edges, for each column of its first
    // component's blocks: the mean of each block's first and last row of samples (from its
    // first column of coefficients; the DC value alone in a progressive file), or for a scan
    // of AC coefficients the count it set. A picture goes on smoothly across the boundary
    // of two blocks, where the edges of two pictures do not.
    static constexpr int kMostColumns = 4;
    std::int32_t top[kMostColumns] = {};
    std::int32_t bottom[kMostColumns] = {};
    int columns = 0;
    // Nothing in it but what the state before it gives: no DC difference, no AC coefficient
    // (a flat picture's MCU, or a refinement's single bits). Where such MCUs lie on both
    // sides of a join, another picture of the same writer may go on there as well.
    bool flat = false;
};

// Which coefficients of each block earlier scans set, for the refinement scans of a
// progressive file; a scan's own are kept apart until it has ended.
class CoefficientHistory {
  public:
    // False when the picture has too many blocks to keep them for.
    bool Reset(const Frame& frame);
    std::uint64_t Set(int component, std::uint32_t block) const {
        return set_[static_cast<std::size_t>(component)][block];
    }
    void Mark(int component, std::uint32_t block, std::uint64_t bits) {
        scan_[static_cast<std::size_t>(component)][block] |= bits;
    }
    // The scan has ended: its coefficients count as set for the scans after it.
    void EndScan();
    // A scan starts: what was marked by a scan that did not end is forgotten.
    void StartScan();
    bool Ready() const { return ready_; }

  private:
    std::vector<std::uint64_t> set_[kMostComponents];
    std::vector<std::uint64_t> scan_[kMostComponents];
    bool ready_ = false;
};

struct ScanOutcome {
    Fault fault = Fault::None;
    std::uint64_t at = 0;      // the fault's byte, or the marker after the scan
    bool ended = false;        // every MCU decoded, and the marker after them found
    bool stopped = false;      // a limit given was reached first
    // The first 512-byte block of zeros the data held, or ~0 for none.
    std::uint64_t zeroBlock = ~std::uint64_t{0};
    // The last restart marker passed (its FF), or 0 for none.
    std::uint64_t lastRestart = 0;
};

class BitReader;

class ScanDecoder {
  public:
    // end: the distance past which the file's bytes are not read (the file's end).
    ScanDecoder(WalkReader& reader, const Layout& layout, const Scan& scan, std::uint64_t end,
                CoefficientHistory* history);

    // The state at the scan's first MCU.
    McuState Start() const;
    // Decodes MCUs from state on, until a fault, the scan's end, or mcuLimit MCUs (counted
    // as state.mcu reaches it). state is left at the MCU where it stopped. Each MCU decoded
    // whole is told to onMcu(context, state before it, summary), which stops the decoding
    // by giving false; blocks of zeros are looked for from zeroBlocksFrom on.
    using McuCallback = bool (*)(void* context, const McuState& before, const McuSummary& summary);
    ScanOutcome Decode(McuState& state, std::uint32_t mcuLimit, McuCallback onMcu = nullptr,
                       void* context = nullptr, std::uint64_t zeroBlocksFrom = ~std::uint64_t{0});

    // The unit's place: MCUs a line of them, for the test that the picture goes on.
    std::uint32_t McusWide() const { return mcusWide_; }
    std::uint32_t Mcus() const { return mcus_; }

  private:
    Fault DecodeMcu(BitReader& bits, McuState& state, McuSummary& summary);
    // A block's decoding: its level and flatness added to the MCU's, and the mean of its
    // first and last rows of samples.
    struct BlockSeen {
        std::int64_t level = 0;
        bool flat = true;
        std::int32_t top = 0;
        std::int32_t bottom = 0;
    };
    Fault DecodeBlock(BitReader& bits, McuState& state, int slot, std::uint32_t block,
                      std::uint32_t blocksLeft, BlockSeen& seen);
    Fault Restart(BitReader& bits, McuState& state, std::uint64_t& at, std::uint64_t& passed);

    WalkReader& reader_;
    const Layout& layout_;
    const Scan& scan_;
    std::uint64_t end_;
    CoefficientHistory* history_;
    const HuffmanTable* dc_[kMostComponents] = {};
    const HuffmanTable* ac_[kMostComponents] = {};
    std::uint32_t mcusWide_ = 0;
    std::uint32_t mcus_ = 0;
    int dcLimit_ = 0;  // the largest DC value, dequantized, that a picture gives
};

// Takes the segment of marker code whose length field lies at distance at: a frame
// header, tables, a restart interval, or a scan header (into scan); other segments are
// passed over. False when it does not hold.
bool TakeSegment(WalkReader& reader, std::uint8_t code, std::uint64_t at, std::uint32_t length,
                 Layout& layout, Scan& scan);

}  // namespace vantrelo::jpeg
