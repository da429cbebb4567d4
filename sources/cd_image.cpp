/*
 * Presents the user data of CD sectors as one continuous run of bytes, taken from a raw image or
 * from the files a cue sheet names. Opening builds a list of regions, either of one fixed sector
 * kind or mapped sector by sector, and hands it to CdImage together with the opened files. CdImage
 * lays the regions end to end in logical offsets, and ReadAt goes back from a logical offset to
 * region, sector and file offset, copying out user bytes alone. Regions name their file by index,
 * so the file list must keep its order from opening onward.
 */
#include "sources/cd_image.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/file_services.h"
#include "sources/cue_sheet.h"
#include "sources/piece_names.h"

namespace vantrelo {
namespace {

// Sectors read at once, on the stack of whichever thread reads.
constexpr std::uint64_t kBatchSectors = 16;
// Sectors read at once while the image is mapped.
constexpr std::uint64_t kMapSectors = 448;

// Byte 15 is the mode byte, after 12 bytes of sync and 3 of address. Audio sectors have no such
// header, so the sync must match before the mode means anything.
bool IsDataSector(const std::uint8_t* sector) {
    return HasSync(sector) && (sector[15] == 1 || sector[15] == 2);
}

bool IsMode1Sector(const std::uint8_t* sector) {
    return HasSync(sector) && sector[15] == 1;
}

// Reads the kind of every sector of region, and where each stretch of kMarkEvery begins.
void MapRegion(FileHandle file, CdImage::Region& region, bool mayBeAudio) {
    region.mapped = true;
    region.kinds.resize(static_cast<std::size_t>(region.sectors));
    std::vector<std::uint8_t> block(static_cast<std::size_t>(kMapSectors * region.sectorBytes));
    for (std::uint64_t first = 0; first < region.sectors; first += kMapSectors) {
        const std::uint64_t count = std::min(kMapSectors, region.sectors - first);
        const std::size_t want = static_cast<std::size_t>(count * region.sectorBytes);
        // The copied handle gets a log of its own, so that a failed read can be traced to the
        // sectors it touched.
        ReadErrorLog failed;
        FileHandle reader = file;
        reader.readErrors = &failed;
        const std::size_t got =
            ReadFileAt(reader, region.fileOffset + first * region.sectorBytes, block.data(), want);
        // Clears what a short read left of the previous batch, so that stale bytes are not
        // classified.
        std::memset(block.data() + got, 0, want - got);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* sector = block.data() + i * region.sectorBytes;
            SectorKind kind = region.sectorBytes == kBareMode2SectorBytes
                                  ? KindOfBareSector(sector)
                                  : KindOfRawSector(sector, mayBeAudio);
            const std::uint64_t at = region.fileOffset + (first + i) * region.sectorBytes;
            // A sector read only in part, or touched by a failure, does not keep the kind guessed
            // from its bytes. Where sound is possible it counts as Audio; otherwise it is
            // Unreadable, which ReadAt fills with zeros and reports.
            if (got < (i + 1) * region.sectorBytes || failed.Overlaps(at, region.sectorBytes)) {
                kind = mayBeAudio ? SectorKind::Audio : SectorKind::Unreadable;
            }
            region.kinds[static_cast<std::size_t>(first + i)] = kind;
        }
    }
    // marks[m] is the logical offset within the region at which sector m * kMarkEvery begins.
    // ReadAt searches these and then steps through one stretch, instead of adding up lengths from
    // the region's first sector.
    std::uint64_t logical = 0;
    for (std::size_t i = 0; i < region.kinds.size(); ++i) {
        if (i % CdImage::kMarkEvery == 0) region.marks.push_back(logical);
        logical += UserDataOf(region.kinds[i]).length;
    }
    region.logicalSize = logical;
}

// Needs region.sectors set beforehand. With one length for all sectors, ReadAt can divide instead
// of searching: 300 sectors of 2,048 user bytes make 614,400.
void SetFixed(CdImage::Region& region, SectorKind kind) {
    region.mapped = false;
    region.kind = kind;
    region.logicalSize = region.sectors * UserDataOf(kind).length;
}

// How many sectors of each kind, for the report: "mode 1: 300, audio: 2000".
std::string SectorCounts(const std::vector<CdImage::Region>& regions) {
    // Indexed by the value of SectorKind, so the order must follow that enum. Kinds that share a
    // name are added up under it.
    static const char* const kNames[] = {"mode 1", "form 1", "form 2", "mode 0",    "audio",
                                         "data",   "form 1", "form 2", "unreadable"};
    std::map<std::string, std::uint64_t> counts;
    // Keeps the names in order of first appearance, which the sorted map would lose.
    std::vector<std::string> order;
    const auto count = [&](SectorKind kind, std::uint64_t n) {
        const std::string name = kNames[static_cast<int>(kind)];
        if (counts.find(name) == counts.end()) order.push_back(name);
        counts[name] += n;
    };
    for (const CdImage::Region& region : regions) {
        if (!region.mapped) {
            count(region.kind, region.sectors);
            continue;
        }
        for (SectorKind kind : region.kinds) count(kind, 1);
    }
    std::string text;
    for (const std::string& name : order) {
        text += (text.empty() ? "" : ", ") + name + ": " + std::to_string(counts[name]);
    }
    return text;
}

void AddPieces(const OpenedSource& file, SourceFacts& facts) {
    for (const std::u16string& piece : file.Facts().pieces) facts.pieces.push_back(piece);
}

// The counts are taken before the regions are moved away, and before CdImage drops those without
// user data, so audio tracks still show in the report.
ContainerOpening Opened(std::vector<std::unique_ptr<OpenedSource>> files,
                        std::vector<CdImage::Region> regions, SourceFacts facts) {
    facts.format = SourceFormat::Cd;
    facts.details.emplace_back("sectors", SectorCounts(regions));
    ContainerOpening opened;
    opened.facts = std::move(facts);
    opened.bytes = std::make_unique<CdImage>(std::move(files), std::move(regions));
    return opened;
}

// The text is cut to what was really read. The whole size is allocated first, so the caller must
// bound it.
std::string ReadWholeFile(FileHandle file, std::uint64_t size) {
    std::string text(static_cast<std::size_t>(size), '\0');
    text.resize(ReadFileAt(file, 0, text.data(), text.size()));
    return text;
}

}  // namespace

