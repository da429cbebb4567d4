#include "sources/flat_images.h"

#include <cstring>

#include "core/file_services.h"
#include "sources/content_detection.h"
#include "sources/piece_names.h"
#include "sources/pieced_source.h"
#include "sources/vmdk_descriptor.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kFixedDisk = 2;

std::uint64_t Big(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// An extent whose sectors lie in its file as they are (on a VMFS volume too).
bool IsFlat(const VmdkExtent& extent) {
    return extent.type == "FLAT" || extent.type == "VMFS";
}

}  // namespace

ContainerOpening OpenFixedVhd(const std::u16string& path, FileHandle file) {
    const std::uint64_t size = GetFileSize64(file);
    std::uint8_t footer[512] = {};
    if (size < sizeof footer ||
        ReadFileAt(file, size - sizeof footer, footer, sizeof footer) != sizeof footer ||
        !IsVhdFooter(footer) || Big(footer + 60, 4) != kFixedDisk) {
        return {};
    }
    // The disk's size as the footer gives it; what a file cut short lacks of it is zeros,
    // told as unreadable.
    const std::uint64_t disk = Big(footer + 48, 8);
    const std::uint64_t held = disk < size - sizeof footer ? disk : size - sizeof footer;
    std::vector<PiecedSource::Piece> pieces{{path, held, 0, false}};
    if (held < disk) pieces.push_back({u"", disk - held, 0, true});
    ContainerOpening opened;
    opened.facts.format = SourceFormat::Vhd;
    opened.facts.pieces.push_back(path);
    opened.facts.details.emplace_back("disk_type", "fixed");
    opened.bytes = std::make_unique<PiecedSource>(std::move(pieces));
    return opened;
}

ContainerOpening OpenFlatVmdk(const std::u16string& path, FileHandle file) {
    std::string text;
    if (!ReadVmdkDescriptor(file, text)) return {};
    const VmdkDescriptor descriptor = ParseVmdkDescriptor(text);
    if (descriptor.extents.empty() || !descriptor.parent.empty()) return {};
    for (const VmdkExtent& extent : descriptor.extents) {
        if (!IsFlat(extent) && extent.type != "ZERO") return {};
    }
    ContainerOpening opened;
    opened.facts.format = SourceFormat::Vmdk;
    opened.facts.pieces.push_back(path);
    if (!descriptor.createType.empty()) {
        opened.facts.details.emplace_back("create_type", descriptor.createType);
    }
    std::vector<PiecedSource::Piece> pieces;
    for (const VmdkExtent& extent : descriptor.extents) {
        if (extent.sectors > (UINT64_MAX >> 9) || extent.offset > (UINT64_MAX >> 9)) {
            return ContainerOpening::Failure("the VMDK descriptor names an extent too large to be");
        }
        if (!IsFlat(extent) || extent.access == "NOACCESS") {
            pieces.push_back({u"", extent.sectors * 512, 0, false});
            continue;
        }
        const std::u16string extentPath = Beside(path, PathOfText(extent.file));
        FileHandle piece = OpenExistingForReading(extentPath.c_str());
        if (!piece.IsOpen()) {
            const int error = LastFileError();
            return ContainerOpening::Failure(
                "extent '" + extent.file +
                    "', named by the VMDK, cannot be opened: " + std::strerror(error),
                error);
        }
        CloseFile(piece);
        bool listed = false;
        for (const std::u16string& known : opened.facts.pieces)
            listed = listed || known == extentPath;
        if (!listed) opened.facts.pieces.push_back(extentPath);
        pieces.push_back({extentPath, extent.sectors * 512, extent.offset * 512, false});
    }
    opened.bytes = std::make_unique<PiecedSource>(std::move(pieces));
    return opened;
}

}  // namespace vantrelo
