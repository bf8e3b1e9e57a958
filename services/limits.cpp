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

std::shared_ptr<void> ConnectionLimiter::acquire(const std::string& address) {
    std::lock_guard lock(mutex_);
    int& mine = byAddress_[address];
    if (active_ >= total_ || mine >= perAddress_) {
        if (mine == 0) byAddress_.erase(address);
        return nullptr;
    }
    ++active_;
    ++mine;
    return std::shared_ptr<void>(this, [address](ConnectionLimiter* self) { self->release(address); });
}

void ConnectionLimiter::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    --active_;
    auto it = byAddress_.find(address);
    if (it != byAddress_.end() && --it->second <= 0) byAddress_.erase(it);
}

int ConnectionLimiter::active() const {
    std::lock_guard lock(mutex_);
    return active_;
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
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{capacity, nowMs});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(capacity, b.tokens + double(nowMs - b.at) * capacity / 60000.0);
        b.at = nowMs;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace svc
