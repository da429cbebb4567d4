/*
 * Reads cue sheets line by line: each line is split into words, and its first word, in capitals,
 * decides what the rest means. LooksLikeCueSheet only asks whether the start of a file has the
 * right statements, while ParseCueSheet checks them and fills the sheet. FILE, TRACK and INDEX
 * build on each other: a track goes to the last file and an index to the last track, so their
 * order in the text matters.
 */
#include "sources/cue_sheet.h"

#include <cstring>

namespace vantrelo {
namespace {

// Changes ASCII letters only, so the bytes of UTF-8 text pass through as they are.
std::string Upper(std::string word) {
    for (char& c : word) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return word;
}

// The carriage return counts as a blank, so lines that end in CR LF split like those that end in
// LF alone.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The words of one line; a quoted word keeps its blanks.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        // Blanks at the end of a line lead here; without this check they would add an empty word.
        if (at >= line.size()) break;
        std::string word;
        if (line[at] == '"') {
            std::size_t end = line.find('"', at + 1);
            // A quote that is never closed takes the rest of the line. Then at becomes line.size()
            // + 1, which ends the loop.
            if (end == std::string::npos) end = line.size();
            word = line.substr(at + 1, end - at - 1);
            at = end + 1;
        } else {
            while (at < line.size() && !IsBlank(line[at])) word += line[at++];
        }
        // A quoted word may be empty (""), so callers cannot take a word's presence to mean that
        // it has text.
        words.push_back(word);
    }
    return words;
}

// The statements a cue sheet may begin with.
bool OpensASheet(const std::string& keyword) {
    static const char* const kFirst[] = {"FILE",    "REM",        "TITLE",     "PERFORMER",
                                         "CATALOG", "CDTEXTFILE", "SONGWRITER"};
    for (const char* first : kFirst) {
        if (keyword == first) return true;
    }
    return false;
}

// The match is exact, so text must already be in capitals. On failure mode keeps its value.
bool ParseMode(const std::string& text, TrackMode& mode) {
    struct Named {
        const char* name;
        TrackMode mode;
    };
    static const Named kModes[] = {
        {"AUDIO", TrackMode::Audio},          {"MODE1/2352", TrackMode::Mode1Raw},
        {"MODE2/2352", TrackMode::Mode2Raw},  {"CDI/2352", TrackMode::Mode2Raw},
        {"MODE2/2336", TrackMode::Mode2Bare}, {"CDI/2336", TrackMode::Mode2Bare},
        {"MODE1/2048", TrackMode::Cooked},    {"MODE2/2048", TrackMode::Cooked},
    };
    for (const Named& named : kModes) {
        if (text == named.name) {
            mode = named.mode;
            return true;
        }
    }
    return false;
}

// mm:ss:ff, in sectors (75 a second).
bool ParseTime(const std::string& text, std::uint64_t& sector) {
    // The parts are minutes, seconds and frames. For 01:02:03 the result is (1 * 60 + 2) * 75 + 3
    // = 4653.
    unsigned long parts[3] = {};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c == ':') {
            // Refuses an empty part, and a third colon before part could index past the array.
            if (digits == 0 || ++part > 2) return false;
            // The count starts again for each part; its limit of six digits keeps the sums far
            // from overflowing.
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 6) {
            parts[part] = parts[part] * 10 + static_cast<unsigned long>(c - '0');
            ++digits;
        } else {
            return false;
        }
    }
    // Two colons must have been seen and the last part must have digits. Minutes have no upper
    // bound but their six digits, as an image may run past 99 minutes.
    if (part != 2 || digits == 0 || parts[1] >= 60 || parts[2] >= 75) return false;
    sector = (std::uint64_t{parts[0]} * 60 + parts[1]) * 75 + parts[2];
    return true;
}

// Takes one or two digits, so 0 to 99. Zero passes because INDEX 00 is valid; TRACK refuses it
// itself. After a failure number may hold the digits read so far.
bool ParseNumber(const std::string& text, int& number) {
    if (text.empty() || text.size() > 2) return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::uint32_t SectorBytesOf(TrackMode mode) {
    switch (mode) {
        case TrackMode::Mode2Bare:
            return 2336;
        case TrackMode::Cooked:
            return 2048;
        default:
            return 2352;
    }
}

// Several spellings share a mode, so the text need not be the sheet's own: CDI/2352 comes back as
// MODE2/2352, and MODE2/2048 as MODE1/2048.
const char* TrackModeText(TrackMode mode) {
    switch (mode) {
        case TrackMode::Audio:
            return "AUDIO";
        case TrackMode::Mode1Raw:
            return "MODE1/2352";
        case TrackMode::Mode2Raw:
            return "MODE2/2352";
        case TrackMode::Mode2Bare:
            return "MODE2/2336";
        case TrackMode::Cooked:
            return "MODE1/2048";
    }
    return "";
}

bool LooksLikeCueSheet(const std::uint8_t* head, std::size_t length, std::uint64_t fileSize) {
    if (fileSize == 0 || fileSize > kLargestCueSheet) return false;
    // A zero byte means binary data, which spares splitting it into lines.
    if (std::memchr(head, 0, length) != nullptr) return false;
    std::string text(reinterpret_cast<const char*>(head), length);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    bool first = true;
    bool file = false;
    bool track = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> words = Words(text.substr(start, end - start));
        start = end + 1;
        if (words.empty()) continue;
        const std::string keyword = Upper(words[0]);
        // Only the first line that has words must be an opening statement; later unknown keywords
        // do no harm.
        if (first && !OpensASheet(keyword)) return false;
        first = false;
        file = file || keyword == "FILE";
        track = track || keyword == "TRACK";
    }
    // Both must occur within the bytes given, which may be just the start of the file.
    return file && track;
}

