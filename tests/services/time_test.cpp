// The network time reply: the time object where the game cuts it, and the clock settings.
#include "services/time_reply.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The game's own cut: the marker at index 75, digits from 81 to the first `"}}`, the reply ending there.
std::optional<int64_t> asTheGameReadsIt(const std::string& reply) {
    const std::string marker = "{\"t\":\"", end = "\"}}";
    if (reply.find(marker) != 75) return std::nullopt;
    const size_t stop = reply.find(end, 81);
    if (stop == std::string::npos || stop + end.size() != reply.size()) return std::nullopt;
    const std::string digits = reply.substr(81, stop - 81);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(digits);
}

TEST(TimeReply, PutsTheTimeObjectAtTheFixedIndex) {
    for (int64_t ms : {int64_t(0), int64_t(1), int64_t(1767225600000), int64_t(9999999999999), int64_t(-5)}) {
        SCOPED_TRACE(ms);
        const std::string r = svc::timeReplyJson(ms);
        EXPECT_EQ(asTheGameReadsIt(r), ms < 0 ? 0 : ms);
        // All ASCII before the object, so its index is the same in characters and in bytes.
        for (size_t i = 0; i < 75; ++i) EXPECT_LT(static_cast<unsigned char>(r[i]), 0x80);
    }
}

TEST(TimeReply, LocalTimesInUtc8) {
    struct Case {
        const char* text;
        std::optional<int64_t> ms;
    } cases[] = {
        {"1970-01-01T08:00:00", 0},
        {"2026-01-01T08:00:00", 1767225600000},
        {"2026-01-01 08:00:00", 1767225600000},
        {"2026-01-01T08:00:00+08:00", 1767225600000},
        {"2026-01-01T08:00:00.25", 1767225600250},
        {"2024-02-29T23:59:59", 1709222399000},
        {"2025-02-29T00:00:00", std::nullopt},
        {"1970-01-01T07:59:59", std::nullopt},
        {"2026-01-01T24:00:00", std::nullopt},
        {"2026-01-01T08:00:00Z", std::nullopt},
        {"2026-1-01T08:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(svc::parseUtc8Local(c.text), c.ms);
    }
}

TEST(TimeReply, TheClockIsFixedOrFollowsTheSystemShiftedByTheOffset) {
    EXPECT_EQ(svc::TimeSource(1000, 0).nowMs(), 1000);
    EXPECT_EQ(svc::TimeSource(1000, 3600).nowMs(), 3601000);
    EXPECT_EQ(svc::TimeSource(1000, -1).nowMs(), 0);
    const int64_t sys = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const int64_t shifted = svc::TimeSource(std::nullopt, -86400).nowMs();
    EXPECT_NEAR(double(shifted), double(sys - 86400000), 5000.0);
}

}  // namespace
