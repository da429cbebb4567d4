#include <cerrno>
#include <cstring>
#include <vector>

#include "core/file_services.h"
#include "sources/cd_image.h"
#include "sources/content_detection.h"
#include "sources/flat_images.h"
#include "sources/library_readers.h"
#include "sources/opened_source.h"
#include "sources/piece_names.h"
#include "sources/split_image.h"

namespace vantrelo {
namespace {

// Whether this build has the library that reads format (our own readers are always there).
bool LibraryBuiltIn(SourceFormat format) {
    switch (format) {
        case SourceFormat::Ewf:
#ifdef VANTRELO_HAVE_LIBEWF
            return true;
#else
            return false;
#endif
        case SourceFormat::Aff:
        case SourceFormat::Vmdk:
#ifdef VANTRELO_HAVE_LIBTSK
            return true;
#else
            return false;
#endif
        case SourceFormat::Vhd:
        case SourceFormat::Vhdx:
#ifdef VANTRELO_HAVE_LIBVHDI
            return true;
#else
            return false;
#endif
        case SourceFormat::Qcow2:
#ifdef VANTRELO_HAVE_LIBQCOW
            return true;
#else
            return false;
#endif
        default:
            return true;
    }
}

// "this build reads raw, split raw, CD, fixed VHD and flat VMDK images; E01 needs the
// Linux build": our own readers, and those of the libraries this build has.
std::string NotInThisBuild(SourceFormat format) {
    std::string reads = "raw, split raw, CD";
    for (SourceFormat library : {SourceFormat::Ewf, SourceFormat::Aff, SourceFormat::Vmdk,
                                 SourceFormat::Vhd, SourceFormat::Vhdx, SourceFormat::Qcow2}) {
        if (LibraryBuiltIn(library)) reads += std::string(", ") + SourceFormatTitle(library);
    }
    if (!LibraryBuiltIn(SourceFormat::Vhd)) reads += ", fixed VHD";
    if (!LibraryBuiltIn(SourceFormat::Vmdk)) reads += ", flat VMDK";
    const std::size_t last = reads.rfind(", ");
    reads.replace(last, 2, " and ");
    // What needs the library: a VHD and a VMDK only when they are not the kinds read here.
    const std::string needs = format == SourceFormat::Vhd    ? "a dynamic VHD"
                              : format == SourceFormat::Vmdk ? "a sparse VMDK"
                                                             : SourceFormatTitle(format);
#ifdef _WIN32
    return "this build reads " + reads + " images; " + needs + " needs the Linux build";
#else
    return "this build reads " + reads + " images; " + needs + " needs a build with its library";
#endif
}

ContainerOpening OpenThroughLibrary([[maybe_unused]] const std::u16string& path,
                                    SourceFormat format) {
    if (!LibraryBuiltIn(format)) return ContainerOpening::Failure(NotInThisBuild(format));
    switch (format) {
#ifdef VANTRELO_HAVE_LIBEWF
        case SourceFormat::Ewf:
            return OpenEwfImage(path);
#endif
#ifdef VANTRELO_HAVE_LIBTSK
        case SourceFormat::Aff:
        case SourceFormat::Vmdk:
            return OpenTskImage(path, format);
#endif
#ifdef VANTRELO_HAVE_LIBVHDI
        case SourceFormat::Vhd:
        case SourceFormat::Vhdx:
            return OpenVhdiImage(path, format);
#endif
#ifdef VANTRELO_HAVE_LIBQCOW
        case SourceFormat::Qcow2:
            return OpenQcowImage(path);
#endif
        default:
            return ContainerOpening::Failure(NotInThisBuild(format));
    }
}

SourceFormat LibraryFormatOf(Content content) {
    switch (content) {
        case Content::Ewf:
            return SourceFormat::Ewf;
        case Content::Aff:
            return SourceFormat::Aff;
        case Content::Vmdk:
            return SourceFormat::Vmdk;
        case Content::Vhd:
            return SourceFormat::Vhd;
        case Content::Vhdx:
            return SourceFormat::Vhdx;
        case Content::Qcow:
            return SourceFormat::Qcow2;
        default:
            return SourceFormat::Detect;
    }
}

// What the start and the end of the bytes behind handle say they hold.
Content Look(FileHandle handle) {
    const std::uint64_t size = GetFileSize64(handle);
    std::vector<std::uint8_t> head(kHeadBytes, 0);
    const std::size_t held = ReadFileAt(handle, 0, head.data(), head.size());
    std::uint8_t tail[kTailBytes] = {};
    std::size_t tailHeld = 0;
    if (size >= kTailBytes) tailHeld = ReadFileAt(handle, size - kTailBytes, tail, sizeof tail);
    return ContentOf(head.data(), held, tail, tailHeld == kTailBytes ? kTailBytes : 0, size);
}

SourceOpening Failed(const ContainerOpening& opening) {
    SourceOpening failed;
    failed.errorNumber = opening.errorNumber;
    failed.reason = opening.reason;
    return failed;
}

SourceOpening Opened(ContainerOpening opening) {
    SourceOpening opened;
    opened.source =
        std::make_unique<OpenedSource>(std::move(opening.bytes), std::move(opening.facts));
    return opened;
}

std::unique_ptr<OpenedSource> AsItIs(FileHandle file, const std::u16string& path, bool device) {
    SourceFacts facts;
    facts.format = device ? SourceFormat::Device : SourceFormat::Raw;
    facts.pieces.push_back(path);
    return std::make_unique<OpenedSource>(file, std::move(facts));
}

// A split image's bytes, as they are or as the CD sectors they hold.
SourceOpening OpenPieces(ContainerOpening split, bool forced) {
    auto pieces = std::make_unique<OpenedSource>(std::move(split.bytes), std::move(split.facts));
    if (forced) {
        SourceOpening opened;
        opened.source = std::move(pieces);
        return opened;
    }
    const Content content = Look(pieces->Handle());
    if (content == Content::CdSectors) {
        ContainerOpening cd = OpenCdImage(std::move(pieces), false);
        if (cd.bytes == nullptr) return Failed(cd);
        return Opened(std::move(cd));
    }
    const SourceFormat library = LibraryFormatOf(content);
    if (library != SourceFormat::Detect) {
        SourceOpening refused;
        refused.reason = std::string("its pieces hold an ") + SourceFormatTitle(library) +
                         " image, which is read only whole: join the pieces into one file first";
        return refused;
    }
    SourceOpening opened;
    opened.source = std::move(pieces);
    return opened;
}

}  // namespace

SourceOpening OpenSource(const char16_t* path, SourceFormat format) {
    FileHandle file = OpenExistingForReading(path);
    if (!file.IsOpen()) {
        SourceOpening failed;
        failed.errorNumber = LastFileError();
        return failed;
    }
    const std::u16string given = path;
    const bool device = IsBlockDevice(file);
    const Content content = Look(file);
    if (format == SourceFormat::Raw ||
        (format == SourceFormat::Detect && content == Content::Plain &&
         !IsFirstSplitPiece(FileNameOf(given)))) {
        SourceOpening opened;
        opened.source = AsItIs(file, given, device);
        return opened;
    }
    if (format == SourceFormat::Device) {
        if (!device) {
            CloseFile(file);
            SourceOpening refused;
            refused.reason = "not a block device";
            return refused;
        }
        SourceOpening opened;
        opened.source = AsItIs(file, given, true);
        return opened;
    }
    if (format == SourceFormat::Detect && content == Content::EwfLogical) {
        CloseFile(file);
        SourceOpening refused;
        refused.reason = "a logical evidence file (L01) holds files, not a disk: not supported";
        return refused;
    }
    SourceFormat library = format == SourceFormat::Detect ? LibraryFormatOf(content) : format;
    if (library == SourceFormat::Ewf || library == SourceFormat::Aff ||
        library == SourceFormat::Vmdk || library == SourceFormat::Vhd ||
        library == SourceFormat::Vhdx || library == SourceFormat::Qcow2) {
        const SourceFormat found = LibraryFormatOf(content);
        const bool vhdFamily = (library == SourceFormat::Vhd || library == SourceFormat::Vhdx) &&
                               (found == SourceFormat::Vhd || found == SourceFormat::Vhdx);
        if (found != library && !vhdFamily) {
            CloseFile(file);
            SourceOpening refused;
            refused.reason = std::string("it is no ") + SourceFormatTitle(library) +
                             " image: its bytes do not begin (or end) as one does";
            return refused;
        }
        // A fixed VHD and a flat VMDK are their files' bytes: read as a raw file is.
        ContainerOpening flat;
        if (found == SourceFormat::Vhd) flat = OpenFixedVhd(given, file);
        if (found == SourceFormat::Vmdk) flat = OpenFlatVmdk(given, file);
        CloseFile(file);
        if (flat.bytes != nullptr) return Opened(std::move(flat));
        if (!flat.reason.empty()) return Failed(flat);
        ContainerOpening container = OpenThroughLibrary(given, library);
        if (container.bytes == nullptr) return Failed(container);
        return Opened(std::move(container));
    }
    if (content == Content::CueSheet &&
        (format == SourceFormat::Detect || format == SourceFormat::Cd)) {
        ContainerOpening cd = OpenCueSheet(given, file);
        CloseFile(file);
        if (cd.bytes == nullptr) return Failed(cd);
        return Opened(std::move(cd));
    }
    // Split raw, CD sectors, or (detected) plain bytes with a first piece's name.
    const bool forcedSplit = format == SourceFormat::Split;
    ContainerOpening split;
    if (format != SourceFormat::Cd || IsFirstSplitPiece(FileNameOf(given))) {
        split = OpenSplitImage(given, forcedSplit);
        if (split.bytes == nullptr && !split.reason.empty()) {
            CloseFile(file);
            return Failed(split);
        }
    }
    if (split.bytes != nullptr) {
        CloseFile(file);
        if (format == SourceFormat::Cd) {
            ContainerOpening cd = OpenCdImage(
                std::make_unique<OpenedSource>(std::move(split.bytes), std::move(split.facts)),
                true);
            if (cd.bytes == nullptr) return Failed(cd);
            return Opened(std::move(cd));
        }
        return OpenPieces(std::move(split), forcedSplit);
    }
    std::unique_ptr<OpenedSource> whole = AsItIs(file, given, device);
    if (content == Content::CdSectors || format == SourceFormat::Cd) {
        ContainerOpening cd = OpenCdImage(std::move(whole), format == SourceFormat::Cd);
        if (cd.bytes == nullptr) return Failed(cd);
        return Opened(std::move(cd));
    }
    SourceOpening opened;
    opened.source = std::move(whole);
    return opened;
}

}  // namespace vantrelo
