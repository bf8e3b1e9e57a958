/*
 * Turns a clock reading into the game's time reply, and a UTC+8 date text into epoch milliseconds.
 * `TimeSource` supplies the reading, `timeReplyJson` puts it behind a prefix of fixed length, and
 * `parseUtc8Local` checks the text field by field before doing its arithmetic with
 * `daysFromCivil`. None of them keeps state between calls.
 */
#include "services/time_reply.h"

#include <chrono>

namespace svc {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day comes last. For 2024-03-01 the era is 5,
    // yoe 24, doy 0 and doe 8766, giving 730485 + 8766 - 719468 = 19783.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool leap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// On failure `out` may hold a partial number, so it counts only after true.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

constexpr int64_t kUtc8Ms = 8 * 3600 * 1000;

}  // namespace

std::string timeReplyJson(int64_t unixMs) {
    // Everything before the time object is constant ASCII, so its length in bytes is its length in
    // characters: the object starts where the game looks for it.
    static constexpr std::string_view prefix =
        R"({"service":"idle-services","api":"time","zone":"UTC+8","state":"ok","data":)";
    // Editing the prefix to another length stops the build here.
    static_assert(prefix.size() == kTimeMarkerIndex);
    std::string out(prefix);
    out += R"({"t":")";
    out += std::to_string(unixMs < 0 ? 0 : unixMs);
    out += R"("}})";
    return out;
}

std::optional<int64_t> parseUtc8Local(std::string_view s) {
    int y, mo, d, h, mi, se;
    // The size test comes before any single character is indexed.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != ' ') || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
        return std::nullopt;
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] + (mo == 2 && leap(y) ? 1 : 0) || h > 23 ||
        mi > 59 || se > 59)
        return std::nullopt;
    size_t at = 19;
    int ms = 0;
    if (at < s.size() && s[at] == '.') {
        size_t n = 0;
        while (at + 1 + n < s.size() && s[at + 1 + n] >= '0' && s[at + 1 + n] <= '9') ++n;
        if (n == 0 || n > 9) return std::nullopt;
        int frac = 0;
        // Keeps three digits at most and pads shorter fractions: ".5" becomes 500, ".123456"
        // becomes 123.
        digits(s, at + 1, n < 3 ? n : 3, frac);
        for (size_t k = n; k < 3; ++k) frac *= 10;
        ms = frac;
        at += 1 + n;
    }
    std::string_view zone = s.substr(at);
    if (!zone.empty() && zone != "+08:00" && zone != "+0800") return std::nullopt;
    int64_t localMs =
        ((daysFromCivil(y, unsigned(mo), unsigned(d)) * 24 + h) * 60 + mi) * 60000 + int64_t(se) * 1000 + ms;
    int64_t unixMs = localMs - kUtc8Ms;
    // "1970-01-01T08:00:00" gives exactly 0 and is accepted.
    if (unixMs < 0) return std::nullopt;
    return unixMs;
}

int64_t TimeSource::nowMs() const {
    int64_t base = fixed_ ? *fixed_
                          : std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    // The offset shifts a fixed time too, and the sum may be negative.
    return base + offsetMs_;
}

}  // namespace svc
