// Raw CD images: the user data of their sectors, one after another, as the disc's drive
// would deliver it (2,048 bytes of each Mode 1 and Mode 2 Form 1 sector, 2,324 of each
// Form 2 sector, a sound track's 2,352), given as the BIN file or as its cue sheet.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sources/cd_sectors.h"
#include "sources/container_reader.h"

namespace vantrelo {

class CdImage : public ByteSource {
  public:
    // A stretch of a file whose sectors are alike in size (one track, or a bare BIN).
    struct Region {
        std::size_t file = 0;
        std::uint64_t fileOffset = 0;
        std::uint32_t sectorBytes = kRawSectorBytes;
        std::uint64_t sectors = 0;
        // Every sector of this kind (the sync and header of a Mode 1 one checked as it is
        // read), or each its own, as read when the image was opened.
        bool mapped = false;
        SectorKind kind = SectorKind::Mode1;
        std::vector<SectorKind> kinds;
        // Mapped: where sector i * kMarkEvery begins in the region's user data.
        std::vector<std::uint64_t> marks;
        std::uint64_t logicalStart = 0;
        std::uint64_t logicalSize = 0;
    };
    static constexpr std::uint64_t kMarkEvery = 256;

    CdImage(std::vector<std::unique_ptr<OpenedSource>> files, std::vector<Region> regions);

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                       ReadErrorLog* errors) override;

  private:
    std::vector<std::unique_ptr<OpenedSource>> files_;
    std::vector<Region> regions_;
    std::uint64_t size_ = 0;
};

// Whether bytes begin with raw CD sectors: sync and a data header at the first two sectors.
bool LooksLikeCdSectors(const std::uint8_t* head, std::size_t length);

// A BIN given alone (a file, or a split image's bytes). Without CD sectors at its start it
// is none: no bytes and no reason, unless forced.
ContainerOpening OpenCdImage(std::unique_ptr<OpenedSource> bin, bool forced);

// A cue sheet at path (file is it, open) and the BIN files it names beside it.
ContainerOpening OpenCueSheet(const std::u16string& path, FileHandle file);

// The same with the BIN files opened by openBin (given each one's path beside the sheet):
// null when it cannot be, with the operating system's error number in error.
using BinOpener = std::function<std::unique_ptr<OpenedSource>(const std::u16string&, int& error)>;
ContainerOpening OpenCueSheet(const std::u16string& path, FileHandle file,
                              const BinOpener& openBin);

}  // namespace vantrelo
