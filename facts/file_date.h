// A date as a file stores it: a calendar day and a time, with its zone where the format
// gives one (UTC for most; an EXIF or ZIP time is the camera's or the packer's clock).
#pragma once

#include <cstdint>
#include <string>

namespace vantrelo {

struct FileDate {
    int year = 0;  // 0: no date
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The zone: minutes east of UTC, when the format says.
    bool zoned = false;
    int offsetMinutes = 0;

    bool Known() const { return year != 0; }
};

// The date when its fields make one (a real day, 1970 to 2099, a time of day), or none:
// files hold zeros, placeholders and garbage where a writer had no date.
FileDate CheckedDate(int year, int month, int day, int hour, int minute, int second,
                     bool zoned = false, int offsetMinutes = 0);

// A count of seconds from an epoch, as UTC (gzip, ISO media, Matroska, Windows FILETIME).
FileDate DateFromUnixSeconds(std::int64_t seconds);

// "2021-03-04T05:06:07", with "Z" or "+01:00" after it when the zone is known.
std::string DateText(const FileDate& date);

// The date as seconds since 1970-01-01 UTC; a date without zone is taken as the machine's
// local time, as a camera's clock is. False when it cannot be told.
bool DateSeconds(const FileDate& date, std::int64_t& seconds);

// "YYYY:MM:DD HH:MM:SS" (EXIF, TIFF), with an EXIF offset text ("+01:00") if given.
FileDate DateFromExifText(const char* text, std::size_t length, const char* offset = nullptr);

// An MS-DOS date and time (ZIP), the packer's local time.
FileDate DateFromDos(std::uint32_t date, std::uint32_t time);

// A Windows FILETIME: 100-nanosecond steps from 1601-01-01 UTC.
FileDate DateFromFileTime(std::uint64_t steps);

// A PDF date: "D:YYYYMMDDHHmmSSOHH'mm'", any part after the year left out.
FileDate DateFromPdfText(const std::string& text);

}  // namespace vantrelo
