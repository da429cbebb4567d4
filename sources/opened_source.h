// A source opened for a search: the bytes the engine reads (a file's own, or what its
// container holds), what kind of source it is, and every file its bytes come from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_source.h"
#include "core/file_services.h"
#include "sources/source_format.h"

namespace vantrelo {

struct SourceFacts {
    SourceFormat format = SourceFormat::Raw;
    // Every file the bytes are read from, the one given first (an E01's segments, a split
    // image's pieces, a cue sheet and its BIN files). None is ever written to.
    std::vector<std::u16string> pieces;
    // What the container says of itself, as (key, text) in a fixed order: an E01's
    // "case_number", "examiner", "acquired", "md5", ...; empty for a raw file.
    std::vector<std::pair<std::string, std::string>> details;
};

class OpenedSource {
  public:
    // A file read as it is; the handle is the source's own from now on.
    OpenedSource(FileHandle file, SourceFacts facts);
    // A container's bytes.
    OpenedSource(std::unique_ptr<ByteSource> bytes, SourceFacts facts);
    ~OpenedSource();
    OpenedSource(const OpenedSource&) = delete;
    OpenedSource& operator=(const OpenedSource&) = delete;

    // The handle the engine reads through, from any thread. Not to be closed: the source
    // closes it. A raw file's handle is the file itself (the kernel may copy from it).
    FileHandle Handle() const;
    // The logical size: the file's, or the disk's that the container holds.
    std::uint64_t Size() const;
    const SourceFacts& Facts() const { return facts_; }

  private:
    FileHandle file_;
    std::unique_ptr<ByteSource> bytes_;
    SourceFacts facts_;
};

struct SourceOpening {
    std::unique_ptr<OpenedSource> source;  // null when it could not be opened
    // Why not: the operating system's error number, when it said why...
    int errorNumber = 0;
    // ...or, when the container or this build did, in words that follow "cannot read
    // 'PATH': " ("segment image.E03 is missing").
    std::string reason;
};

// Opens path as format, or as its content says (Detect): a container is read through its
// reader, anything else as the file it is. Reads a few KiB to tell the format; a CD image
// whose sectors vary is read once through to map them.
SourceOpening OpenSource(const char16_t* path, SourceFormat format = SourceFormat::Detect);

}  // namespace vantrelo