CdImage::CdImage(std::vector<std::unique_ptr<OpenedSource>> files, std::vector<Region> regions)
    : files_(std::move(files)), regions_(std::move(regions)) {
    // Each region starts where the one before it ends. Sizes of 100, 0 and 50 give starts of 0,
    // 100 and 100; dropping the empty region afterwards leaves no gap.
    for (Region& region : regions_) {
        region.logicalStart = size_;
        size_ += region.logicalSize;
    }
    // Regions that hold no user data are never looked for.
    std::erase_if(regions_, [](const Region& region) { return region.logicalSize == 0; });
}

// Returns the count clipped to the image's end, even where sectors could not be read: those bytes
// come back as zeros, and their logical ranges go to errors if it is given.
std::size_t CdImage::ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                            ReadErrorLog* errors) {
    if (offset >= size_) return 0;
    // Compares by subtraction, since offset + count could overflow.
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t position = offset;
    const std::uint64_t end = offset + count;
    std::uint8_t raw[kBatchSectors * kRawSectorBytes];
    while (position < end) {
        // Finds the first region that starts after position; the one before it holds the byte.
        const auto found = std::upper_bound(
            regions_.begin(), regions_.end(), position,
            [](std::uint64_t at, const Region& region) { return at < region.logicalStart; });
        const Region& region = *(found - 1);
        std::uint64_t within = position - region.logicalStart;
        // The sector that holds the byte at position, and how far into its user data.
        std::uint64_t sector = 0;
        if (!region.mapped) {
            // For example, within 5,000 and length 2,048 give sector 2 and 904 bytes into its user
            // data. The length is not 0 here, as the constructor removed regions without user
            // data.
            const std::uint32_t length = UserDataOf(region.kind).length;
            sector = within / length;
            within %= length;
        } else {
            // Stretches without user data repeat the same mark; upper_bound passes them all and
            // lands on the last, from which the byte can be reached.
            const std::size_t mark = static_cast<std::size_t>(
                std::upper_bound(region.marks.begin(), region.marks.end(), within) -
                region.marks.begin() - 1);
            sector = mark * kMarkEvery;
            within -= region.marks[mark];
            for (;;) {
                const std::uint32_t length =
                    UserDataOf(region.kinds[static_cast<std::size_t>(sector)]).length;
                // A sector without user data has length 0, so this test fails and the loop steps
                // over it.
                if (within < length) break;
                within -= length;
                ++sector;
            }
        }
        // The sectors that hold the bytes asked for, up to a batch: a walker's look at a
        // few bytes reads one sector, not sixteen.
        std::uint64_t batch = 0;
        // Lengths are counted from the start of the first sector, hence the added within. At 2,040
        // into a sector of 2,048, a request for 10 bytes needs 2,050 and so takes two sectors.
        for (std::uint64_t held = 0; batch < kBatchSectors && sector + batch < region.sectors &&
                                     held < within + (end - position);
             ++batch) {
            held +=
                UserDataOf(region.mapped ? region.kinds[static_cast<std::size_t>(sector + batch)]
                                         : region.kind)
                    .length;
        }
        const std::uint64_t fileAt = region.fileOffset + sector * region.sectorBytes;
        const std::size_t want = static_cast<std::size_t>(batch * region.sectorBytes);
        ReadErrorLog failed;
        FileHandle file = files_[region.file]->Handle();
        file.readErrors = &failed;
        const std::size_t got = ReadFileAt(file, fileAt, raw, want);
        std::memset(raw + got, 0, sizeof raw - got);
        // A short read may log nothing itself, so the missing tail is added as a failure;
        // otherwise its zeros would pass for data.
        if (got < want) failed.Add(fileAt + got, want - got);
        for (std::uint64_t i = 0; i < batch && position < end; ++i) {
            const std::uint8_t* stored = raw + i * region.sectorBytes;
            const SectorKind kind =
                region.mapped ? region.kinds[static_cast<std::size_t>(sector + i)] : region.kind;
            const UserData data = UserDataOf(kind);
            if (data.length == 0) continue;
            const std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(data.length - within, end - position));
            // A fixed Mode 1 region was not checked sector by sector at opening, so each sector
            // must show its sync and mode here. The overlap test covers just the bytes being
            // copied, in file offsets, while errors receives logical positions.
            const bool bad =
                kind == SectorKind::Unreadable ||
                (!region.mapped && kind == SectorKind::Mode1 && !IsMode1Sector(stored)) ||
                failed.Overlaps(fileAt + i * region.sectorBytes + data.offset + within, take);
            std::uint8_t* into = out + (position - offset);
            if (bad) {
                std::memset(into, 0, take);
                if (errors != nullptr) errors->Add(position, take);
            } else {
                std::memcpy(into, stored + data.offset + within, take);
            }
            position += take;
            // Only the first sector of a request can start partway in.
            within = 0;
        }
    }
    return count;
}

