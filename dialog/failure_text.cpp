/*
 * Turns the step at which a search failed into a sentence naming the path and the reason.
 * FailureDetail picks the text by failedStep and returns an empty string where there is nothing to
 * add; ExplainedFailure then leaves the engine's message as it is.
 */
#include "dialog/failure_text.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "catalogue/format_table.h"
#include "core/messages.h"
#include "core/path_text.h"
#include "dialog/dialog_texts.h"
#include "dialog/path_rules.h"
#include "engine/extraction_writer.h"

namespace vantrelo {
namespace {

std::string Shown(const PathUnits& path) {
    return PathUnitsToString(path.c_str());
}

// What a write that failed part-way left: the bytes the file holds now.
unsigned long long BytesLeft(const PathUnits& path) {
    // The size is read from the disk when the message is made. If it cannot be read, the text says
    // 0 bytes rather than the failure raising an exception.
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(NativePath(path), failure);
    return failure ? 0 : static_cast<unsigned long long>(size);
}

}  // namespace

std::string FailureDetail(const SearchResult& result, const PathUnits& source,
                          const PathUnits& destination) {
    // An errorNumber of 0 means no system reason was recorded, and strerror would describe it as
    // success; the text then says "unknown reason".
    const char* reason = result.errorNumber != 0 ? std::strerror(result.errorNumber) : nullptr;
    const char* said = reason != nullptr ? reason : kUnknownReason;
    const std::string file = Shown(result.failedPath);
    switch (result.failedStep) {
        // The source's own explanation comes first, then EINVAL, which is worded as a source of
        // the wrong sort because the system's text for it would tell the user little, and last the
        // system's reason.
        case FailedStep::OpenSource:
            // A container that cannot be read says why in its own words.
            return FormatText(kCannotReadSource, Shown(source).c_str(),
                              !result.sourceFailure.empty() ? result.sourceFailure.c_str()
                              : result.errorNumber == EINVAL ? kNotAFileOrBlockDevice
                                                             : said);
        case FailedStep::CreateOutput:
            return FormatText(kCannotCreateOutput, file.c_str(), said);
        case FailedStep::WriteOutput:
            // A full disk is reported with the destination as well as the file, since the remedy
            // lies with the directory.
            if (IsDiskFull(result.errorNumber)) {
                return FormatText(kDestinationFull, Shown(destination).c_str(), said, file.c_str(),
                                  BytesLeft(result.failedPath));
            }
            return FormatText(kCannotWriteOutput, file.c_str(), said, BytesLeft(result.failedPath));
        case FailedStep::Definition:
            // The row is checked against the table's bounds before it is used as an index, and the
            // sentence about signature bytes is added for this one message only.
            if (result.failedRow >= 0 && result.failedRow < kFormatTableCapacity &&
                result.message == kInvalidFormatDefinition) {
                return FormatText(kNoFixedSignatureByte, FormatTable[result.failedRow].extension);
            }
            return {};
        case FailedStep::KindFolder:
            // A null refusal means the error number is not one that KindFolderRefusal words
            // itself, so the system's reason is given instead.
            if (const char* refusal = KindFolderRefusal(result.errorNumber); refusal != nullptr) {
                return FormatText(kKindFolderRefused, file.c_str(), refusal);
            }
            return FormatText(kCannotCreateFolder, file.c_str(), said);
        case FailedStep::None:
            return {};
    }
    return {};
}

std::string ExplainedFailure(const std::string& message, const std::string& detail) {
    return detail.empty() ? message : message + "\n\n" + detail;
}

}  // namespace vantrelo
