/*
 * Checks a date and time value of whole seconds, covering the years 1 to 9999, through its three
 * ways in: separate fields, text and Unix milliseconds. Fields and text that name no valid time
 * give an empty result, while milliseconds out of range are held at the nearest end of the
 * calendar. Values are wall times at UTC+8 unless a caller passes another offset, so text with a
 * zone and Unix times are shifted on the way in. Most checks compare the invariant text, month
 * first with a 24-hour clock.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace {

using plat::DateTime;

TEST(DateTime, DefaultIsTheCalendarStart) {
    DateTime d;
    EXPECT_EQ(d.toInvariant(), "01/01/0001 00:00:00");
    EXPECT_EQ(d.year(), 1);
    // The time fields may be left out and then mean midnight.
    EXPECT_EQ(DateTime::fromFields(1, 1, 1).value(), d);
}

TEST(DateTime, FieldsRoundTripThroughTheInvariantText) {
    struct Case {
        int y, mo, d, h, mi, s;
        const char* text;
    };
    const Case cases[] = {
        {2026, 12, 18, 0, 30, 7, "12/18/2026 00:30:07"},
        {2024, 2, 29, 23, 59, 59, "02/29/2024 23:59:59"},  // leap day
        {2000, 2, 29, 12, 0, 0, "02/29/2000 12:00:00"},    // divisible by 400
        {1970, 1, 1, 0, 0, 0, "01/01/1970 00:00:00"},
        {1600, 3, 1, 1, 2, 3, "03/01/1600 01:02:03"},  // proleptic, before the calendar's adoption
        {99, 7, 4, 9, 8, 7, "07/04/0099 09:08:07"},
        {9999, 12, 31, 23, 59, 59, "12/31/9999 23:59:59"},
    };
    // Each row is taken from fields to text, back to fields, and from text to the same value, so
    // an error in one direction cannot hide behind the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto dt = DateTime::fromFields(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(dt);
        EXPECT_EQ(dt->toInvariant(), c.text);
        EXPECT_EQ(dt->year(), c.y);
        EXPECT_EQ(dt->month(), c.mo);
        EXPECT_EQ(dt->day(), c.d);
        EXPECT_EQ(dt->hour(), c.h);
        EXPECT_EQ(dt->minute(), c.mi);
        EXPECT_EQ(dt->second(), c.s);
        EXPECT_EQ(DateTime::parse(c.text).value(), *dt);
        // date() keeps the day and sets the time to midnight.
        EXPECT_EQ(dt->date(), DateTime::fromFields(c.y, c.mo, c.d).value());
    }
}

TEST(DateTime, InvalidFieldsAreRefused) {
    EXPECT_FALSE(DateTime::fromFields(2023, 2, 29));  // not a leap year
    EXPECT_FALSE(DateTime::fromFields(1900, 2, 29));  // century, not divisible by 400
    EXPECT_FALSE(DateTime::fromFields(2026, 4, 31));
    EXPECT_FALSE(DateTime::fromFields(2026, 13, 1));
    EXPECT_FALSE(DateTime::fromFields(2026, 0, 1));
    EXPECT_FALSE(DateTime::fromFields(0, 1, 1));
    EXPECT_FALSE(DateTime::fromFields(10000, 1, 1));
    // Hours end at 23; midnight at the end of a day is written as 00:00 of the next.
    EXPECT_FALSE(DateTime::fromFields(2026, 1, 1, 24));
    EXPECT_FALSE(DateTime::fromFields(2026, 1, 1, 0, 60));
    EXPECT_FALSE(DateTime::fromFields(2026, 1, 1, 0, 0, -1));
}

TEST(DateTime, ParsesInvariantAndIsoForms) {
    auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return DateTime::fromFields(y, mo, d, h, mi, s).value();
    };
    struct Case {
        const char* text;
        DateTime want;
    };
    // Slash dates put the month first, so 1/2/2026 is 2 January. A zone is undone to reach UTC and
    // eight hours are added: 03:04:05-0130 is 04:34:05 UTC, which gives 12:34:05.
    const Case cases[] = {
        {"1/2/2026 3:04:05", at(2026, 1, 2, 3, 4, 5)},
        {"01/02/2026 13:04", at(2026, 1, 2, 13, 4, 0)},
        {"12/18/2026", at(2026, 12, 18, 0, 0, 0)},
        {"  12/18/2026 00:30:07\n", at(2026, 12, 18, 0, 30, 7)},
        {"2026-01-02T03:04:05", at(2026, 1, 2, 3, 4, 5)},  // no zone: already the game's wall time
        {"2026-01-02 03:04:05", at(2026, 1, 2, 3, 4, 5)},
        {"2026-01-02T03:04:05.999", at(2026, 1, 2, 3, 4, 5)},  // fractions are dropped
        {"2026-01-02T03:04", at(2026, 1, 2, 3, 4, 0)},
        {"2026-01-02", at(2026, 1, 2, 0, 0, 0)},
        {"2026-01-02T03:04:05Z", at(2026, 1, 2, 11, 4, 5)},       // UTC to UTC+8
        {"2026-01-02T03:04:05+08:00", at(2026, 1, 2, 3, 4, 5)},   // already the game's zone
        {"2026-01-02T03:04:05-0130", at(2026, 1, 2, 12, 34, 5)},  // offset without colon
        {"2026-12-31T20:00:00.5+00", at(2027, 1, 1, 4, 0, 0)},    // across the year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = DateTime::parse(c.text);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->toInvariant(), c.want.toInvariant());
    }
}

TEST(DateTime, MalformedTextIsRefused) {
    // One-digit months, days and hours are accepted with slashes, but minutes need two digits, and
    // so do the month and day of an ISO date. The last two texts are well formed and fail only
    // after the zone shift: 9999-12-31T23:00:00-05:00 becomes noon on the first day of year 10000,
    // and the other lands in year 0.
    for (const char* text :
         {"", "garbage", "13/01/2026 00:00:00", "02/30/2026 00:00:00", "1/2/26 00:00:00",
          "01/01/2026 24:00:00", "01/01/2026 00:00:00 extra", "01/01/2026 0:0", "2026-1-2",
          "2026-01-02T25:00:00", "2026-01-02T03:04:05+25:00", "2026-01-02T", "2026-01-02T03:04:05.",
          "0000-01-01", "9999-12-31T23:00:00-05:00", "0001-01-01T00:00:00+09:00"}) {
        EXPECT_FALSE(DateTime::parse(text)) << text;
    }
}

TEST(DateTime, UnixMillisAtTheGameZone) {
    // The epoch is 08:00 in the game's zone.
    EXPECT_EQ(DateTime::fromUnixMillis(0).toInvariant(), "01/01/1970 08:00:00");
    EXPECT_EQ(DateTime::fromUnixMillis(0, 0).toInvariant(), "01/01/1970 00:00:00");
    EXPECT_EQ(DateTime::fromUnixMillis(1999).toInvariant(), "01/01/1970 08:00:01");  // truncated
    // Rounds down, not toward zero: one millisecond before the epoch belongs to the second before
    // it, while dropping the fraction would give 00:00:00.
    EXPECT_EQ(DateTime::fromUnixMillis(-1, 0).toInvariant(), "12/31/1969 23:59:59");
    // 2026-12-18 00:30:07 UTC+8 is 2026-12-17 16:30:07 UTC.
    const int64_t ms = 1797525007000;
    DateTime d = DateTime::fromUnixMillis(ms);
    EXPECT_EQ(d.toInvariant(), "12/18/2026 00:30:07");
    EXPECT_EQ(d.toUnixMillis(), ms);
    // With offset 0 the same wall time is read as UTC, an instant eight hours later than 00:30:07
    // at UTC+8.
    EXPECT_EQ(d.toUnixMillis(0), ms + 8 * 3600 * 1000);
    // Instants beyond the calendar are held at its ends.
    EXPECT_EQ(DateTime::fromUnixMillis(INT64_MIN).toInvariant(), "01/01/0001 00:00:00");
    // Adding eight hours to this many milliseconds would overflow, so the extremes test the
    // arithmetic as well as the limits.
    EXPECT_EQ(DateTime::fromUnixMillis(INT64_MAX).toInvariant(), "12/31/9999 23:59:59");
}

}  // namespace