std::string ParseCueSheet(const std::string& source, CueSheet& sheet) {
    // Whatever the caller had in sheet is dropped. After an error it holds the statements read up
    // to there, so it is of use only when the returned text is empty.
    sheet = CueSheet{};
    std::string text = source;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::size_t start = 0;
    int lineNumber = 0;
    // False from a TRACK until its first INDEX. While it is false no FILE or TRACK is added, so
    // files.back().tracks.back() exists and is the track the messages name.
    bool indexed = true;  // the track before has its INDEX
    // Holds lineNumber by reference, so each message gives the line being read at that moment.
    const auto at = [&lineNumber](const std::string& what) {
        return "the cue sheet's line " + std::to_string(lineNumber) + " " + what;
    };
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> words = Words(text.substr(start, end - start));
        start = end + 1;
        // Counted before blank lines are skipped, so the number agrees with what a text editor
        // shows.
        ++lineNumber;
        if (words.empty()) continue;
        const std::string keyword = Upper(words[0]);
        if (keyword == "FILE") {
            if (words.size() < 2 || words[1].empty()) return at("names no file");
            // A FILE without a type is taken as BINARY.
            const std::string type = words.size() > 2 ? Upper(words[2]) : "BINARY";
            if (type != "BINARY" && type != "MOTOROLA") {
                return at("names a " + type + " file ('" + words[1] +
                          "'): only BINARY files are read");
            }
            if (!indexed)
                return "track " + std::to_string(sheet.files.back().tracks.back().number) +
                       " has no INDEX";
            if (sheet.files.size() >= 99) return at("names more than 99 files");
            sheet.files.push_back(CueFile{words[1], {}});
        } else if (keyword == "TRACK") {
            if (sheet.files.empty()) return at("has a TRACK before any FILE");
            if (!indexed)
                return "track " + std::to_string(sheet.files.back().tracks.back().number) +
                       " has no INDEX";
            CueTrack track;
            if (words.size() < 3 || !ParseNumber(words[1], track.number) || track.number == 0) {
                return at("has a TRACK without a number from 1 to 99 and a mode");
            }
            const std::string mode = Upper(words[2]);
            if (!ParseMode(mode, track.mode)) {
                return "track " + std::to_string(track.number) + "'s mode " + mode +
                       " is not read (AUDIO, MODE1/2352, MODE1/2048, MODE2/2352, MODE2/2336)";
            }
            sheet.files.back().tracks.push_back(track);
            indexed = false;
        } else if (keyword == "INDEX") {
            if (sheet.files.empty() || sheet.files.back().tracks.empty()) {
                return at("has an INDEX before any TRACK");
            }
            int number = 0;
            std::uint64_t sector = 0;
            if (words.size() < 3 || !ParseNumber(words[1], number) ||
                !ParseTime(words[2], sector)) {
                return at("has an INDEX that is not 'INDEX nn mm:ss:ff'");
            }
            std::vector<CueTrack>& tracks = sheet.files.back().tracks;
            CueTrack& track = tracks.back();
            if (!indexed) {
                // Tracks are compared only within one file, since each file counts its sectors
                // from 0. An equal start is let through.
                if (tracks.size() > 1 && sector < tracks[tracks.size() - 2].firstSector) {
                    return "track " + std::to_string(track.number) +
                           " begins before the track before it";
                }
                // The first INDEX sets the start, whatever its number. With INDEX 00 at 00:02:00
                // and INDEX 01 at 00:04:00 the track begins at sector 150, and 300 is only checked
                // against it.
                track.firstSector = sector;
                indexed = true;
            } else if (sector < track.firstSector) {
                return at("has an INDEX before the track's first");
            }
        }
        // Everything else (REM, TITLE, FLAGS, PREGAP, ...) says nothing of where bytes lie.
    }
    // The last track has no later FILE or TRACK statement to catch a missing INDEX, so it is
    // checked here.
    if (!indexed) {
        return "track " + std::to_string(sheet.files.back().tracks.back().number) + " has no INDEX";
    }
    if (sheet.files.empty()) return "the cue sheet names no FILE";
    // A file's tracks follow its FILE line, so only at the end is it known that one has none.
    for (const CueFile& file : sheet.files) {
        if (file.tracks.empty()) return "the cue sheet's file '" + file.name + "' has no TRACK";
    }
    return {};
}

}  // namespace vantrelo
