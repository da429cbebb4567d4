#include "probes/jpeg_rejoin.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "probes/jpeg_decode.h"

namespace vantrelo::jpeg {
namespace {

constexpr std::uint64_t kNone = ~std::uint64_t{0};
constexpr std::size_t kNoLaunch = ~std::size_t{0};
// The bytes of a second piece's start looked at before it is decoded.
constexpr std::size_t kQuickLook = 512;
// How far the row of MCUs after a join may differ from the row above it while it is
// decoded: the sharpest break between two rows of the first piece, times this, and a slack
// (for the samples along the edges, 6 grey levels; for a count of AC coefficients, 4).
constexpr std::int64_t kBreakRatio = 2;
constexpr std::int64_t kBreakSlackDc = 6;
constexpr std::int64_t kBreakSlackAc = 4;
// How much sharper the break at the seam may be than the picture's own in the rows about
// it (the row above and the row below): the true joins of real files measured up to 2.6
// times, where two pictures of one writer joined mostly differ more.
constexpr std::int64_t kSeamRatio = 4;
constexpr std::int64_t kRatioScale = 1000;
// A row of MCUs that differs from the row above it this many times more than the rows about
// it do (their median), a sharp break; the sharpest two are looked at.
constexpr std::int64_t kSharpBreak = 3;
constexpr std::size_t kMostSharpBreaks = 2;
// A second piece of fewer bytes proves too little: a few MCUs of other data may decode to
// the end of a picture by chance.
constexpr std::uint64_t kLeastSecondPiece = 256;
// How far back from a second piece the start of another JPEG file that holds it, or whose
// rest it may be, is looked for.
constexpr std::uint64_t kMostOtherDistance = 4u << 20;
// How far before a cut that holds the earlier cuts of its gap are tried.
constexpr std::uint64_t kMostFamilyReach = 1u << 20;
// How far before a second piece another file's second piece that holds it may begin.
constexpr std::uint64_t kMostRivalReach = 256 * 1024;
// Pairs tried between two looks at the clock.
constexpr std::uint32_t kPairsPerClock = 256;

bool IsSegmentMarker(std::uint8_t code) {
    return (code >= 0xC0 && code <= 0xCF && code != 0xC8) || (code >= 0xD9 && code <= 0xDF) ||
           code >= 0xE0;
}

bool InsideASegment(const HitContext& hit, std::uint64_t offset);

// The block boundaries of [from, to) (distances of source) where a JPEG file begins, the
// last first; the range read once, forward.
std::vector<std::uint64_t> JpegStarts(WalkReader& source, std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> starts;
    std::vector<std::uint8_t> chunk(kStructureBlockSize + 2);
    for (std::uint64_t at = from; at < to && !source.Stopped(); at += kStructureBlockSize) {
        const std::uint64_t left = source.Available() > at ? source.Available() - at : 0;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        if (count < 3 || !source.Read(at, chunk.data(), count)) break;
        for (std::uint64_t start = (at + kZeroBlock - 1) / kZeroBlock * kZeroBlock;
             start < std::min(to, at + kStructureBlockSize) && start - at + 3 <= count; start += kZeroBlock) {
            const std::uint8_t* bytes = chunk.data() + (start - at);
            if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) starts.push_back(start);
        }
    }
    std::reverse(starts.begin(), starts.end());
    return starts;
}

// Where a cut in the data of the scan that faults may lie: the block boundaries up to
// kMostCutDistance before the fault (it may be found a few bytes before the byte it begins
// in), after the last restart marker that came in its turn, and at or before the first
// block of zeros (a cut that unused blocks follow reads on through them).
struct CutWindow {
    std::uint64_t earliest = 0;
    std::uint64_t latest = 0;
    bool empty = true;
};

CutWindow ScanCuts(const JpegReading& reading, std::uint64_t source) {
    const FirstFault& fault = reading.fault;
    const Scan& scan = reading.scans[static_cast<std::size_t>(fault.scan)];
    CutWindow window;
    std::uint64_t latest = std::min(fault.at + 64, source - 1);
    if (fault.zeroBlock < latest) latest = fault.zeroBlock;
    std::uint64_t earliest = latest > kMostCutDistance ? latest - kMostCutDistance : 0;
    earliest = std::max({earliest, scan.dataStart, fault.lastRestart + 1, kZeroBlock});
    window.earliest = (earliest + kZeroBlock - 1) / kZeroBlock * kZeroBlock;
    window.latest = latest / kZeroBlock * kZeroBlock;
    window.empty = window.earliest > window.latest;
    return window;
}

// How far the picture along an MCU's top edge differs from that along the bottom edge of the
// MCU above it: the mean over the columns of blocks.
std::int64_t Mismatch(const McuSummary& below, const McuSummary& above) {
    const int columns = std::max(1, std::min(below.columns, above.columns));
    std::int64_t sum = 0;
    for (int c = 0; c < columns; ++c) sum += std::llabs(std::int64_t{below.top[c]} - above.bottom[c]);
    return sum / columns;
}

// How a second piece goes on from a cut: whether the scan decodes to its end with the row
// of MCUs across the join continuing the picture, and how sharp the break there is against
// the picture's own about it (times kRatioScale).
struct Seam {
    bool holds = false;
    std::int64_t ratio = 0;
    std::uint64_t end = 0;  // where the scan's data ends (its marker), in the joined file
};

// The cuts in the data of the scan where a file's reading faults: the decoder's state at
// the last MCU before each, the first piece's MCUs, and tries of second pieces from them.
class ScanCutsTried {
  public:
    explicit ScanCutsTried(const JpegReading& reading)
        : reading_(reading), scan_(reading.scans[static_cast<std::size_t>(reading.fault.scan)]) {}

