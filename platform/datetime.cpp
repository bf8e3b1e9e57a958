/*
 * Converts between calendar fields, text, Unix milliseconds and a single count of seconds since
 * 0001-01-01. std::chrono does the calendar work in days since 1970, and kUnixEpochDays shifts
 * between the two day counts. Both text parsers only read digits and separators, then pass the
 * numbers to fromFields, which decides whether they form a real date and time. The field getters
 * keep nothing: they work out their part from the seconds on each call.
 */
#include "platform/datetime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace plat {

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kUnixEpochDays = 719162;  // 0001-01-01 to 1970-01-01

namespace chr = std::chrono;

// Days since 1970-01-01 of a valid proleptic Gregorian date.
constexpr int64_t daysFromCivil(int y, unsigned m, unsigned d) {
    return chr::sys_days{chr::year{y} / chr::month{m} / chr::day{d}}.time_since_epoch().count();
}

struct Civil {
    int year;
    unsigned month, day;
};

Civil civilFromDays(int64_t z) {
    const chr::year_month_day ymd{chr::sys_days{chr::days{z}}};
    return {int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())};
}

// The last second of 9999-12-31: 3652058 whole days plus 86399 seconds, 315537897599. Valid values
// run from 0 to this.
constexpr int64_t kMaxSeconds = (daysFromCivil(9999, 12, 31) + kUnixEpochDays) * kDay + kDay - 1;

// Rounds down where C++ division rounds toward zero: -1 / 1000 is 0, but floorDiv(-1, 1000) is -1.
// Without this, instants just before 1970 would land in the second after their own.
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// For a positive b the result lies in 0 to b - 1: floorMod(-1, 86400) is 86399.
int64_t floorMod(int64_t a, int64_t b) {
    return a - floorDiv(a, b) * b;
}

// A small cursor over the text being parsed.
struct Cursor {
    std::string_view s;
    size_t i = 0;
    bool done() const { return i >= s.size(); }
    // The '\0' at the end lets eat and the sign tests run past the text without a bounds check of
    // their own.
    char peek() const { return done() ? '\0' : s[i]; }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
    // Between minDigits and maxDigits decimal digits.
    bool number(int minDigits, int maxDigits, int& out) {
        // Stops at maxDigits and leaves further digits unread, so "123" read as at most two digits
        // gives 12 and the caller's next separator test fails on the 3. Nine digits, the most
        // asked for here, still fit an int.
        int n = 0, v = 0;
        while (n < maxDigits && !done() && s[i] >= '0' && s[i] <= '9') {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        out = v;
        return n >= minDigits;
    }
};

std::string_view trim(std::string_view t) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && isSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && isSpace(t.back())) t.remove_suffix(1);
    return t;
}

// "M/d/yyyy", optionally followed by " H:mm" and ":ss".
std::optional<DateTime> parseInvariant(std::string_view text) {
    Cursor c{text};
    int mo, d, y, h = 0, mi = 0, se = 0;
    if (!c.number(1, 2, mo) || !c.eat('/') || !c.number(1, 2, d) || !c.eat('/') || !c.number(4, 4, y))
        return std::nullopt;
    // Once a space follows the date, a time is required; trailing blanks are no concern because
    // parse trims them first.
    if (c.eat(' ')) {
        while (c.eat(' ')) {
        }
        if (!c.number(1, 2, h) || !c.eat(':') || !c.number(2, 2, mi)) return std::nullopt;
        if (c.eat(':') && !c.number(2, 2, se)) return std::nullopt;
    }
    if (!c.done()) return std::nullopt;
    return DateTime::fromFields(y, mo, d, h, mi, se);
}