// The length is tested first because both sectors are then read from head.
bool LooksLikeCdSectors(const std::uint8_t* head, std::size_t length) {
    return length >= 2 * kRawSectorBytes && IsDataSector(head) &&
           IsDataSector(head + kRawSectorBytes);
}

// Takes over bin. Without forced, a file that does not look like CD sectors gives an empty opening
// rather than a failure.
ContainerOpening OpenCdImage(std::unique_ptr<OpenedSource> bin, bool forced) {
    const FileHandle file = bin->Handle();
    std::vector<std::uint8_t> head(2 * kRawSectorBytes, 0);
    const std::size_t held = ReadFileAt(file, 0, head.data(), head.size());
    if (!LooksLikeCdSectors(head.data(), held)) {
        if (!forced) return {};
        return ContainerOpening::Failure(
            "no raw CD sectors (2,352 bytes, each with its sync pattern) at its start");
    }
    std::vector<CdImage::Region> regions(1);
    CdImage::Region& region = regions[0];
    // A partial sector at the end is dropped: 7,100 bytes make 3 sectors, with 44 left over. The
    // check above has already seen two whole sectors, so sectors - 1 cannot wrap below.
    region.sectors = bin->Size() / kRawSectorBytes;
    // One Mode 1 track from the first sector to the last, the common data CD, needs no map;
    // anything else (Mode 2, sound after the data) is read through once to map it.
    std::uint8_t last[kRawSectorBytes] = {};
    // If this read fails, last stays zero and has no sync, so the image is mapped instead of taken
    // as pure Mode 1.
    ReadFileAt(file, (region.sectors - 1) * kRawSectorBytes, last, sizeof last);
    if (IsMode1Sector(head.data()) && IsMode1Sector(last)) {
        SetFixed(region, SectorKind::Mode1);
    } else {
        MapRegion(file, region, true);
    }
    SourceFacts facts;
    // Must come before bin is moved into files.
    AddPieces(*bin, facts);
    std::vector<std::unique_ptr<OpenedSource>> files;
    files.push_back(std::move(bin));
    return Opened(std::move(files), std::move(regions), std::move(facts));
}