    // Decodes the first piece's part of the scan again, from its start to the fault.
    void Prepare(WalkReader& reader, const CutWindow& window);
    const Scan& TheScan() const { return scan_; }
    // The launch for a cut at a block boundary of the window, or kNoLaunch.
    std::size_t LaunchFor(std::uint64_t cut) const;
    // Whether the second piece's first bytes may be this scan's entropy-coded data; the
    // reader is joined.
    bool QuickResume(WalkReader& reader);
    // Decodes on from the launch into the second piece the reader is joined to; the bytes
    // it decoded are added to work.
    Seam Try(WalkReader& reader, std::size_t launch, std::uint64_t& work);
    // Where the first piece's picture breaks sharply from one row of MCUs to the next, before
    // the distance before: the windows of cuts about the sharpest such breaks, where a cut
    // lies that the blocks of another picture of the same writer follow (its data decodes
    // on with no fault, far past the cut).
    std::vector<CutWindow> SharpBreaks(std::uint64_t before) const;

  private:
    struct Trial;
    static bool Record(void* context, const McuState& before, const McuSummary& summary);
    static bool RecordTrial(void* context, const McuState& before, const McuSummary& summary);
    CoefficientHistory* History() const {
        return reading_.history.Ready() ? const_cast<CoefficientHistory*>(&reading_.history) : nullptr;
    }

