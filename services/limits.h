#pragma once
// Guards against one client starving the others: per-address request rates (connection caps are in
// connections.h). Times are passed in (milliseconds on a monotonic clock), so the rules can be
// exercised without waiting.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace svc {

// Milliseconds on the monotonic clock.
int64_t steadyMs();
// Milliseconds since the epoch, which instances sharing one database agree on.
int64_t wallMs();

// A bucket of `capacity` tokens refilled evenly over a minute. Brings `b` up to `nowMs` (a time before
// its own counts as the same moment) and takes a token when one is there.
struct TokenBucket {
    double tokens;
    int64_t at;
};
bool takeToken(TokenBucket& b, double capacity, int64_t nowMs);

// A token bucket per address: `perMinute` requests in a burst, refilled evenly over a minute.
class RateLimiter {
  public:
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}
    bool allow(const std::string& address, int64_t nowMs);

  private:
    using Bucket = TokenBucket;
    static constexpr size_t kMaxAddresses = 100000;
    const int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace svc