ContainerOpening OpenCueSheet(const std::u16string& path, FileHandle file) {
    return OpenCueSheet(path, file, [](const std::u16string& binPath, int& error) {
        FileHandle bin = OpenExistingForReading(binPath.c_str());
        if (!bin.IsOpen()) {
            error = LastFileError();
            return std::unique_ptr<OpenedSource>();
        }
        SourceFacts facts;
        // Listed here so that AddPieces can pass the file's path on to the facts of the whole
        // image.
        facts.pieces.push_back(binPath);
        return std::make_unique<OpenedSource>(bin, std::move(facts));
    });
}

ContainerOpening OpenCueSheet(const std::u16string& path, FileHandle file,
                              const BinOpener& openBin) {
    const std::uint64_t size = GetFileSize64(file);
    // Checked before ReadWholeFile allocates that many bytes.
    if (size > kLargestCueSheet) return ContainerOpening::Failure("the cue sheet is too large");
    CueSheet sheet;
    std::string why = ParseCueSheet(ReadWholeFile(file, size), sheet);
    if (!why.empty()) return ContainerOpening::Failure(why);
    SourceFacts facts;
    facts.pieces.push_back(path);
    std::vector<std::unique_ptr<OpenedSource>> files;
    std::vector<CdImage::Region> regions;
    std::string tracks;
    for (const CueFile& named : sheet.files) {
        const std::u16string binPath = Beside(path, PathOfText(named.name));
        int error = 0;
        std::unique_ptr<OpenedSource> bin = openBin(binPath, error);
        if (bin == nullptr) {
            return ContainerOpening::Failure("'" + named.name + "', named by the cue sheet, " +
                                                 "cannot be opened: " + std::strerror(error),
                                             error);
        }
        // Stored before its tracks are laid out, since region.file and MapRegion both refer to the
        // last entry.
        files.push_back(std::move(bin));
        const std::uint64_t binSize = files.back()->Size();
        AddPieces(*files.back(), facts);
        // A track runs from its first index to the next track's; its bytes lie after those
        // of the tracks before it in the file, whose sectors may be of other sizes.
        std::uint64_t byte = 0;
        for (std::size_t t = 0; t < named.tracks.size(); ++t) {
            const CueTrack& track = named.tracks[t];
            tracks += (tracks.empty() ? "" : ", ") + std::to_string(track.number) + " " +
                      TrackModeText(track.mode);
            // The first track also holds whatever comes before its index: its pregap.
            const std::uint64_t begins = t == 0 ? 0 : track.firstSector;
            if (t > 0) {
                const CueTrack& before = named.tracks[t - 1];
                // Adds the size of the previous track, in that track's own sector size. With
                // 2,352-byte sectors and tracks 2 and 3 starting at sectors 300 and 500, byte
                // becomes 705,600 and then 1,176,000. At t == 1 the previous track is measured
                // from sector 0, to match its pregap being included.
                byte += (begins - (t == 1 ? 0 : before.firstSector)) * SectorBytesOf(before.mode);
            }
            CdImage::Region region;
            region.file = files.size() - 1;
            region.sectorBytes = SectorBytesOf(track.mode);
            region.fileOffset = byte;
            // Whole sectors left in the file from byte on; the comparison keeps the unsigned
            // subtraction from wrapping. The last track takes all of them.
            const std::uint64_t room = binSize > byte ? (binSize - byte) / region.sectorBytes : 0;
            std::uint64_t sectors = room;
            if (t + 1 < named.tracks.size()) {
                // A next track with an earlier index would wrap to a huge span and be refused by
                // the same test.
                const std::uint64_t span = named.tracks[t + 1].firstSector - begins;
                if (span > room) {
                    return ContainerOpening::Failure(
                        "track " + std::to_string(named.tracks[t + 1].number) +
                        " begins past the end of '" + named.name + "'");
                }
                sectors = span;
            }
            region.sectors = sectors;
            switch (track.mode) {
                case TrackMode::Audio:
                    SetFixed(region, SectorKind::Audio);
                    break;
                case TrackMode::Mode1Raw:
                    SetFixed(region, SectorKind::Mode1);
                    break;
                case TrackMode::Cooked:
                    SetFixed(region, SectorKind::Cooked);
                    break;
                // Mode 2 sectors can differ in form, and so in user length, within one track, so
                // they need a map. The sheet already says this is no audio track, hence false: bad
                // sectors become Unreadable.
                case TrackMode::Mode2Raw:
                case TrackMode::Mode2Bare:
                    MapRegion(files.back()->Handle(), region, false);
                    break;
            }
            regions.push_back(std::move(region));
        }
    }
    facts.details.emplace_back("tracks", tracks);
    return Opened(std::move(files), std::move(regions), std::move(facts));
}

}  // namespace vantrelo
