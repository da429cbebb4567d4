#include "cli/search_report.h"

#include "core/path_text.h"

namespace vantrelo {

const char* SizeRuleText(SizeRule rule) {
    switch (rule) {
        case SizeRule::SizeField:
            return "size field";
        case SizeRule::BuiltInRule:
            return "built-in rule";
        case SizeRule::Structure:
            return "structure";
        // Leaves the switch for the return below it, which also answers for a value outside the
        // enum.
        case SizeRule::RestOfSource:
            break;
    }
    return "rest of source";
}

const char* NoFileReasonText(NoFileReason reason) {
    switch (reason) {
        case NoFileReason::NotPositive:
            return "size 0 or less";
        case NoFileReason::OverLimit:
            return "over the kind's limit";
        case NoFileReason::StructureDoesNotHold:
            return "structure did not hold";
        case NoFileReason::Stopped:
            return "stopped";
        case NoFileReason::OutsideSizeRange:
            return "outside the size range";
        case NoFileReason::StoredAsItIs:
            return "lies as it is in the data above";
        case NoFileReason::None:
            break;
    }
    return "none";
}

const char* DecodeEndText(DecodeEnd end) {
    switch (end) {
        case DecodeEnd::Cap:
            return "stopped at the cap";
        case DecodeEnd::Corrupt:
            return "data stopped decoding";
        case DecodeEnd::Depth:
            return "not decoded: as deep as the search goes";
        case DecodeEnd::TooLarge:
            return "not decoded: needs more memory than a decoder may take";
        case DecodeEnd::Unsupported:
            return "not decoded: this build or method has no decoder";
        case DecodeEnd::NoRoom:
            return "no room for the decoded data";
        case DecodeEnd::Stopped:
            return "stopped";
        case DecodeEnd::Whole:
            break;
    }
    return "whole";
}

std::string PlaceText(const InsidePath& inside, std::uint64_t offset) {
    std::string text;
    for (const InsideStep& step : inside) {
        text += std::to_string(step.offset) + ":" + step.kind;
        if (!step.member.empty()) text += ":" + step.member;
        text += "/";
    }
    return text + std::to_string(offset);
}

std::uint64_t SourceOffset(const HitRecord& hit) {
    return hit.inside != nullptr && !hit.inside->empty() ? hit.inside->front().offset : hit.offset;
}

const char* ModeText(SearchMode mode) {
    return mode == SearchMode::OneRead ? "one-read" : "per-kind";
}

const char* OutcomeText(SearchOutcome outcome) {
    switch (outcome) {
        case SearchOutcome::Stopped:
            return "stopped";
        case SearchOutcome::Failed:
            return "failed";
        case SearchOutcome::Finished:
            break;
    }
    return "finished";
}

// Gives an empty string for a null path and for one that cannot be converted into the fixed
// buffer, so callers cannot tell these from an empty path.
std::string PathBytes(const char16_t* path) {
    if (path == nullptr) return {};
    char bytes[kNativePathBytes];
    if (!PathUnitsToBytes(path, bytes, sizeof bytes)) return {};
    return bytes;
}

std::string FileNameOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t separator = path.find_last_of("\\/");
#else
    const std::size_t separator = path.rfind('/');
#endif
    // With '/' as separator, "out/a.jpg" gives "a.jpg", "a.jpg" comes back whole, and "out/" gives
    // an empty name.
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace vantrelo