    const JpegReading& reading_;
    const Scan& scan_;
    std::uint64_t firstCut_ = 0;
    std::vector<McuState> launches_;  // for each block boundary from firstCut_ on, 512 apart
    std::size_t recorded_ = 0;        // launches_ set so far, while preparing
    McuState last_;                   // the last MCU's state met, while preparing
    bool haveLast_ = false;
    std::vector<McuSummary> mcus_;  // the first piece's, as decoded
    std::vector<std::uint64_t> starts_;  // where each begins (the next byte then)
    std::vector<std::int64_t> rowBreaks_;  // each row's mean difference from the row above
    std::uint64_t RowStart(std::uint32_t row) const {
        const std::size_t mcu = std::min<std::size_t>(std::size_t{row} * wide_, starts_.size() - 1);
        return starts_[mcu];
    }
    std::uint32_t wide_ = 1;         // MCUs a row
    // For each row of the first piece from the second on, the sharpest break between two
    // rows up to it: the most of their MCUs' mean difference from the MCU above.
    std::vector<std::int64_t> sharpest_;
    std::vector<McuSummary> trialMcus_;
    // Each second piece's start: not yet looked at (0), looks like entropy-coded data (1),
    // does not (2); from quickBase_ on, 512 bytes apart.
    std::vector<std::uint8_t> quick_;
    std::uint64_t quickBase_ = 0;
};

// One try's look at the rows of MCUs about the join: the row after it (the seam's, each of
// its MCUs below one of the first piece) and the row after that.
struct ScanCutsTried::Trial {
    const ScanCutsTried* cuts = nullptr;
    std::uint32_t launch = 0;  // the MCU the try starts at
    std::int64_t limit = -1;   // the seam row's most difference, in all; negative: none
    std::int64_t seam = 0;
    std::uint32_t seamMcus = 0;
    std::int64_t below = 0;
    std::uint32_t belowMcus = 0;
    bool broken = false;
    int flat = 0;  // of the launch MCU and the one after it, how many are flat
};

bool ScanCutsTried::Record(void* context, const McuState& before, const McuSummary& summary) {
    auto& cuts = *static_cast<ScanCutsTried*>(context);
    cuts.mcus_.push_back(summary);
    cuts.starts_.push_back(before.at.next);
    // The cuts that lie before this MCU's next byte take the MCU before it.
    while (cuts.recorded_ < cuts.launches_.size() &&
           cuts.firstCut_ + kZeroBlock * cuts.recorded_ < before.at.next) {
        if (cuts.haveLast_) cuts.launches_[cuts.recorded_] = cuts.last_;
        ++cuts.recorded_;
    }
    cuts.last_ = before;
    cuts.haveLast_ = true;
    return true;
}

void ScanCutsTried::Prepare(WalkReader& reader, const CutWindow& window) {
    ScanDecoder decoder(reader, reading_.layout, scan_, reader.Available(), History());
    wide_ = std::max<std::uint32_t>(decoder.McusWide(), 1);
    firstCut_ = window.earliest;
    McuState none;
    none.at.next = kNone;
    launches_.assign(static_cast<std::size_t>((window.latest - window.earliest) / kZeroBlock + 1), none);
    McuState state = decoder.Start();
    decoder.Decode(state, ~std::uint32_t{0}, Record, this);
    // The MCU where the fault lies begins before the cuts after it.
    Record(this, state, McuSummary{});
    mcus_.pop_back();
    starts_.pop_back();
    for (; recorded_ < launches_.size(); ++recorded_) launches_[recorded_] = last_;
    const auto rows = static_cast<std::uint32_t>(mcus_.size() / wide_);
    std::int64_t sharpest = 0;
    rowBreaks_.assign(rows, 0);
    for (std::uint32_t row = 1; row < rows; ++row) {
        std::int64_t sum = 0;
        for (std::uint32_t m = row * wide_; m < (row + 1) * wide_; ++m) sum += Mismatch(mcus_[m], mcus_[m - wide_]);
        rowBreaks_[row] = sum / wide_;
        sharpest = std::max(sharpest, sum / wide_);
        sharpest_.push_back(sharpest);
    }
}

std::vector<CutWindow> ScanCutsTried::SharpBreaks(std::uint64_t before) const {
    // Each row's break against the median of the three rows above it and below it.
    struct Break {
        std::int64_t score;
        std::uint32_t row;
    };
    std::vector<Break> breaks;
    const bool dc = scan_.ss == 0 && scan_.ah == 0;
    const std::int64_t slack = dc ? kBreakSlackDc : kBreakSlackAc;
    const auto rows = static_cast<std::uint32_t>(rowBreaks_.size());
    for (std::uint32_t row = 2; row + 1 < rows; ++row) {
        std::int64_t around[6];
        int count = 0;
        for (std::uint32_t near = std::max<std::uint32_t>(row, 4) - 3; near <= std::min(row + 3, rows - 1); ++near) {
            if (near != row && near >= 1) around[count++] = rowBreaks_[near];
        }
        for (int i = 1; i < count; ++i) {  // the few values in order
            for (int j = i; j > 0 && around[j - 1] > around[j]; --j) std::swap(around[j - 1], around[j]);
        }
        const std::int64_t median = around[count / 2];
        const std::int64_t score = (rowBreaks_[row] + slack) * kRatioScale / (median + slack);
        if (score >= kSharpBreak * kRatioScale) breaks.push_back({score, row});
    }
    std::sort(breaks.begin(), breaks.end(), [](const Break& a, const Break& b) { return a.score > b.score; });
    std::vector<CutWindow> windows;
    for (const Break& sharp : breaks) {
        if (windows.size() == kMostSharpBreaks) break;
        // From the row above the break to the end of its own: the cut lies in one of them.
        CutWindow window;
        window.earliest = RowStart(sharp.row - 1) / kZeroBlock * kZeroBlock;
        window.latest = std::min(RowStart(sharp.row + 1) + kZeroBlock - 1, before - kZeroBlock) / kZeroBlock * kZeroBlock;
        window.empty = window.earliest > window.latest || window.earliest < firstCut_;
        if (!window.empty) windows.push_back(window);
    }
    return windows;
}

std::size_t ScanCutsTried::LaunchFor(std::uint64_t cut) const {
    if (cut < firstCut_ || (cut - firstCut_) % kZeroBlock != 0) return kNoLaunch;
    const auto index = static_cast<std::size_t>((cut - firstCut_) / kZeroBlock);
    if (index >= launches_.size() || launches_[index].at.next == kNone) return kNoLaunch;
    return index;
}

// Not all zeros, an FF only before a stuffed 00, a restart marker (where the scan has them)
// or a marker that may end a scan (the EOI, tables, the next scan's header), and bytes of the
// upper half as entropy-coded data has them (text has none). Each place is looked at once,
// for every cut that tries it.
bool ScanCutsTried::QuickResume(WalkReader& reader) {
    const std::uint64_t resume = reader.ResumeAt();
    if (quick_.empty()) quickBase_ = resume - resume % kZeroBlock;
    if (resume < quickBase_) {  // a place before the first looked at: room for it
        const std::uint64_t base = resume - resume % kZeroBlock;
        quick_.insert(quick_.begin(), static_cast<std::size_t>((quickBase_ - base) / kZeroBlock), 0);
        quickBase_ = base;
    }
    if ((resume - quickBase_) % kZeroBlock != 0) return true;
    const auto index = static_cast<std::size_t>((resume - quickBase_) / kZeroBlock);
    if (index >= quick_.size()) quick_.resize(index + 1024, 0);
    if (quick_[index] != 0) return quick_[index] == 1;
    std::uint8_t bytes[kQuickLook + 1];
    const std::uint64_t cut = reader.JoinAt();
    const std::uint64_t left = reader.Available() - cut;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof bytes));
    bool looks = count > 0 && reader.Read(cut, bytes, count);
    std::size_t upper = 0;
    std::size_t looked = 0;
    bool zeros = true;
    for (std::size_t i = 0; looks && i < count; ++i, ++looked) {
        zeros = zeros && bytes[i] == 0;
        upper += bytes[i] >= 0x80 ? 1 : 0;
        if (bytes[i] != 0xFF || i + 1 == count) continue;
        const std::uint8_t next = bytes[i + 1];
        if (next == 0x00) {
            ++i;
        } else if (next >= 0xD0 && next <= 0xD7) {
            looks = scan_.restartInterval != 0;
            ++i;
        } else if (next != 0xFF) {
            // The scan ends here: at the end of the picture, or before the tables and the
            // header of the next scan.
            looks = next == 0xD9 || next == 0xC4 || next == 0xDA || next == 0xDB || next == 0xDD;
            break;
        }
    }
    if (looks && looked >= kQuickLook / 2) looks = !zeros && upper * 16 >= looked;
    quick_[index] = looks ? 1 : 2;
    return looks;
}

