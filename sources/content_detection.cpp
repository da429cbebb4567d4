/*
 * Names a file's container from its first and last bytes by trying one test after another, where
 * the first match decides. Fixed signatures go first; the cue sheet and raw sector tests, which
 * judge by form, come last, and a file that passes none is Plain.
 */
#include "sources/content_detection.h"

#include <cstring>

#include "sources/cd_image.h"
#include "sources/cue_sheet.h"
#include "sources/ewf_segments.h"
#include "sources/vmdk_descriptor.h"

namespace vantrelo {

bool IsVhdFooter(const std::uint8_t* footer) {
    if (std::memcmp(footer, "conectix", 8) != 0) return false;
    // The one's complement of the sum of every byte but the checksum's own four.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 512; ++i) {
        if (i < 64 || i >= 68) sum += footer[i];
    }
    // The checksum is stored big-endian, so it is put together byte by byte whatever the machine's
    // own order.
    const std::uint32_t stored = static_cast<std::uint32_t>(footer[64]) << 24 |
                                 static_cast<std::uint32_t>(footer[65]) << 16 |
                                 static_cast<std::uint32_t>(footer[66]) << 8 | footer[67];
    return stored == ~sum;
}

Content ContentOf(const std::uint8_t* head, std::size_t headLength, const std::uint8_t* tail,
                  std::size_t tailLength, std::uint64_t fileSize) {
    switch (EwfSignatureOf(head, headLength)) {
        case EwfSignature::Segment:
        case EwfSignature::Version2:
            return Content::Ewf;
        case EwfSignature::Logical:
            return Content::EwfLogical;
        case EwfSignature::None:
            break;
    }
    if (headLength >= 8 && std::memcmp(head, "AFF10\r\n\0", 8) == 0) return Content::Aff;
    if (LooksLikeVmdk(head, headLength)) return Content::Vmdk;
    if (headLength >= 8 && std::memcmp(head, "vhdxfile", 8) == 0) return Content::Vhdx;
    if (headLength >= 512 && IsVhdFooter(head)) return Content::Vhd;
    // A dynamic VHD repeats its footer at the start, but a fixed one has it only at the end. With
    // a tailLength of 0 the tail is not touched.
    if (tailLength == 512 && IsVhdFooter(tail)) return Content::Vhd;
    if (headLength >= 4 && std::memcmp(head, "QFI\xfb", 4) == 0) return Content::Qcow;
    if (LooksLikeCueSheet(head, headLength, fileSize)) return Content::CueSheet;
    if (LooksLikeCdSectors(head, headLength)) return Content::CdSectors;
    return Content::Plain;
}

}  // namespace vantrelo
