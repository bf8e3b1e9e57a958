/*
 * Reads the two clocks and meters requests with token buckets. `allow()` finds or creates the
 * address's bucket under the mutex, then lets `takeToken()` refill and charge it.
 */
#include "services/limits.h"

#include <algorithm>
#include <chrono>

namespace svc {

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool RateLimiter::allow(const std::string& address, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    const double capacity = perMinute_;
    if (buckets_.size() >= kMaxAddresses) {
        // Buckets that have refilled completely hold nothing worth keeping.
        std::erase_if(buckets_, [&](const auto& kv) {
            return kv.second.tokens + double(nowMs - kv.second.at) * capacity / 60000.0 >= capacity;
        });
    }
    auto it = buckets_.try_emplace(address, Bucket{capacity, nowMs}).first;
    return takeToken(it->second, capacity, nowMs);
}

bool takeToken(TokenBucket& b, double capacity, int64_t nowMs) {
    if (nowMs > b.at) {
        // The refill follows from the elapsed time: at a capacity of 60, 500 ms add 0.5 token. A
        // refused call keeps that fraction, so frequent retries do not lose it.
        b.tokens = std::min(capacity, b.tokens + double(nowMs - b.at) * capacity / 60000.0);
        b.at = nowMs;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace svc
