#pragma once
// The network time the game asks for: JSON whose innermost object {"t":"<milliseconds>"} starts at a
// fixed character index, the digits run to the first `"}}`, and the reply ends there.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace svc {

// Where the game looks for {"t":" in the reply.
inline constexpr size_t kTimeMarkerIndex = 75;

// The reply for a time in milliseconds since 1970-01-01 00:00:00 UTC (negative times answer 0).
std::string timeReplyJson(int64_t unixMs);

// "YYYY-MM-DDTHH:MM:SS" (a space may stand for T), optionally with ".fff" and a "+08:00" suffix, read as
// local time in UTC+8; milliseconds since the epoch, or nothing when the text is not such a time or lies
// before 1970-01-01 08:00:00 local.
std::optional<int64_t> parseUtc8Local(std::string_view text);

// The clock behind the time endpoint: fixed or the system clock, shifted by an offset.
class TimeSource {
  public:
    TimeSource(std::optional<int64_t> fixedUnixMs, int64_t offsetSeconds)
        : fixed_(fixedUnixMs), offsetMs_(offsetSeconds * 1000) {}
    int64_t nowMs() const;

  private:
    std::optional<int64_t> fixed_;
    int64_t offsetMs_;
};

}  // namespace svc
