#pragma once
// Guards against one client starving the others: concurrent connection caps, per-address request
// rates, and lockouts after repeated failed logins. Times are passed in (milliseconds on a monotonic
// clock), so the rules can be exercised without waiting.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace svc {

// Milliseconds on the monotonic clock.
int64_t steadyMs();

class ConnectionLimiter {
  public:
    ConnectionLimiter(int total, int perAddress) : total_(total), perAddress_(perAddress) {}
    // A ticket held for the connection's lifetime, or null when a cap is reached. The limiter must
    // outlive its tickets.
    std::shared_ptr<void> acquire(const std::string& address);
    int active() const;

  private:
    void release(const std::string& address);
    const int total_, perAddress_;
    mutable std::mutex mutex_;
    int active_ = 0;
    std::unordered_map<std::string, int> byAddress_;
};

// A token bucket per address: `perMinute` requests in a burst, refilled evenly over a minute.
class RateLimiter {
  public:
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}
    bool allow(const std::string& address, int64_t nowMs);

  private:
    struct Bucket {
        double tokens;
        int64_t at;
    };
    static constexpr size_t kMaxAddresses = 100000;
    const int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

// `threshold` failures of one key (an account name or an address) within `windowMs` lock the key for
// `lockMs`. Counted for every name, whether an account of that name exists or not, so a lockout tells
// nothing about which accounts exist.
class Lockout {
  public:
    Lockout(int threshold, int64_t windowMs, int64_t lockMs)
        : threshold_(threshold), windowMs_(windowMs), lockMs_(lockMs) {}
    bool locked(const std::string& key, int64_t nowMs);
    // Records a failure; true when it locks the key.
    bool fail(const std::string& key, int64_t nowMs);
    void clear(const std::string& key);

  private:
    struct Entry {
        std::deque<int64_t> failures;
        int64_t lockedUntil = 0;
    };
    void prune(int64_t nowMs);
    static constexpr size_t kMaxKeys = 200000;
    const int threshold_;
    const int64_t windowMs_, lockMs_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace svc
