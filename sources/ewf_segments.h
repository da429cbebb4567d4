// The segment files of an EWF (E01) image, checked before the library opens them: each
// one's sections must lie inside it, and the last must close the image, so that a segment
// missing or cut short is named instead of read as a hole of zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_services.h"

namespace vantrelo {

// How an EWF file begins: an E01 segment, a logical evidence (L01) segment, or EWF2 (Ex01).
enum class EwfSignature { None, Segment, Logical, Version2 };
EwfSignature EwfSignatureOf(const std::uint8_t* head, std::size_t length);

// What the section chain of one segment file ends with.
enum class SegmentEnd {
    Next,      // a "next" section: more segments follow
    Done,      // a "done" section: the image's last segment
    CutShort,  // a section lies past the end of the file
    Damaged,   // no EWF segment header, or a section header that fails its checksum or loops
};

struct SegmentCheck {
    SegmentEnd end = SegmentEnd::Damaged;
    int number = 0;  // the segment number its header gives
};

SegmentCheck CheckEwfSegment(FileHandle file);

// Checks the segments at paths in order, and leaves out any named on past the last; an
// empty text, or what is wrong ("segment image.E03 is missing").
std::string CheckEwfSegments(std::vector<std::u16string>& paths);

}  // namespace vantrelo