bool ScanCutsTried::RecordTrial(void* context, const McuState& before, const McuSummary& summary) {
    auto& trial = *static_cast<Trial*>(context);
    ScanCutsTried& cuts = *const_cast<ScanCutsTried*>(trial.cuts);
    const std::uint32_t wide = cuts.wide_;
    const std::uint32_t m = before.mcu;
    const std::uint32_t i = m - trial.launch;
    if (i < 2) trial.flat += summary.flat ? 1 : 0;
    if (i >= 2 * wide) return true;
    cuts.trialMcus_.push_back(summary);
    if (i < wide) {
        if (m < wide || m - wide >= cuts.mcus_.size()) return true;
        trial.seam += Mismatch(summary, cuts.mcus_[m - wide]);
        ++trial.seamMcus;
        // Past the limit, the row cannot come back within it.
        trial.broken = trial.limit >= 0 && trial.seam > trial.limit;
        return !trial.broken;
    }
    trial.below += Mismatch(summary, cuts.trialMcus_[i - wide]);
    ++trial.belowMcus;
    return true;
}

Seam ScanCutsTried::Try(WalkReader& reader, std::size_t launchIndex, std::uint64_t& work) {
    const McuState& launch = launches_[launchIndex];
    const bool dc = scan_.ss == 0 && scan_.ah == 0;
    const std::int64_t slack = dc ? kBreakSlackDc : kBreakSlackAc;
    Trial trial;
    trial.cuts = this;
    trial.launch = launch.mcu;
    const std::uint32_t rowsBefore = launch.mcu / wide_;
    if (rowsBefore >= 2 && rowsBefore - 2 < sharpest_.size()) {
        trial.limit = (kBreakRatio * sharpest_[rowsBefore - 2] + slack) * wide_;
    }
    trialMcus_.clear();
    ScanDecoder decoder(reader, reading_.layout, scan_, reader.Available(), History());
    McuState state = launch;
    const ScanOutcome outcome =
        decoder.Decode(state, ~std::uint32_t{0}, RecordTrial, &trial, reader.JoinAt());
    Seam seam;
    seam.end = outcome.at;
    work += outcome.at > launch.at.next ? outcome.at - launch.at.next : 0;
    // A block of zeros after the join: the blocks of a gap, read on through.
    if (!outcome.ended || trial.broken || outcome.zeroBlock != kNone) return seam;
    // A join among flat MCUs is not this picture's more than any other's of its writer.
    if (trial.flat == 2 && (launch.mcu == 0 || mcus_[launch.mcu - 1].flat)) return seam;
    // The seam's row against the row above it and the row below it.
    std::int64_t above = 0;
    std::uint32_t aboveMcus = 0;
    for (std::uint32_t m = launch.mcu - std::min(launch.mcu, wide_); m < launch.mcu; ++m) {
        if (m < wide_) continue;
        above += Mismatch(mcus_[m], mcus_[m - wide_]);
        ++aboveMcus;
    }
    std::int64_t about = -1;
    if (aboveMcus > 0) about = above / aboveMcus;
    if (trial.belowMcus > 0) about = std::max(about, trial.below / trial.belowMcus);
    seam.ratio = kRatioScale;
    if (trial.seamMcus > 0 && about >= 0) {
        seam.ratio = (trial.seam / trial.seamMcus + slack) * kRatioScale / (about + slack);
    }
    seam.holds = seam.ratio <= kSeamRatio * kRatioScale;
    return seam;
}

