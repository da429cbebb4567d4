/*
 * Holds either a plain file's handle or a container's byte source and answers for both alike: a
 * set bytes_ decides where the handle and the size come from.
 */
#include "sources/opened_source.h"

namespace vantrelo {

OpenedSource::OpenedSource(FileHandle file, SourceFacts facts)
    : file_(file), facts_(std::move(facts)) {}

OpenedSource::OpenedSource(std::unique_ptr<ByteSource> bytes, SourceFacts facts)
    : bytes_(std::move(bytes)), facts_(std::move(facts)) {}

OpenedSource::~OpenedSource() {
    CloseFile(file_);
}

FileHandle OpenedSource::Handle() const {
    return bytes_ != nullptr ? HandleOfSource(*bytes_) : file_;
}

std::uint64_t OpenedSource::Size() const {
    return bytes_ != nullptr ? bytes_->Size() : GetFileSize64(file_);
}

}  // namespace vantrelo
