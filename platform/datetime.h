#pragma once
// A local calendar date and time without zone, to the second, as the saved record keeps it:
// seconds since 0001-01-01 00:00:00 (proleptic Gregorian). The default is that minimum.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

constexpr int64_t kGameZoneOffsetSeconds = 8 * 3600;  // the game's one time base: UTC+8

struct DateTime {
    int64_t seconds = 0;

    static std::optional<DateTime> fromFields(int year, int month, int day, int hour = 0, int minute = 0,
                                              int second = 0);
    // UTC epoch milliseconds to wall time at the given offset (whole seconds, truncated).
    static DateTime fromUnixMillis(int64_t ms, int64_t offsetSeconds = kGameZoneOffsetSeconds);
    int64_t toUnixMillis(int64_t offsetSeconds = kGameZoneOffsetSeconds) const;

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    DateTime date() const { return DateTime{seconds - seconds % 86400}; }  // 00:00:00 of that day

    // "MM/dd/yyyy HH:mm:ss", the invariant pattern of the save file.
    std::string toInvariant() const;
    // Accepts the invariant pattern (one- or two-digit month, day and hour) and ISO-8601
    // "yyyy-MM-ddTHH:mm:ss" (a trailing fraction, Z or offset is accepted and the offset applied
    // relative to the game's zone).
    static std::optional<DateTime> parse(std::string_view text);

    auto operator<=>(const DateTime&) const = default;
};

}  // namespace plat