class JpegJoinProof final : public JoinProof {
  public:
    JpegJoinProof(WalkReader& reader, const JpegReading& reading, StructureWalker walk,
                  std::uint64_t marker)
        : reading_(reading), walk_(walk), marker_(marker), hit_(reader.Hit()),
          deadline_(std::chrono::steady_clock::now() + kMostLookTime) {}

    // For a fault in a scan's data: the window of cuts FindJoin tries, and that of their
    // families.
    void TryInScan(WalkReader& reader, const CutWindow& window) {
        CutWindow families = window;
        const Scan& scan = reading_.scans[static_cast<std::size_t>(reading_.fault.scan)];
        families.earliest = window.earliest - std::min(window.earliest - scan.dataStart, kMostFamilyReach);
        families.earliest = std::max((families.earliest + kZeroBlock - 1) / kZeroBlock * kZeroBlock, kZeroBlock);
        familyFrom_ = families.earliest;
        familyTo_ = window.latest;
        scanCuts_ = std::make_unique<ScanCutsTried>(reading_);
        scanCuts_->Prepare(reader, families);
    }
    // For a fault among the segments.
    void TryAmongSegments(std::uint64_t earliest, std::uint64_t latest) {
        familyFrom_ = (earliest + kZeroBlock - 1) / kZeroBlock * kZeroBlock;
        familyTo_ = latest;
    }
    std::vector<CutWindow> SharpBreaks(std::uint64_t before) const {
        return scanCuts_ != nullptr ? scanCuts_->SharpBreaks(before) : std::vector<CutWindow>{};
    }

    bool Plausible(WalkReader& reader) override {
        std::uint8_t bytes[2];
        std::uint64_t at = marker_;
        if (!reader.Read(at, bytes, 2) || bytes[0] != 0xFF) return false;
        for (int fill = 0; bytes[1] == 0xFF && fill < 16; ++fill) {
            if (!reader.Read(++at, bytes, 2)) return false;
        }
        return IsSegmentMarker(bytes[1]);
    }

    bool Holds(WalkReader& reader) override {
        if (++pairs_ % kPairsPerClock == 0 && std::chrono::steady_clock::now() > deadline_) givenUp_ = true;
        if (work_ > kMostLookWork) givenUp_ = true;
        HeldFile file;
        if (givenUp_ || !Proves(reader, file) || !FamilyAgrees(reader, file)) return false;
        if (std::find(heldFiles_.begin(), heldFiles_.end(), file) == heldFiles_.end()) heldFiles_.push_back(file);
        return true;
    }

    bool GivenUp() const override { return givenUp_; }
    // Whether pairs that hold give files of other bytes: a JPEG file's proof is not a
    // checksum, and two that differ tell that one of them is wrong (a cut in a segment
    // whose bytes nothing checks, a small picture a few MCUs of other data may end), so
    // neither is taken. Copies of the same rest are one.
    bool Disagree() const { return heldFiles_.size() > 1 || ambiguous_; }

  private:
    struct HeldFile {
        std::uint64_t size = 0;
        std::uint64_t hash = 0;
        bool operator==(const HeldFile&) const = default;
    };
    // The proof of the pair the reader is joined at; file: the bytes it gives.
    bool Proves(WalkReader& reader, HeldFile& file);
    // Whether no other cut with the same gap proves a file of other bytes: where the blocks
    // between the pieces are another picture's of the same writer, the first piece reads on
    // through them with no fault, and a cut before or after the true one with that gap may
    // decode as well (as many of the file's own bytes left out as of the other's kept).
    bool FamilyAgrees(WalkReader& reader, const HeldFile& file);
    static std::uint64_t FileHash(WalkReader& reader, std::uint64_t size);
    bool RestHolds(WalkReader& reader, const Seam& seam, std::uint64_t& size);
    // Whether another file's faulty scan is coded as this one's: the same components, the
    // same scan and the same Huffman tables (its data then decodes as this one's would).
    bool SameWriter(const JpegReading& theirs) const;
    bool TakenByAnother(WalkReader& reader, const Seam& seam);
    bool WholeDecodes(WalkReader& reader);

    const JpegReading& reading_;
    StructureWalker walk_;
    std::uint64_t marker_;  // a cut among the segments: where the marker after them lies
    const HitContext& hit_;
    std::chrono::steady_clock::time_point deadline_;
    std::uint64_t work_ = 0;  // the bytes the look's decoding has read
    std::uint32_t pairs_ = 0;
    bool givenUp_ = false;
    JpegReading joinedReading_;
    JpegReading otherReading_;
    JpegReading wholeReading_;
    std::unique_ptr<ScanCutsTried> scanCuts_;
    std::vector<HeldFile> heldFiles_;  // the files the pairs that held give, each once
    bool ambiguous_ = false;           // a pair and an earlier one of its gap gave other files
    std::uint64_t familyFrom_ = 0;     // the cuts a family is tried at
    std::uint64_t familyTo_ = 0;
    // Blocks for the readers that look at other files about a second piece.
    std::vector<std::uint8_t> otherBlocks_;
};

