#include "engine/extraction_writer.h"

#include <cerrno>
#include <cstring>

#include "core/file_services.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/read_at.h"

namespace vantrelo {

bool IsDiskFull(int errorNumber) {
#ifdef EDQUOT
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
#else
    return errorNumber == ENOSPC;  // Windows tells a full quota as a full disk
#endif
}

void ReportWriteFailure(Host& dialog, const char16_t* outputPath, std::int64_t size,
                        int errorNumber) {
    bool full = IsDiskFull(errorNumber);
    if (errorNumber == 0) {
        std::uint64_t freeBytes = 0;
        // Unknown free space says nothing of a full disk: report the plain write error then.
        full = QueryFreeSpace(outputPath, &freeBytes) &&
               (size >= 0 && static_cast<std::uint64_t>(size) >= freeBytes);
    }
    dialog.ShowMessage(full ? kNotEnoughFreeSpace : kWriteError, kTitleError, MessageIcon::Error,
                       MessageOwner::Dialog);
    dialog.StopRequested() = 1;
}

int ExtractHit(Host& dialog, const HitContext& hit, const char16_t* outputPath, std::int64_t size,
               int& fileCounter, CopyBlock& block, ExtractionReport* report,
               SearchObserver* bytesObserver) {
    ExtractionReport ignored;
    if (report == nullptr) report = &ignored;
    *report = ExtractionReport{};
    FileHandle output = CreateForWriting(outputPath);
    if (!output.IsOpen()) {
        report->errorNumber = LastFileError();
        report->createFailed = true;
        ReportWriteFailure(dialog, outputPath, size, report->errorNumber);
        return 1;
    }
    if (size <= 0) {
        CloseFile(output);
        --fileCounter;
        --g_filesFound;
        DeleteFileAt(outputPath);
        return 0;
    }
    auto total = static_cast<std::uint64_t>(size);
    bool kernelCopy = bytesObserver == nullptr;
    for (std::uint64_t position = 0; position < total; position += kCopyBlockSize) {
        PumpMessages(dialog);
        std::uint64_t remaining = total - position;
        std::size_t count =
            remaining >= kCopyBlockSize ? kCopyBlockSize : static_cast<std::size_t>(remaining);
        // The kernel moves the block from page to page where it can; an observer that wants
        // the bytes gets them through the copy block.
        bool moved = false;
        if (kernelCopy) {
            std::int64_t copied =
                CopyFileRangeAt(hit.source, hit.hitOffset + position, output, position, count);
            moved = copied == static_cast<std::int64_t>(count);
            // Not between these files (or a read or write failed): the copy block from here
            // on, which tells what failed. A short copy (the source shrank) is done again
            // below, which writes the missing bytes as 00.
            if (copied < 0) kernelCopy = false;
        }
        if (!moved) {
            // Bytes the source no longer has (it shrank) are written as 00.
            std::size_t delivered = ReadAt(hit.source, hit.hitOffset + position, count, block.data);
            if (delivered < count) std::memset(block.data + delivered, 0, count - delivered);
            if (!WriteFileAt(output, position, block.data, count)) {
                report->errorNumber = LastFileError();
                CloseFile(output);
                ReportWriteFailure(dialog, outputPath, size, report->errorNumber);
                return 1;
            }
            if (bytesObserver != nullptr) bytesObserver->OnBytes(block.data, count);
        }
        report->bytesWritten = position + count;
        if (dialog.StopRequested() == 1) {
            report->cutByStop = report->bytesWritten < total;
            break;
        }
    }
    CloseFile(output);
    return 0;
}

}  // namespace vantrelo
