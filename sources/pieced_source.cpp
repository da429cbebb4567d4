/*
 * Presents stretches of many files as one run of bytes. The constructor lays the pieces end to
 * end, ReadAt cuts a request at their borders, and Acquire lends it an open file for a piece that
 * has a path. The mutex is held while a file is found or opened, not while it is read, so threads
 * can read side by side. What cannot be read is filled with zeros and told through the error log.
 */
#include "sources/pieced_source.h"

#include <algorithm>
#include <cstring>

namespace vantrelo {
namespace {

constexpr std::size_t kOpenAtOnce = 32;

}  // namespace

struct PiecedSource::OpenPiece {
    std::size_t index = 0;
    FileHandle file;
    ~OpenPiece() { CloseFile(file); }
};

PiecedSource::PiecedSource(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {
    for (const Piece& piece : pieces_) {
        starts_.push_back(size_);
        size_ += piece.size;
    }
}

PiecedSource::~PiecedSource() = default;

std::shared_ptr<PiecedSource::OpenPiece> PiecedSource::Acquire(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto at = open_.begin(); at != open_.end(); ++at) {
        if ((*at)->index == index) {
            open_.splice(open_.begin(), open_, at);
            return open_.front();
        }
    }
    auto piece = std::make_shared<OpenPiece>();
    piece->index = index;
    piece->file = OpenExistingForReading(pieces_[index].path.c_str());
    // A failed open is not remembered, so the next read of this piece tries again.
    if (!piece->file.IsOpen()) return nullptr;
    open_.push_front(piece);
    // A piece still being read elsewhere stays open until that read ends.
    if (open_.size() > kOpenAtOnce) open_.pop_back();
    return piece;
}

std::size_t PiecedSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                                 ReadErrorLog* errors) {
    if (offset >= size_) return 0;
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    auto* out = static_cast<std::uint8_t*>(buffer);
    // The last piece that starts at or before offset: with starts 0 and 100, offset 90 finds piece
    // 0 and offset 100 finds piece 1.
    std::size_t index = static_cast<std::size_t>(
        std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin() - 1);
    std::size_t done = 0;
    while (done < count && index < pieces_.size()) {
        const std::uint64_t at = offset + done - starts_[index];
        const std::uint64_t left = pieces_[index].size - at;
        const std::size_t want =
            left < count - done ? static_cast<std::size_t>(left) : count - done;
        std::size_t got = 0;
        ReadErrorLog failed;
        if (pieces_[index].path.empty()) {
            std::memset(out + done, 0, want);
            got = pieces_[index].missing ? 0 : want;
        } else if (std::shared_ptr<OpenPiece> piece = Acquire(index)) {
            // A copy of the handle, so that each read can hang its own log on it while other
            // threads use the same open piece.
            FileHandle file = piece->file;
            file.readErrors = &failed;
            const std::uint64_t from = pieces_[index].fileOffset;
            got = ReadFileAt(file, from + at, out + done, want);
            ReadErrorLog shifted;
            // These ranges count from the start of the file, the rest from the start of the piece:
            // with fileOffset 512, a bad range at 600 becomes 88.
            for (const ByteRange& range : failed.Ranges()) {
                shifted.Add(range.offset - from, range.length);
            }
            failed = shifted;
        }
        // A piece that is gone, or shorter than it was, reads as zeros there.
        if (got < want) {
            std::memset(out + done + got, 0, want - got);
            failed.Add(at + got, want - got);
        }
        if (errors != nullptr) {
            for (const ByteRange& range : failed.Ranges()) {
                errors->Add(starts_[index] + range.offset, range.length);
            }
        }
        done += want;
        ++index;
    }
    // Bytes filled with zeros count as done, so only the log tells them from bytes read.
    return done;
}

}  // namespace vantrelo