bool JpegJoinProof::SameWriter(const JpegReading& theirs) const {
    if (reading_.fault.scan < 0) return false;
    const Scan& ours = reading_.scans[static_cast<std::size_t>(reading_.fault.scan)];
    const Scan& other = theirs.scans[static_cast<std::size_t>(theirs.fault.scan)];
    const Frame& a = reading_.layout.frame;
    const Frame& b = theirs.layout.frame;
    if (a.count != b.count || ours.count != other.count ||
        ours.ss != other.ss || ours.se != other.se || ours.ah != other.ah || ours.al != other.al) {
        return false;
    }
    for (int c = 0; c < a.count; ++c) {
        if (a.components[c].h != b.components[c].h || a.components[c].v != b.components[c].v) return false;
    }
    auto same = [&](int x, int y) {
        if (x < 0 || y < 0) return x == y;
        const HuffmanTable& p = reading_.layout.tables[static_cast<std::size_t>(x)];
        const HuffmanTable& q = theirs.layout.tables[static_cast<std::size_t>(y)];
        return std::equal(std::begin(p.maxCode), std::end(p.maxCode), std::begin(q.maxCode)) &&
               std::equal(std::begin(p.symbols), std::end(p.symbols), std::begin(q.symbols));
    };
    for (int s = 0; s < ours.count; ++s) {
        if (!same(ours.dcTable[s], other.dcTable[s]) || !same(ours.acTable[s], other.acTable[s])) return false;
    }
    return true;
}

bool JpegJoinProof::Proves(WalkReader& reader, HeldFile& file) {
    Seam seam;
    seam.ratio = kSeamRatio * kRatioScale;
    if (scanCuts_ != nullptr && reader.JoinAt() >= scanCuts_->TheScan().dataStart) {
        const std::size_t launch = scanCuts_->LaunchFor(reader.JoinAt());
        if (launch == kNoLaunch || !scanCuts_->QuickResume(reader)) return false;
        ++checked;
        seam = scanCuts_->Try(reader, launch, work_);
        if (!seam.holds) return false;
    } else {
        // A cut among the segments: a second piece of unused blocks is none.
        if (reader.AllZeros(reader.JoinAt(), std::min(reader.Available(), reader.JoinAt() + kZeroBlock))) {
            return false;
        }
        ++checked;
    }
    // The whole file, read from its start as one, to its EOI: every scan after the cut's.
    JpegReading& joined = joinedReading_;
    ReadFromStart(reader, reader.Available(), joined);
    if (!joined.endOfImage) {
        work_ += joined.fault.at;
        return false;
    }
    std::uint64_t size = 0;
    const bool rest = RestHolds(reader, seam, size);
    work_ += 2 * size;  // its reading and libjpeg-turbo's
    if (!rest) return false;
    if (RepeatsTheStart(reader, reader.JoinAt(), reader.ResumeAt())) return false;
    file = {size, FileHash(reader, size)};
    return true;
}


bool JpegJoinProof::FamilyAgrees(WalkReader& reader, const HeldFile& file) {
    const std::uint64_t cut = reader.JoinAt();
    const std::uint64_t resume = reader.ResumeAt();
    const std::uint64_t gap = resume - cut;
    bool agrees = true;
    for (std::uint64_t other = familyFrom_; other <= familyTo_ && agrees; other += kZeroBlock) {
        if (other == cut || other < kZeroBlock) continue;
        if (std::chrono::steady_clock::now() > deadline_ || work_ > kMostLookWork) givenUp_ = true;
        if (givenUp_ || reader.Stopped()) {
            agrees = false;  // a family not tried to its end proves nothing
            break;
        }
        reader.Join(other, other + gap);
        HeldFile theirs;
        if (Proves(reader, theirs) && !(theirs == file)) {
            ambiguous_ = true;
            agrees = false;
        }
    }
    reader.Join(cut, resume);
    return agrees;
}

// The segments after the scan hold to the EOI, libjpeg-turbo decodes the whole without a
// complaint, and the second piece is this file's own. size: the joined file's.
bool JpegJoinProof::RestHolds(WalkReader& reader, const Seam& seam, std::uint64_t& size) {
    const WalkResult walked = walk_(reader);
    if (walked.status != WalkStatus::Holds || walked.size < reader.JoinAt() + kLeastSecondPiece) {
        return false;
    }
    size = walked.size;
    if (DecodeJpeg(reader, walked.size).verdict != DecodeCheck::Verdict::Clean) return false;
    if (InsideASegment(hit_, hit_.hitOffset + reader.ResumeAt())) return false;
    return !TakenByAnother(reader, seam);
}

