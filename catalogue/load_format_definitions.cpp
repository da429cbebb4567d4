#include "catalogue/load_format_definitions.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/format_table.h"
#include "catalogue/profile_reader.h"
#include "catalogue/value_notes.h"
#include "core/messages.h"

namespace vantrelo {
namespace {

// Each key's value is read into a buffer of this size, then cut to its field.
constexpr std::size_t kProfileBuffer = 2000;

CatalogueOverflow g_lastOverflow;
std::vector<std::string> g_lastNotes;

// The names a split without limits would give: up to the first empty one.
std::vector<std::string> AllSectionNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // An empty name makes end equal start and stops the loop, as SplitNullSeparatedList also stops
    // there; otherwise sections after an empty name would be counted as overflow.
    for (std::size_t end = list.find('\0'); end != std::string::npos && end > start;
         end = list.find('\0', start)) {
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

const char* const kHeaderKeys[kSignatureLength] = {"header_0", "header_1", "header_2", "header_3",
                                                   "header_4", "header_5", "header_6", "header_7",
                                                   "header_8", "header_9"};

// Reads key of section into its field, as the profile service would hand it over, and notes
// how it was read when that is not as written.
void ReadKey(const ProfileFile& profile, const char* section, const std::string& wholeName,
             const char* key, char* field, std::size_t width, ValueForm form) {
    char value[kProfileBuffer];
    profile.GetString(section, key, value, sizeof value);
    CopyIntoField(field, width, value);
    std::string note = NoteOnValue(wholeName, key, profile.GetValue(section, key), width, form);
    if (!note.empty()) g_lastNotes.push_back(std::move(note));
}

// What a list of count names leaves out of the catalogue: more sections than the list
// holds, or names so long that they fill its buffer.
CatalogueOverflow OverflowOf(const ProfileFile& profile, int count) {
    CatalogueOverflow overflow;
    // The whole list is taken again from the profile, because the caller's buffer may have been
    // cut. With 300 named sections and 256 kept, leftOut is 44 and firstLeftOut is the name at
    // index 256.
    const std::vector<std::string> all = AllSectionNames(profile.SectionNameList());
    if (all.size() > static_cast<std::size_t>(count)) {
        overflow.kept = count;
        overflow.leftOut = static_cast<int>(all.size()) - count;
        overflow.firstLeftOut = all[static_cast<std::size_t>(count)];
    }
    return overflow;
}

}  // namespace

// Only a name followed by a separator is stored; text after the last separator is dropped. "gif",
// NUL, "png", NUL, NUL gives two blocks, and the second NUL in a row ends the split.
int SplitNullSeparatedList(const char* buffer, std::size_t length, char separator, char** names,
                           int capacity) {
    std::size_t start = 0;
    int count = 0;
    for (std::size_t i = 0; i < length && count < capacity; ++i) {
        if (buffer[i] != separator) continue;
        if (i == start) break;
        // The parentheses zero the block, so the name ends with a NUL although only its characters
        // are copied.
        char* block = new char[kSectionNameBlock]();
        std::size_t take = i - start;
        if (take > kSectionNameBlock - 1) take = kSectionNameBlock - 1;
        std::memcpy(block, buffer + start, take);
        names[count++] = block;
        start = i + 1;
    }
    return count;
}

CatalogueOverflow LastCatalogueOverflow() {
    return g_lastOverflow;
}

std::vector<std::string> LastCatalogueNotes() {
    return g_lastNotes;
}

std::string CouldNotLoadMessage(const char* cataloguePath) {
    return std::string("Couldn't load file '") + cataloguePath + "'.";
}

void LoadFormatDefinitions(Host& dialog, const char* cataloguePath) {
    g_lastOverflow = CatalogueOverflow{};
    g_lastNotes.clear();
    ProfileFile profile;
    if (!profile.Load(cataloguePath)) {
        const std::string message = CouldNotLoadMessage(cataloguePath);
        dialog.ShowMessage(message.c_str(), kTitleError, MessageIcon::Error, MessageOwner::None);
        dialog.EndDialog(0);
        return;
    }

    char buffer[kSectionNameListBytes] = {};
    bool cut = false;
    std::size_t used = profile.GetSectionNames(buffer, sizeof buffer, &cut);
    char* names[kMaxCatalogueSections] = {};
    int count = SplitNullSeparatedList(buffer, sizeof buffer, '\0', names, kMaxCatalogueSections);
    // When the list was cut inside a name, that fragment names no section: leave it out.
    if (cut && used > 0 && buffer[used - 1] != '\0') {
        std::size_t end = 0;
        for (int i = 0; i < count; ++i) end += std::strlen(buffer + end) + 1;
        if (count > 0 && end == used + 1) {
            delete[] names[count - 1];
            names[--count] = nullptr;
        }
    }
    g_lastOverflow = OverflowOf(profile, count);
    const std::vector<std::string> wholeNames = AllSectionNames(profile.SectionNameList());

    for (int i = 0; i < count; ++i) {
        FormatDefinition& entry = FormatTable[i];
        const char* section = names[i];
        const std::string whole = static_cast<std::size_t>(i) < wholeNames.size()
                                      ? wholeNames[static_cast<std::size_t>(i)]
                                      : std::string(section);
        std::string note = NoteOnSectionName(whole, sizeof entry.extension);
        if (!note.empty()) g_lastNotes.push_back(std::move(note));
        ReadKey(profile, section, whole, "type", entry.type, sizeof entry.type, ValueForm::Text);
        ReadKey(profile, section, whole, "name", entry.name, sizeof entry.name, ValueForm::Text);
        for (int k = 0; k < kSignatureLength; ++k) {
            ReadKey(profile, section, whole, kHeaderKeys[k], entry.header[k],
                    sizeof entry.header[k], ValueForm::SignatureByte);
        }
        ReadKey(profile, section, whole, "sizeoffset", entry.sizeoffset, sizeof entry.sizeoffset,
                ValueForm::SizeOffset);
        ReadKey(profile, section, whole, "structure", entry.structure, sizeof entry.structure,
                ValueForm::Text);
        ReadKey(profile, section, whole, "innerhits", entry.innerhits, sizeof entry.innerhits,
                ValueForm::Text);
        ReadKey(profile, section, whole, "extension", entry.fileextension,
                sizeof entry.fileextension, ValueForm::Text);
        ReadKey(profile, section, whole, "signatureat", entry.signatureat, sizeof entry.signatureat,
                ValueForm::Text);
        ReadKey(profile, section, whole, "detected", entry.detected, sizeof entry.detected,
                ValueForm::Text);
        CopyIntoField(entry.extension, sizeof entry.extension, names[i]);
        delete[] names[i];
        names[i] = nullptr;

        dialog.InsertListRow(i, entry.extension, CategoryOfType(entry.type), entry.type,
                             entry.name);
    }
}

}  // namespace vantrelo
