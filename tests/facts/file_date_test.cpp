// The dates as files store them: each form read, a placeholder or garbage read as no date,
// and the text and the seconds a date gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "facts/file_date.h"

namespace vantrelo {
namespace {

TEST(FileDateTest, EachFormIsReadAndPlaceholdersGiveNoDate) {
    struct Case {
        FileDate date;
        const char* text;  // "" for no date
    };
    const Case cases[] = {
        {DateFromExifText("2019:07:14 15:16:17", 19), "2019-07-14T15:16:17"},
        {DateFromExifText("2019:07:14 15:16:17", 19, "+02:00"), "2019-07-14T15:16:17+02:00"},
        {DateFromExifText("2019:07:14 15:16:17", 19, "-05:30"), "2019-07-14T15:16:17-05:30"},
        {DateFromExifText("0000:00:00 00:00:00", 19), ""},
        {DateFromExifText("    :  :     :  :  ", 19), ""},
        {DateFromExifText("2019:02:30 10:00:00", 19), ""},  // no such day
        {DateFromDos(0x5043, 0x2083), "2020-02-03T04:04:06"},
        {DateFromDos(0x21, 0), ""},  // 1980-01-01 00:00, a packer without a clock
        {DateFromUnixSeconds(1580702706), "2020-02-03T04:05:06Z"},
        {DateFromUnixSeconds(0), "1970-01-01T00:00:00Z"},
        {DateFromUnixSeconds(-1), ""},
        {DateFromFileTime(132250000000000000ULL), "2020-02-01T03:06:40Z"},
        {DateFromFileTime(0), ""},
        {DateFromPdfText("D:20230405060709Z'"), "2023-04-05T06:07:09Z"},
        {DateFromPdfText("D:20230405060709+01'30'"), "2023-04-05T06:07:09+01:30"},
        {DateFromPdfText("D:20230405060709-08'00"), "2023-04-05T06:07:09-08:00"},
        {DateFromPdfText("D:2023"), "2023-01-01T00:00:00"},
        {DateFromPdfText("D:20231305"), ""},
        {DateFromPdfText("yesterday"), ""},
        {CheckedDate(2024, 2, 29, 23, 59, 60), "2024-02-29T23:59:60"},
        {CheckedDate(2023, 2, 29, 0, 0, 0), ""},
        {CheckedDate(2100, 1, 1, 0, 0, 0), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateText(c.date), c.text);
        EXPECT_EQ(c.date.Known(), c.text[0] != '\0') << c.text;
    }
}

TEST(FileDateTest, AZonedDateGivesItsSecondsAndALocalOneTheMachinesClock) {
    std::int64_t seconds = 0;
    ASSERT_TRUE(DateSeconds(DateFromUnixSeconds(1580702706), seconds));
    EXPECT_EQ(seconds, 1580702706);
    ASSERT_TRUE(DateSeconds(DateFromExifText("2020:02:03 06:05:06", 19, "+02:00"), seconds));
    EXPECT_EQ(seconds, 1580702706);
    ASSERT_TRUE(DateSeconds(DateFromPdfText("D:20200202200506-08'00'"), seconds));
    EXPECT_EQ(seconds, 1580702706);
    // Without a zone, as the machine's clock reads it: within a day of the UTC reading.
    ASSERT_TRUE(DateSeconds(DateFromExifText("2020:02:03 04:05:06", 19), seconds));
    EXPECT_LE(seconds > 1580702706 ? seconds - 1580702706 : 1580702706 - seconds, 14 * 3600);
    EXPECT_FALSE(DateSeconds(FileDate{}, seconds));
}

}  // namespace
}  // namespace vantrelo