// "yyyy-MM-dd", optionally "THH:mm[:ss[.fff]]" (or a space for the T) and "Z" or "±HH[:MM]".
std::optional<DateTime> parseIso(std::string_view text) {
    Cursor c{text};
    int y, mo, d, h = 0, mi = 0, se = 0;
    if (!c.number(4, 4, y) || !c.eat('-') || !c.number(2, 2, mo) || !c.eat('-') || !c.number(2, 2, d))
        return std::nullopt;
    bool hasOffset = false;
    int64_t offset = 0;
    if (c.eat('T') || c.eat('t') || c.eat(' ')) {
        if (!c.number(2, 2, h) || !c.eat(':') || !c.number(2, 2, mi)) return std::nullopt;
        if (c.eat(':')) {
            if (!c.number(2, 2, se)) return std::nullopt;
            if (c.eat('.') || c.eat(',')) {
                // Read only to insist on at least one digit; the value is dropped, as DateTime
                // keeps whole seconds.
                int frac;
                if (!c.number(1, 9, frac)) return std::nullopt;
                while (!c.done() && c.peek() >= '0' && c.peek() <= '9') ++c.i;  // beyond nanoseconds
            }
        }
        if (c.eat('Z') || c.eat('z')) {
            hasOffset = true;
        } else if (c.peek() == '+' || c.peek() == '-') {
            const bool neg = c.peek() == '-';
            ++c.i;
            int oh, om = 0;
            if (!c.number(2, 2, oh)) return std::nullopt;
            // Accepts "+08", "+08:00" and "+0800".
            if (c.eat(':')) {
                if (!c.number(2, 2, om)) return std::nullopt;
            } else if (!c.done()) {
                if (!c.number(2, 2, om)) return std::nullopt;
            }
            if (oh > 18 || om > 59) return std::nullopt;
            hasOffset = true;
            // The sign covers the minutes too: "-05:30" is -19800 seconds.
            offset = (neg ? -1 : 1) * (int64_t(oh) * 3600 + int64_t(om) * 60);
        }
    }
    if (!c.done()) return std::nullopt;
    auto dt = DateTime::fromFields(y, mo, d, h, mi, se);
    // Without Z or an offset the fields are taken as wall time just as written.
    if (!dt || !hasOffset) return dt;
    // Subtracting the offset gives UTC, and adding the game's zone gives its wall time: midnight
    // with Z becomes 08:00:00, while midnight with +08:00 is unchanged.
    const int64_t s = dt->seconds - offset + kGameZoneOffsetSeconds;
    // The shift can leave the calendar even when the fields were valid: 0001-01-01T00:00:00+09:00
    // comes to -3600 and is refused.
    if (s < 0 || s > kMaxSeconds) return std::nullopt;
    return DateTime{s};
}

}  // namespace

std::optional<DateTime> DateTime::fromFields(int year, int month, int day, int hour, int minute, int second) {
    // The plain range tests come first so that only small values reach the chrono types; ok() then
    // refuses days the month lacks, such as February 30.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 ||
        !(chr::year{year} / chr::month{unsigned(month)} / chr::day{unsigned(day)}).ok() || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const int64_t days = daysFromCivil(year, unsigned(month), unsigned(day)) + kUnixEpochDays;
    return DateTime{days * kDay + hour * 3600 + minute * 60 + second};
}

DateTime DateTime::fromUnixMillis(int64_t ms, int64_t offsetSeconds) {
    // Far-off instants are held at the calendar's ends rather than wrapping around.
    const int64_t limit = kMaxSeconds * 1000;
    // Clamping before the arithmetic also keeps the additions below from overflowing on extreme
    // input.
    ms = std::clamp<int64_t>(ms, -limit, limit);
    // With offset 0, -1 ms floors to -1 s and gives 1969-12-31 23:59:59.
    const int64_t s = floorDiv(ms, 1000) + offsetSeconds + kUnixEpochDays * kDay;
    return DateTime{std::clamp<int64_t>(s, 0, kMaxSeconds)};
}

// Undoes fromUnixMillis for the same offset, except for the dropped fraction and clamped instants:
// 1500 ms comes back as 1000.
int64_t DateTime::toUnixMillis(int64_t offsetSeconds) const {
    return (seconds - kUnixEpochDays * kDay - offsetSeconds) * 1000;
}

int DateTime::year() const {
    return civilFromDays(floorDiv(seconds, kDay) - kUnixEpochDays).year;
}
int DateTime::month() const {
    return int(civilFromDays(floorDiv(seconds, kDay) - kUnixEpochDays).month);
}
int DateTime::day() const {
    return int(civilFromDays(floorDiv(seconds, kDay) - kUnixEpochDays).day);
}
int DateTime::hour() const {
    return int(floorMod(seconds, kDay) / 3600);
}
int DateTime::minute() const {
    return int(floorMod(seconds, 3600) / 60);
}
int DateTime::second() const {
    return int(floorMod(seconds, 60));
}

// For values within the calendar's range, parse reads this text back to the same DateTime.
std::string DateTime::toInvariant() const {
    const Civil c = civilFromDays(floorDiv(seconds, kDay) - kUnixEpochDays);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d %02d:%02d:%02d", c.month, c.day, c.year, hour(), minute(),
                  second());
    return buf;
}

// A slash anywhere selects the invariant pattern, since no accepted ISO form contains one. Empty
// or blank text falls to parseIso, which refuses it at the year.
std::optional<DateTime> DateTime::parse(std::string_view text) {
    text = trim(text);
    if (text.find('/') != std::string_view::npos) return parseInvariant(text);
    return parseIso(text);
}

}  // namespace plat
