// The readers of containers that are our own, on any bytes: a raw CD image (its sector map
// and every read of its user data), a cue sheet with the BIN files it names, the section
// chain of an EWF segment, a VMDK descriptor, what a file's first bytes say it is, and the
// names of pieces and segments. None may crash, loop or read out of bounds; a read delivers
// exactly the bytes inside the logical size and nothing past it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/file_services.h"
#include "fuzz/fuzz_support.h"
#include "sources/cd_image.h"
#include "sources/content_detection.h"
#include "sources/cue_sheet.h"
#include "sources/ewf_segments.h"
#include "sources/piece_names.h"
#include "sources/vmdk_descriptor.h"

namespace vantrelo::fuzz {
namespace {

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                       ReadErrorLog*) override {
        if (offset >= bytes_.size()) return 0;
        if (count > bytes_.size() - offset)
            count = static_cast<std::size_t>(bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, count);
        return count;
    }

  private:
    std::vector<std::uint8_t> bytes_;
};

std::unique_ptr<OpenedSource> InMemory(const std::vector<std::uint8_t>& bytes) {
    SourceFacts facts;
    facts.pieces.push_back(u"memory.bin");
    return std::make_unique<OpenedSource>(std::make_unique<MemorySource>(bytes), std::move(facts));
}

// Reads every byte of source in steps that cross sector edges, and a few reads at its end.
void ReadThrough(ByteSource& source, std::uint32_t step) {
    const std::uint64_t size = source.Size();
    std::vector<std::uint8_t> buffer(step + 16, 0xA5);
    ReadErrorLog errors;
    for (std::uint64_t at = 0; at < size; at += step) {
        const std::size_t got = source.ReadAt(at, buffer.data(), step, &errors);
        FUZZ_REQUIRE(got == (size - at < step ? size - at : step));
        FUZZ_REQUIRE(buffer[step] == 0xA5);
    }
    FUZZ_REQUIRE(source.ReadAt(size, buffer.data(), 1, &errors) == 0);
    for (const ByteRange& range : errors.Ranges()) FUZZ_REQUIRE(range.End() <= size);
}

void FuzzCdImage(const std::vector<std::uint8_t>& data, std::uint32_t step) {
    ContainerOpening opened = OpenCdImage(InMemory(data), true);
    if (opened.bytes == nullptr) return;
    FUZZ_REQUIRE(opened.bytes->Size() <= data.size());
    ReadThrough(*opened.bytes, step);
}

void FuzzCueSheet(const std::vector<std::uint8_t>& data, std::uint32_t step) {
    // The sheet, a NUL, then the bytes every BIN it names holds.
    const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
    const std::string text(data.begin(), nul);
    const std::vector<std::uint8_t> bin(nul == data.end() ? nul : nul + 1, data.end());
    LooksLikeCueSheet(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), text.size());
    CueSheet sheet;
    if (!ParseCueSheet(text, sheet).empty()) return;
    auto sheetSource = InMemory(std::vector<std::uint8_t>(text.begin(), text.end()));
    ContainerOpening opened = OpenCueSheet(u"sheet.cue", sheetSource->Handle(),
                                           [&bin](const std::u16string&, int& error) {
                                               error = 0;
                                               return InMemory(bin);
                                           });
    if (opened.bytes == nullptr) return;
    FUZZ_REQUIRE(opened.bytes->Size() <= bin.size() * sheet.files.size());
    ReadThrough(*opened.bytes, step);
}

void FuzzDescriptors(const std::vector<std::uint8_t>& data) {
    auto source = InMemory(data);
    CheckEwfSegment(source->Handle());
    std::string text;
    if (ReadVmdkDescriptor(source->Handle(), text)) ParseVmdkDescriptor(text);
    ParseVmdkDescriptor(std::string(data.begin(), data.end()));
    const std::size_t head = data.size() < kHeadBytes ? data.size() : kHeadBytes;
    ContentOf(data.data(), head, data.size() >= 512 ? data.data() + data.size() - 512 : nullptr,
              data.size() >= 512 ? 512 : 0, data.size());
    if (data.size() >= 512) IsVhdFooter(data.data());
}

void FuzzNames(const std::vector<std::uint8_t>& data) {
    std::u16string name;
    for (std::size_t i = 0; i + 1 < data.size() && name.size() < 64; i += 2) {
        name.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    IsFirstSplitPiece(name);
    std::u16string next = name;
    for (int i = 0; i < 3 && NextSplitPiece(next, next); ++i)
        FUZZ_REQUIRE(next.size() == name.size());
    next = name;
    for (int i = 0; i < 3 && NextEwfSegment(next, next); ++i)
        FUZZ_REQUIRE(next.size() == name.size());
    Beside(name, FileNameOf(name));
}

}  // namespace
}  // namespace vantrelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace vantrelo::fuzz;
    if (size < 2) return 0;
    const std::uint32_t step = 1 + bytes[1] * 37u;
    const std::vector<std::uint8_t> data(bytes + 2, bytes + size);
    switch (bytes[0] % 4) {
        case 0:
            FuzzCdImage(data, step);
            break;
        case 1:
            FuzzCueSheet(data, step);
            break;
        case 2:
            FuzzDescriptors(data);
            break;
        default:
            FuzzNames(data);
            break;
    }
    return 0;
}
