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
    bool nameTaken = false;
    FileHandle output = CreateNewForWriting(outputPath, nameTaken);
    if (nameTaken) return kNameTaken;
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
    // How far the kernel has copied: each of its steps ends on a 64 KiB boundary of the
    // output at or past the block's end, which the page cache takes whole (65,535-byte
    // steps took half as long again). A stop still cuts the file after the block.
    std::uint64_t copiedTo = 0;
    const auto writeFailed = [&] {
        report->errorNumber = LastFileError();
        CloseFile(output);
        ReportWriteFailure(dialog, outputPath, size, report->errorNumber);
        return 1;
    };
    for (std::uint64_t position = 0; position < total; position += kCopyBlockSize) {
        PumpMessages(dialog);
        std::uint64_t remaining = total - position;
        std::size_t count =
            remaining >= kCopyBlockSize ? kCopyBlockSize : static_cast<std::size_t>(remaining);
        const std::uint64_t blockEnd = position + count;
        // The kernel moves the block from page to page where it can; an observer that wants
        // the bytes gets them through the copy block.
        bool moved = kernelCopy && copiedTo >= blockEnd;
        if (kernelCopy && !moved) {
            constexpr std::uint64_t kStep = 65536;
            std::uint64_t stepEnd = (blockEnd + kStep - 1) / kStep * kStep;
            if (stepEnd > total) stepEnd = total;
            const std::uint64_t from = copiedTo > position ? copiedTo : position;
            const auto length = static_cast<std::size_t>(stepEnd - from);
            std::int64_t copied =
                CopyFileRangeAt(hit.source, hit.hitOffset + from, output, from, length);
            moved = copied == static_cast<std::int64_t>(length);
            if (moved) copiedTo = stepEnd;
            // Not between these files (or a read or write failed): the copy block from here
            // on, which tells what failed. A short copy (the source shrank) is done again
            // below, which writes the missing bytes as 00.
            if (copied < 0) kernelCopy = false;
        }
        if (!moved) {
            // Bytes the source no longer has (it shrank) are written as 00.
            std::size_t delivered = ReadAt(hit.source, hit.hitOffset + position, count, block.data);
            if (delivered < count) std::memset(block.data + delivered, 0, count - delivered);
            if (!WriteFileAt(output, position, block.data, count)) return writeFailed();
            if (bytesObserver != nullptr) bytesObserver->OnBytes(block.data, count);
            copiedTo = blockEnd;
        }
        report->bytesWritten = blockEnd;
        if (dialog.StopRequested() == 1) {
            report->cutByStop = report->bytesWritten < total;
            // What the kernel copied past the block goes again.
            if (copiedTo > blockEnd && !SetFileLength(output, blockEnd)) return writeFailed();
            break;
        }
    }
    CloseFile(output);
    return 0;
}

}  // namespace vantrelo
