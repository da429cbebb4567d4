// EWF images through libewf: the segments, the stored hashes and the acquisition's notes,
// and the chunks whose checksum fails (read as zeros, and told as such).
#include <libewf.h>
#include <sys/resource.h>

#include <cstring>

#include "sources/ewf_segments.h"
#include "sources/library_pool.h"
#include "sources/library_readers.h"
#include "sources/piece_names.h"

namespace vantrelo {
namespace {

// Files the handles may keep open between them; each handle keeps every segment open.
constexpr std::size_t kSegmentFilesOpen = 768;

// An image of many segments keeps as many files open per handle (the library's own limit on
// them does not hold in this version): the soft limit on open files goes up to the hard one.
void AllowOpenFiles(std::size_t wanted) {
    rlimit limit{};
    // Leaves 64 descriptors beyond those wanted for the rest of the process. The limit is only
    // ever raised, and a failure is passed over: opening the segments will then show whether it
    // was enough.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted + 64) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Takes the error over: it is freed here and the caller's pointer cleared, so the caller must not
// free it again. Text starts as zeros, so with no error at all FirstCauseOf gets an empty text.
std::string LibraryWords(libewf_error_t*& error) {
    char text[2048] = {};
    if (error != nullptr) {
        libewf_error_backtrace_sprint(error, text, sizeof text);
        libewf_error_free(&error);
    }
    const std::string words = FirstCauseOf(text);
    return words.empty() ? "the library could not open it" : words;
}

class EwfHandle : public LibraryHandle {
  public:
    ~EwfHandle() override {
        // A handle whose Open failed has nothing left to close, because Open frees it and sets the
        // pointer to null.
        if (handle_ == nullptr) return;
        libewf_handle_close(handle_, nullptr);
        libewf_handle_free(&handle_, nullptr);
    }

    // Opens the segments; false with why.
    bool Open(const std::vector<std::string>& segments, std::string& why) {
        libewf_error_t* error = nullptr;
        if (libewf_handle_initialize(&handle_, &error) != 1) {
            why = LibraryWords(error);
            return false;
        }
        // The library wants pointers to char that are not const. They point into the strings of
        // segments, which must stay unchanged until the open call returns.
        std::vector<char*> names;
        for (const std::string& segment : segments)
            names.push_back(const_cast<char*>(segment.c_str()));
        if (libewf_handle_open(handle_, names.data(), static_cast<int>(names.size()),
                               LIBEWF_OPEN_READ, &error) != 1) {
            why = LibraryWords(error);
            // Also sets handle_ to null, which keeps the destructor from closing a handle that was
            // never opened.
            libewf_handle_free(&handle_, nullptr);
            return false;
        }
        // A chunk that fails its checksum is delivered as zeros and listed, not as it is.
        libewf_handle_set_read_zero_chunk_on_error(handle_, 1, nullptr);
        // Must come before the header values are read, as it decides how the acquisition date is
        // written.
        libewf_handle_set_header_values_date_format(handle_, LIBEWF_DATE_FORMAT_ISO8601, nullptr);
        std::uint32_t bytes = 512;
        // The library lists damage in sectors, so this size turns it into bytes; when it is not
        // given or is 0, the 512 set at the start stays.
        if (libewf_handle_get_bytes_per_sector(handle_, &bytes, nullptr) == 1 && bytes > 0) {
            sectorBytes_ = bytes;
        }
        return true;
    }

    bool Read(std::uint64_t offset, void* buffer, std::size_t count) override {
        libewf_error_t* error = nullptr;
        const ssize_t got =
            libewf_handle_read_random(handle_, buffer, count, static_cast<off64_t>(offset), &error);
        if (error != nullptr) libewf_error_free(&error);
        // A short read counts as a failure, so the caller has to keep offset + count within the
        // media size. The sign is tested first because a cast of -1 would give a huge count.
        return got >= 0 && static_cast<std::size_t>(got) == count;
    }

    void TakeDamage(ReadErrorLog& into) override {
        std::uint32_t count = 0;
        if (libewf_handle_get_number_of_checksum_errors(handle_, &count, nullptr) != 1) return;
        // The library's list grows as reads meet bad chunks. The member told_ keeps the place
        // between calls, so an entry is handed on once: with told_ at 2 and a count of 3, only
        // entry 2 is asked for. An entry that cannot be fetched is passed over and not tried
        // again.
        for (; told_ < count; ++told_) {
            std::uint64_t first = 0;
            std::uint64_t sectors = 0;
            if (libewf_handle_get_checksum_error(handle_, told_, &first, &sectors, nullptr) == 1) {
                // From sectors to bytes: first 2048 and 64 sectors of 512 bytes give offset
                // 1048576 and length 32768.
                into.Add(first * sectorBytes_, sectors * sectorBytes_);
            }
        }
    }

    // Sectors the acquisition could not read from the disk: the image holds zeros there.
    void TakeAcquisitionErrors(ReadErrorLog& into) {
        // Unlike TakeDamage this keeps no place and gives the whole list at each call, so
        // OpenEwfImage calls it once, on the first handle alone.
        std::uint32_t count = 0;
        if (libewf_handle_get_number_of_acquiry_errors(handle_, &count, nullptr) != 1) return;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t first = 0;
            std::uint64_t sectors = 0;
            if (libewf_handle_get_acquiry_error(handle_, i, &first, &sectors, nullptr) == 1) {
                into.Add(first * sectorBytes_, sectors * sectorBytes_);
            }
        }
    }

    // The bytes the image is compressed in at a time.
    std::size_t ChunkBytes() {
        size32_t bytes = 0;
        // Falls back to 64 sectors of 512 bytes, so the result is never 0.
        if (libewf_handle_get_chunk_size(handle_, &bytes, nullptr) != 1 || bytes == 0) return 32768;
        return bytes;
    }

    std::uint64_t MediaSize() {
        // Stays 0 when the library cannot tell, and the source then has no bytes.
        size64_t size = 0;
        libewf_handle_get_media_size(handle_, &size, nullptr);
        return size;
    }

    std::string HeaderValue(const char* identifier) {
        return Value(identifier, libewf_handle_get_utf8_header_value_size,
                     libewf_handle_get_utf8_header_value);
    }
    std::string HashValue(const char* identifier) {
        return Value(identifier, libewf_handle_get_utf8_hash_value_size,
                     libewf_handle_get_utf8_hash_value);
    }

  private:
    // Header and hash values are fetched in the same two steps, size and then text, so the pair of
    // library functions is passed in. A value that is missing, empty or longer than 65536 bytes
    // gives an empty text, which AddDetail leaves out.
    template <class SizeOf, class ValueOf>
    std::string Value(const char* identifier, SizeOf sizeOf, ValueOf valueOf) {
        const auto* id = reinterpret_cast<const std::uint8_t*>(identifier);
        const std::size_t length = std::strlen(identifier);
        std::size_t size = 0;
        // The size includes the closing zero, so 1 means an empty value.
        if (sizeOf(handle_, id, length, &size, nullptr) != 1 || size <= 1 || size > 65536)
            return {};
        std::string value(size, '\0');
        if (valueOf(handle_, id, length, reinterpret_cast<std::uint8_t*>(value.data()), size,
                    nullptr) != 1) {
            return {};
        }
        // Cuts the closing zero off, along with anything after an earlier one: a value of three
        // letters arrives with size 4 and leaves with length 3.
        value.resize(std::strlen(value.c_str()));
        return value;
    }

    libewf_handle_t* handle_ = nullptr;
    std::uint32_t sectorBytes_ = 512;
    // How many entries of the checksum error list TakeDamage has passed. Each handle has its own
    // list and so its own count.
    std::uint32_t told_ = 0;
};

// The segments of the image path belongs to, from its first on, as the library names them;
// path alone when its name is none of theirs.
std::vector<std::u16string> SegmentsOf(const std::u16string& path) {
    const std::string text = PathText(path);
    libewf_error_t* error = nullptr;
    char** names = nullptr;
    int count = 0;
    std::vector<std::u16string> segments;
    if (libewf_glob(text.c_str(), text.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, &error) ==
        1) {
        for (int i = 0; i < count; ++i) segments.push_back(PathOfText(names[i]));
        // The names belong to the library and are freed only after a successful call, once they
        // have been copied into segments.
        libewf_glob_free(names, count, nullptr);
    } else if (error != nullptr) {
        libewf_error_free(&error);
    }
    // The list is therefore never empty, which the division by the number of names in OpenEwfImage
    // relies on.
    if (segments.empty()) segments.push_back(path);
    return segments;
}

void AddDetail(SourceFacts& facts, const char* key, const std::string& value) {
    if (!value.empty()) facts.details.emplace_back(key, value);
}

}  // namespace

ContainerOpening OpenEwfImage(const std::u16string& path) {
    std::vector<std::u16string> segments = SegmentsOf(path);
    // Checked before the library is asked, so a fault in the set of segments is told in this
    // check's own words.
    std::string why = CheckEwfSegments(segments);
    if (!why.empty()) return ContainerOpening::Failure(why);
    std::vector<std::string> names;
    for (const std::u16string& segment : segments) names.push_back(PathText(segment));
    // The first handle alone needs a descriptor for each segment, so the limit must go up before
    // it opens.
    AllowOpenFiles(names.size());
    auto first = std::make_unique<EwfHandle>();
    if (!first->Open(names, why))
        return ContainerOpening::Failure("the E01 image cannot be read: " + why);

    ContainerOpening opened;
    SourceFacts& facts = opened.facts;
    facts.format = SourceFormat::Ewf;
    facts.pieces = segments;
    AddDetail(facts, "case_number", first->HeaderValue("case_number"));
    AddDetail(facts, "evidence_number", first->HeaderValue("evidence_number"));
    AddDetail(facts, "examiner", first->HeaderValue("examiner_name"));
    AddDetail(facts, "description", first->HeaderValue("description"));
    AddDetail(facts, "notes", first->HeaderValue("notes"));
    AddDetail(facts, "acquired", first->HeaderValue("acquiry_date"));
    std::string software = first->HeaderValue("acquiry_software");
    const std::string version = first->HeaderValue("acquiry_software_version");
    // Joins name and version with a blank; a version without a name stands alone.
    if (!version.empty()) software += (software.empty() ? "" : " ") + version;
    AddDetail(facts, "acquisition_software", software);
    AddDetail(facts, "acquisition_system", first->HeaderValue("acquiry_operating_system"));
    AddDetail(facts, "model", first->HeaderValue("model"));
    AddDetail(facts, "serial_number", first->HeaderValue("serial_number"));
    AddDetail(facts, "md5", first->HashValue("MD5"));
    AddDetail(facts, "sha1", first->HashValue("SHA1"));

    // Everything needed from first itself is read before it is moved into the source below; after
    // that the pointer is null.
    const std::uint64_t size = first->MediaSize();
    ReadErrorLog unread;
    first->TakeAcquisitionErrors(unread);
    // Fewer handles for an image of many segments, so that their files stay open.
    std::size_t handles = kSegmentFilesOpen / names.size();
    // Between 1 and kMostHandles. With 300 segments 768 / 300 gives 2; with 1000 it gives 0, which
    // is raised to 1, as the image needs at least one handle.
    handles = handles < 1                             ? 1
              : handles > LibrarySource::kMostHandles ? LibrarySource::kMostHandles
                                                      : handles;
    // Asked again for all handles together: 300 segments and 2 handles need 600 files.
    AllowOpenFiles(names.size() * handles);
    const std::size_t chunk = first->ChunkBytes();
    // The source owns the first handle and gets a function to open more. That function holds its
    // own copy of names, because it can run after this function has returned, and gives null when
    // a further handle does not open.
    auto source = std::make_unique<LibrarySource>(size, std::move(first), handles, chunk, [names] {
        auto another = std::make_unique<EwfHandle>();
        std::string ignored;
        return another->Open(names, ignored) ? std::unique_ptr<LibraryHandle>(std::move(another))
                                             : nullptr;
    });
    // These places read as zeros without any checksum failing, so no handle would report them
    // during a read; they have to be made known here.
    source->AddKnownDamage(unread);
    opened.bytes = std::move(source);
    return opened;
}

}  // namespace vantrelo
