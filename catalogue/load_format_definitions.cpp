/*
 * Turns a catalogue file into FormatTable entries and list rows. LoadFormatDefinitions has
 * ProfileFile parse the file, takes the section names as one NUL-separated buffer, splits that
 * into heap blocks, and then looks up each section's keys by name. Entry and row share one index,
 * so row i describes FormatTable[i]. What didn't fit is kept in a file-wide variable that
 * LastCatalogueOverflow returns, and it describes the most recent load only.
 */
#include "catalogue/load_format_definitions.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/format_table.h"
#include "catalogue/profile_reader.h"
#include "core/messages.h"

namespace vantrelo {
namespace {

// Each key's value is read into a buffer of this size, then cut to its field.
constexpr std::size_t kProfileBuffer = 2000;

CatalogueOverflow g_lastOverflow;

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

void LoadFormatDefinitions(Host& dialog, const char* cataloguePath) {
    // Cleared before the load, so that a failed one doesn't leave the previous catalogue's
    // overflow to be reported.
    g_lastOverflow = CatalogueOverflow{};
    ProfileFile profile;
    if (!profile.Load(cataloguePath)) {
        std::string message = std::string("Couldn't load file '") + cataloguePath + "'.";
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
        // Walks the names in the buffer itself, not in the blocks, since a block may hold a
        // shortened name. The sum reaches used + 1 only if the last name split off is the one at
        // the cut; if the split stopped earlier, at capacity or an empty name, that last name is
        // whole and stays.
        std::size_t end = 0;
        for (int i = 0; i < count; ++i) end += std::strlen(buffer + end) + 1;
        if (count > 0 && end == used + 1) {
            delete[] names[count - 1];
            names[--count] = nullptr;
        }
    }
    // Comes after the fragment is dropped, so that its section is counted among those left out.
    g_lastOverflow = OverflowOf(profile, count);

    for (int i = 0; i < count; ++i) {
        FormatDefinition& entry = FormatTable[i];
        char value[kProfileBuffer];
        // A missing key gives empty text, which still goes through CopyIntoField and so clears
        // what an earlier load left in the field.
        profile.GetString(names[i], "type", value, sizeof value);
        CopyIntoField(entry.type, sizeof entry.type, value);
        profile.GetString(names[i], "name", value, sizeof value);
        CopyIntoField(entry.name, sizeof entry.name, value);
        for (int k = 0; k < kSignatureLength; ++k) {
            profile.GetString(names[i], kHeaderKeys[k], value, sizeof value);
            // The field holds two characters, so a value of "FFD8" is kept as "FF".
            CopyIntoField(entry.header[k], sizeof entry.header[k], value);
        }
        profile.GetString(names[i], "sizeoffset", value, sizeof value);
        CopyIntoField(entry.sizeoffset, sizeof entry.sizeoffset, value);
        profile.GetString(names[i], "structure", value, sizeof value);
        CopyIntoField(entry.structure, sizeof entry.structure, value);
        profile.GetString(names[i], "innerhits", value, sizeof value);
        CopyIntoField(entry.innerhits, sizeof entry.innerhits, value);
        profile.GetString(names[i], "extension", value, sizeof value);
        CopyIntoField(entry.fileextension, sizeof entry.fileextension, value);
        profile.GetString(names[i], "signatureat", value, sizeof value);
        CopyIntoField(entry.signatureat, sizeof entry.signatureat, value);
        // The section name serves as the extension and is cut to four characters: "jpeg2" becomes
        // "jpeg". The lookups above need the longer name, so they use the block.
        CopyIntoField(entry.extension, sizeof entry.extension, names[i]);
        // This was the block's last use: the row below is filled from the table entry.
        delete[] names[i];
        names[i] = nullptr;

        dialog.InsertListRow(i, entry.extension, CategoryOfType(entry.type), entry.type,
                             entry.name);
    }
}

}  // namespace vantrelo
