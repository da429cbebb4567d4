/*
 * Converts the date encodings of several file formats to a FileDate, and a FileDate to text or to
 * Unix seconds. The parsers pull out raw fields and leave judging them to CheckedDate, which
 * answers impossible values with an empty date. That is why they can pass on the -1 that Number
 * returns for bad digits. DateFromUnixSeconds and DaysFromCivil are inverse calendar calculations
 * in plain integer arithmetic, while a date without a zone goes through the C library's local
 * time.
 */
#include "facts/file_date.h"

#include <cstdio>
#include <ctime>

namespace vantrelo {
namespace {

bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, as it indexes the table.
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the day (Howard Hinnant's days_from_civil).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March here, so the leap day comes last and January and February
    // belong to the year before.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    // March 1 is day 0. For April 1 the month term is (153 * 1 + 2) / 5 = 31, the length of March.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days, and 719468 moves day 0 to 1970-01-01. That date gives
    // era 4 and day of era 135080, and 584388 + 135080 - 719468 = 0.
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

// Digits at text[at, at + count) as a number; -1 when any is no digit.
int Number(const char* text, std::size_t length, std::size_t at, std::size_t count) {
    // No valid result is negative, so -1 can stand for both a short text and a character that is
    // no digit.
    if (at + count > length) return -1;
    int value = 0;
    for (std::size_t k = at; k < at + count; ++k) {
        if (text[k] < '0' || text[k] > '9') return -1;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

}  // namespace

FileDate CheckedDate(int year, int month, int day, int hour, int minute, int second, bool zoned,
                     int offsetMinutes) {
    // The month is tested before DaysInMonth uses it as an index, so this order must stay. Second
    // 60 is let through for leap seconds.
    if (year < 1970 || year > 2099 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60 || offsetMinutes < -14 * 60 || offsetMinutes > 14 * 60) {
        return {};
    }
    // An offset without a zone is dropped, so an unzoned date has offset 0.
    return {year, month, day, hour, minute, second, zoned, zoned ? offsetMinutes : 0};
}

FileDate DateFromUnixSeconds(std::int64_t seconds) {
    // Outside 1970 to 2099 no file is dated; the check below says so.
    if (seconds < 0 || seconds > 4102444800LL) return {};
    std::int64_t days = seconds / 86400;
    const auto rest = static_cast<int>(seconds % 86400);
    // civil_from_days
    days += 719468;
    const std::int64_t era = days / 146097;
    const auto dayOfEra = static_cast<int>(days - era * 146097);
    // The corrections take out the leap days so that 365 divides evenly. For 1970-01-01, day of
    // era 135080 gives (135080 - 92 + 3 - 0) / 365 = 369.
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0. Day of year 306 gives month 10, which becomes January, and the
    // year then goes up by one.
    const int mp = (5 * dayOfYear + 2) / 153;
    const int day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    const int year = static_cast<int>(era * 400) + yearOfEra + (month <= 2 ? 1 : 0);
    return CheckedDate(year, month, day, rest / 3600, rest / 60 % 60, rest % 60, true, 0);
}

std::string DateText(const FileDate& date) {
    if (!date.Known()) return {};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month,
                  date.day, date.hour, date.minute, date.second);
    std::string shown = text;
    if (!date.zoned) return shown;
    if (date.offsetMinutes == 0) return shown + "Z";
    // The sign is split off first, because dividing a negative offset would put a minus in both
    // parts. An offset of -330 prints as "-05:30".
    const int offset = date.offsetMinutes < 0 ? -date.offsetMinutes : date.offsetMinutes;
    std::snprintf(text, sizeof text, "%c%02d:%02d", date.offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return shown + text;
}

bool DateSeconds(const FileDate& date, std::int64_t& seconds) {
    if (!date.Known()) return false;
    if (date.zoned) {
        // The offset is east of UTC, so it is subtracted: 01:00 at +01:00 on 1970-01-01 gives 3600
        // - 3600 = 0.
        seconds = DaysFromCivil(date.year, date.month, date.day) * 86400 + date.hour * 3600 +
                  date.minute * 60 + date.second - date.offsetMinutes * 60;
        return true;
    }
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = date.hour;
    local.tm_min = date.minute;
    local.tm_sec = date.second;
    // A negative value makes mktime work out whether daylight saving time applies.
    local.tm_isdst = -1;
    const std::time_t made = std::mktime(&local);
    if (made == static_cast<std::time_t>(-1)) return false;
    seconds = static_cast<std::int64_t>(made);
    return true;
}

FileDate DateFromExifText(const char* text, std::size_t length, const char* offset) {
    // The length test comes first, as the separators are read up to index 16. The character
    // between date and time is not checked.
    if (length < 19 || text[4] != ':' || text[7] != ':' || text[13] != ':' || text[16] != ':') {
        return {};
    }
    bool zoned = false;
    int minutes = 0;
    if (offset != nullptr && (offset[0] == '+' || offset[0] == '-')) {
        // The length 6 is assumed and not measured, so offset must point to six readable
        // characters. A malformed offset leaves the date unzoned but does not discard it.
        const int hours = Number(offset, 6, 1, 2);
        const int rest = Number(offset, 6, 4, 2);
        if (hours >= 0 && rest >= 0 && offset[3] == ':') {
            zoned = true;
            minutes = (hours * 60 + rest) * (offset[0] == '-' ? -1 : 1);
        }
    }
    return CheckedDate(Number(text, length, 0, 4), Number(text, length, 5, 2),
                       Number(text, length, 8, 2), Number(text, length, 11, 2),
                       Number(text, length, 14, 2), Number(text, length, 17, 2), zoned, minutes);
}

FileDate DateFromDos(std::uint32_t date, std::uint32_t time) {
    // 1980-01-01 00:00 is what a packer without a clock writes: no date.
    if (date == 0x21 && time == 0) return {};
    // The date packs seven bits of years since 1980, four of month and five of day: 0x5264 is 41,
    // 3 and 4, or 2021-03-04. Seconds are stored halved, so a stored 31 becomes 62 and the date is
    // refused.
    return CheckedDate(static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
                       static_cast<int>(date & 31), static_cast<int>(time >> 11),
                       static_cast<int>((time >> 5) & 63), static_cast<int>((time & 31) * 2));
}

FileDate DateFromFileTime(std::uint64_t steps) {
    constexpr std::uint64_t kStepsFrom1601To1970 = 116444736000000000ULL;
    // An earlier time would wrap the unsigned subtraction below.
    if (steps < kStepsFrom1601To1970) return {};
    return DateFromUnixSeconds(
        static_cast<std::int64_t>((steps - kStepsFrom1601To1970) / 10000000));
}

FileDate DateFromPdfText(const std::string& text) {
    const std::size_t at = text.compare(0, 2, "D:") == 0 ? 2 : 0;
    const char* t = text.c_str();
    const std::size_t n = text.size();
    const int year = Number(t, n, at, 4);
    // Missing or non-digit parts take their default, so "D:2021" becomes 2021-01-01 00:00:00. The
    // year has no default, and a part with digits out of range still voids the date.
    const auto part = [&](std::size_t from, int absent) {
        const int value = Number(t, n, at + from, 2);
        return value < 0 ? absent : value;
    };
    const int month = part(4, 1);
    const int day = part(6, 1);
    const int hour = part(8, 0);
    const int minute = part(10, 0);
    const int second = part(12, 0);
    // The zone after the seconds: Z, or + or - with hours and minutes ("+01'00'").
    const std::size_t zone = at + 14;
    bool zoned = false;
    int minutes = 0;
    if (zone < n && t[zone] == 'Z') {
        zoned = true;
    } else if (zone < n && (t[zone] == '+' || t[zone] == '-')) {
        const int hours = Number(t, n, zone + 1, 2);
        // The 4 steps over the sign, two hour digits and the apostrophe. Missing minutes count as
        // zero, while missing hours leave the date unzoned.
        int rest = Number(t, n, zone + 4, 2);
        if (rest < 0) rest = 0;
        if (hours >= 0) {
            zoned = true;
            minutes = (hours * 60 + rest) * (t[zone] == '-' ? -1 : 1);
        }
    }
    return CheckedDate(year, month, day, hour, minute, second, zoned, minutes);
}

}  // namespace vantrelo