// The file the reader reads, in the pieces it is joined at, reads from its start to its EOI
// with no fault, its segments hold, and libjpeg-turbo decodes it.
bool JpegJoinProof::WholeDecodes(WalkReader& reader) {
    ReadFromStart(reader, reader.Available(), wholeReading_);
    if (!wholeReading_.endOfImage) {
        work_ += wholeReading_.fault.at;
        return false;
    }
    const WalkResult walked = walk_(reader);
    work_ += 2 * walked.size;  // its reading and libjpeg-turbo's
    return walked.status == WalkStatus::Holds &&
           DecodeJpeg(reader, walked.size).verdict == DecodeCheck::Verdict::Clean;
}

// FNV-1a over the file's bytes as the reader reads them.
std::uint64_t JpegJoinProof::FileHash(WalkReader& reader, std::uint64_t size) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    std::uint8_t block[4096];
    for (std::uint64_t done = 0; done < size;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, size - done));
        if (!reader.Read(done, block, count)) return 0;
        for (std::size_t i = 0; i < count; ++i) hash = (hash ^ block[i]) * 0x100000001B3u;
        done += count;
    }
    return hash;
}

// True when the second piece is another JPEG file's rest: that file begins, at a block
// boundary, before the second piece (not where this one does), and either it decodes whole
// by itself with the second piece inside it (another picture of the same camera, with the
// same headers; the file a preview picture is kept in), or its own first piece goes on, with
// a smoother seam, into a second piece that holds this one's start and decodes whole
// (another picture of the same writer and width, whose MCUs may go on from this one's where
// the two are alike).
bool JpegJoinProof::TakenByAnother(WalkReader& reader, const Seam& seam) {
    const std::uint64_t hit = hit_.hitOffset;
    const std::uint64_t resume = hit + reader.ResumeAt();
    if (otherBlocks_.empty()) otherBlocks_.resize(2 * kStructureBlockSize);
    HitContext look = hit_;
    look.hitOffset = resume - std::min(resume, kMostOtherDistance);
    look.window = nullptr;
    look.windowHeld = 0;
    look.walkBlock = otherBlocks_.data();
    look.rejoin = false;
    WalkReader source(look);
    for (const std::uint64_t distance : JpegStarts(source, 0, resume - look.hitOffset)) {
        const std::uint64_t at = look.hitOffset + distance;
        if (at == hit) continue;
        HitContext there = look;
        there.hitOffset = at;
        there.walkBlock = otherBlocks_.data() + kStructureBlockSize;
        WalkReader other(there);
        const WalkResult walked = walk_(other);
        if (walked.status == WalkStatus::Holds && at + walked.size > resume &&
            DecodeJpeg(other, walked.size).verdict == DecodeCheck::Verdict::Clean) {
            return true;
        }
        if (source.Stopped() || other.Stopped()) return false;
        // Its own first piece, where its data faults: whether its rest goes on from there
        // through the second piece, begun at it or before.
        JpegReading& theirs = otherReading_;
        ReadFromStart(other, other.SourceAvailable(), theirs);
        if (theirs.fault.scan < 0 || !theirs.decodable || !SameWriter(theirs)) continue;
        const CutWindow window = ScanCuts(theirs, other.SourceAvailable());
        const std::uint64_t theirResume = resume - at;
        if (window.empty || window.latest >= theirResume) continue;
        ScanCutsTried cuts(theirs);
        cuts.Prepare(other, window);
        const std::uint64_t reach = std::min(theirResume - window.latest - kZeroBlock, kMostRivalReach);
        for (std::uint64_t back = 0; back <= reach && !other.Stopped() && !givenUp_; back += kZeroBlock) {
            for (std::uint64_t cut = window.earliest; cut <= window.latest; cut += kZeroBlock) {
                const std::size_t launch = cuts.LaunchFor(cut);
                if (launch == kNoLaunch) continue;
                other.Join(cut, theirResume - back);
                if (!cuts.QuickResume(other)) break;  // the same start for every cut
                const Seam theirSeam = cuts.Try(other, launch, work_);
                // Theirs through this second piece's start (from it or before it), with a
                // smoother seam than this one's, and the whole of it decoding.
                const bool through = theirSeam.end - cut > back;
                if (theirSeam.holds && through && theirSeam.ratio < seam.ratio && WholeDecodes(other)) return true;
            }
            if (std::chrono::steady_clock::now() > deadline_ || work_ > kMostLookWork) givenUp_ = true;
        }
        other.Unjoin();
        // A look not made to its end proves nothing: the second piece is not taken.
        if (givenUp_) return true;
    }
    return false;
}

