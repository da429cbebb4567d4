#include "filesystems/layout_wire.h"

#include <cstring>

namespace vantrelo {
namespace {

constexpr char kMagic[] = "VDL1";

void Put(std::string& out, std::uint64_t value) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    out.append(bytes, 8);
}

void Put(std::string& out, const std::string& text) {
    Put(out, text.size());
    out += text;
}

// Reads what Put wrote; each read past the end fails the whole.
class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool Number(std::uint64_t& value) {
        if (bytes_.size() - at_ < 8) return false;
        value = 0;
        for (int i = 0; i < 8; ++i) {
            value |=
                std::uint64_t{static_cast<unsigned char>(bytes_[at_ + static_cast<std::size_t>(i)])}
                << (8 * i);
        }
        at_ += 8;
        return true;
    }
    bool Number32(std::uint32_t& value) {
        std::uint64_t wide = 0;
        if (!Number(wide) || wide > UINT32_MAX) return false;
        value = static_cast<std::uint32_t>(wide);
        return true;
    }
    bool Text(std::string& text) {
        std::uint64_t length = 0;
        if (!Number(length) || length > bytes_.size() - at_) return false;
        text.assign(bytes_, at_, static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return true;
    }
    // A count of items of at least itemBytes each, which the bytes left can hold.
    bool Count(std::uint64_t& count, std::size_t itemBytes) {
        return Number(count) && count <= (bytes_.size() - at_) / itemBytes;
    }
    bool Magic() {
        if (bytes_.compare(0, 4, kMagic) != 0) return false;
        at_ = 4;
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

  private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

}  // namespace

void EncodeLayout(const DiskLayout& layout, std::string& out) {
    out.assign(kMagic, 4);
    Put(out, layout.FileSystems().size());
    for (std::size_t i = 0; i < layout.FileSystems().size(); ++i) {
        const FileSystemInfo& info = layout.FileSystems()[i];
        Put(out, info.offset);
        Put(out, info.length);
        Put(out, info.blockSize);
        Put(out, info.type);
        Put(out, info.partition);
        Put(out, info.freeBytes);
        Put(out, std::uint64_t{info.freeSpaceKnown});
        const std::vector<ByteRange>& free = layout.FreeRuns()[i];
        Put(out, free.size());
        for (const ByteRange& run : free) {
            Put(out, run.offset);
            Put(out, run.length);
        }
        const OwnerMap& owners = layout.Owners()[i];
        Put(out, owners.runs_.size());
        for (const OwnerMap::Run& run : owners.runs_) {
            Put(out, run.first);
            Put(out, run.end);
            Put(out, run.file);
        }
        Put(out, owners.files_.size());
        for (const OwnerMap::File& file : owners.files_) {
            Put(out, file.directory);
            Put(out, file.nameAt);
            Put(out, file.nameLength);
        }
        Put(out, owners.directories_.size());
        for (const std::string& directory : owners.directories_) Put(out, directory);
        Put(out, owners.names_);
    }
    Put(out, layout.Warnings().size());
    for (const std::string& warning : layout.Warnings()) Put(out, warning);
}

bool DecodeLayout(const std::string& bytes, DiskLayout& layout) {
    Reader in(bytes);
    std::uint64_t systems = 0;
    if (!in.Magic() || !in.Count(systems, 64)) return false;
    for (std::uint64_t s = 0; s < systems; ++s) {
        FileSystemInfo info;
        std::uint64_t known = 0;
        if (!in.Number(info.offset) || !in.Number(info.length) || !in.Number32(info.blockSize) ||
            !in.Text(info.type) || !in.Text(info.partition) || !in.Number(info.freeBytes) ||
            !in.Number(known) || info.blockSize == 0) {
            return false;
        }
        info.freeSpaceKnown = known != 0;
        std::uint64_t count = 0;
        std::vector<ByteRange> free;
        if (!in.Count(count, 16)) return false;
        free.resize(static_cast<std::size_t>(count));
        for (ByteRange& run : free) {
            if (!in.Number(run.offset) || !in.Number(run.length)) return false;
        }
        OwnerMap owners;
        if (!in.Count(count, 24)) return false;
        owners.runs_.resize(static_cast<std::size_t>(count));
        for (OwnerMap::Run& run : owners.runs_) {
            if (!in.Number(run.first) || !in.Number(run.end) || !in.Number32(run.file))
                return false;
        }
        if (!in.Count(count, 24)) return false;
        owners.files_.resize(static_cast<std::size_t>(count));
        for (OwnerMap::File& file : owners.files_) {
            if (!in.Number32(file.directory) || !in.Number32(file.nameAt) ||
                !in.Number32(file.nameLength)) {
                return false;
            }
        }
        if (!in.Count(count, 8)) return false;
        owners.directories_.resize(static_cast<std::size_t>(count));
        for (std::string& directory : owners.directories_) {
            if (!in.Text(directory)) return false;
        }
        if (!in.Text(owners.names_)) return false;
        layout.AddFileSystem(std::move(info), std::move(free), std::move(owners));
    }
    std::uint64_t warnings = 0;
    if (!in.Count(warnings, 8)) return false;
    for (std::uint64_t w = 0; w < warnings; ++w) {
        std::string warning;
        if (!in.Text(warning)) return false;
        layout.AddWarning(std::move(warning));
    }
    layout.Finish();
    return in.AtEnd();
}

}  // namespace vantrelo
