#include "services/limits.h"

#include <algorithm>
#include <chrono>

namespace svc {

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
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

void Lockout::prune(int64_t nowMs) {
    std::erase_if(entries_, [&](const auto& kv) {
        const Entry& e = kv.second;
        return e.lockedUntil <= nowMs && (e.failures.empty() || e.failures.back() <= nowMs - windowMs_);
    });
}

bool Lockout::locked(const std::string& key, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.lockedUntil > nowMs;
}

bool Lockout::fail(const std::string& key, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxKeys) prune(nowMs);
    Entry& e = entries_[key];
    while (!e.failures.empty() && e.failures.front() <= nowMs - windowMs_) e.failures.pop_front();
    e.failures.push_back(nowMs);
    if (int(e.failures.size()) < threshold_) return false;
    e.failures.clear();
    e.lockedUntil = nowMs + lockMs_;
    return true;
}

void Lockout::clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    // A lock in force stays: a correct password must not lift it early.
    if (it != entries_.end()) it->second.failures.clear();
}

}  // namespace svc