// True when the source's byte at offset lies inside a segment of a JPEG file that begins, at
// a block boundary, less than kMostOtherDistance before it: a preview picture kept in its
// segments (a hit there), or a thumbnail's data (a second piece there), which is part of
// that file, carved whole (from both its pieces, where it is in two).
bool InsideASegment(const HitContext& hit, std::uint64_t offset) {
    std::vector<std::uint8_t> block(kStructureBlockSize);
    HitContext look = hit;
    look.hitOffset = offset - std::min(offset, kMostOtherDistance);
    look.window = nullptr;
    look.windowHeld = 0;
    look.walkBlock = block.data();
    look.rejoin = false;
    WalkReader source(look);
    const std::uint64_t target = offset - look.hitOffset;
    for (const std::uint64_t start : JpegStarts(source, 0, target)) {
        std::uint8_t bytes[4];
        // Its segments, by their lengths, up to the first scan or past the hit.
        for (std::uint64_t at = start + 2; at < target;) {
            if (!source.Read(at, bytes, 4) || bytes[0] != 0xFF) break;
            const std::uint64_t end = at + 2 + ((std::uint64_t{bytes[2]} << 8) | bytes[3]);
            if (bytes[1] == 0xDA || bytes[1] == 0xD9 || bytes[1] < 0xC0) break;
            // A segment over the hit that ends where another begins: the file's own.
            if (end > target) return source.Read(end, bytes, 2) && bytes[0] == 0xFF && IsSegmentMarker(bytes[1]);
            at = end;
        }
    }
    return false;
}

// The join found, or none where the pairs that held disagree.
JoinFound Agreed(JoinFound found, const JpegJoinProof& proof) {
    if (proof.Disagree()) {
        found.joinAt = found.resumeAt = 0;
        found.held = 0;
    }
    return found;
}

}  // namespace

JoinFound LookForSecondPiece(WalkReader& reader, const JpegReading& reading, StructureWalker walk) {
    const FirstFault& fault = reading.fault;
    if (InsideASegment(reader.Hit(), reader.Hit().hitOffset)) return {};
    const std::uint64_t source = reader.SourceAvailable();
    if (fault.scan >= 0) {
        const CutWindow window = ScanCuts(reading, source);
        if (window.empty) return {};
        JpegJoinProof proof(reader, reading, walk, 0);
        proof.TryInScan(reader, window);
        if (reader.Stopped()) return {};
        // The first piece's bytes kept at hand from the MCU before the first cut on.
        const std::uint64_t keep = window.earliest - std::min(window.earliest, kZeroBlock * 4);
        JoinFound found = FindJoin(reader, keep, window.earliest, window.latest, kNone, proof);
        // And about where the picture breaks before that (each cut once), the nearest second
        // piece of all.
        std::vector<CutWindow> sharps = proof.SharpBreaks(window.earliest);
        std::sort(sharps.begin(), sharps.end(),
                  [](const CutWindow& a, const CutWindow& b) { return a.earliest < b.earliest; });
        for (std::size_t k = 1; k < sharps.size(); ++k) {
            if (sharps[k].earliest <= sharps[k - 1].latest) {
                sharps[k].earliest = sharps[k - 1].latest + kZeroBlock;
                sharps[k].empty = sharps[k].earliest > sharps[k].latest;
            }
        }
        for (const CutWindow& sharp : sharps) {
            if (sharp.empty) continue;
            if (reader.Stopped() || proof.GivenUp()) break;
            const JoinFound there = FindJoin(reader, sharp.earliest, sharp.earliest, sharp.latest, kNone, proof);
            if (there.held > 0 && (found.held == 0 || there.resumeAt < found.resumeAt)) {
                found.joinAt = there.joinAt;
                found.resumeAt = there.resumeAt;
            }
            found.held += there.held;
            found.tried += there.tried;
            found.checked = there.checked;  // the proof's count, of all the looks
        }
        return Agreed(found, proof);
    }
    // Among the segments: after the last that held, up to where the marker after the one
    // that failed would be, or the first block of zeros before it; the cuts past a
    // segment's length share where the next begins.
    const bool fieldsFailed = fault.nextMarker > fault.at;
    const std::uint64_t marker = fault.nextMarker;
    const std::uint64_t sharedFrom = fieldsFailed ? fault.at + 4 : fault.segment + 4;
    std::uint64_t latest = std::min(marker, source - 1);
    for (std::uint64_t block = (fault.segment + kZeroBlock) / kZeroBlock * kZeroBlock; block < latest;
         block += kZeroBlock) {
        if (reader.AllZeros(block, std::min(block + kZeroBlock, source))) {
            latest = block;
            break;
        }
    }
    JpegJoinProof proof(reader, reading, walk, marker);
    proof.TryAmongSegments(fault.segment + 1, latest);
    return Agreed(FindJoin(reader, fault.segment + 1, fault.segment + 1, latest, sharedFrom, proof), proof);
}

}  // namespace vantrelo::jpeg
