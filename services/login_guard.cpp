/*
 * Admits login attempts against failure counters and settles them afterwards. The caller first
 * admits an attempt, which holds a failure in its counters, then passes the same admission to
 * `succeeded()` or `release()`, or does nothing more when the password was wrong. One guard works
 * on maps under a mutex and answers before `admit()` returns; the other hands keys, limits and
 * time to the store.
 */
#include "services/login_guard.h"

#include "services/store_service.h"

namespace svc {

void LoginGuard::admitReading(AccountLookup ask, const std::string& address,
                              std::function<void(bool, LoginAdmission, std::optional<AccountLookup>)> done) {
    admit(ask.name, address,
          [done = std::move(done)](bool ok, LoginAdmission a) { done(ok, std::move(a), {}); });
}

void MemoryLoginGuard::admit(const std::string& account, const std::string& address,
                             std::function<void(bool, LoginAdmission)> done) {
    LoginAdmission a;
    {
        std::lock_guard lock(mutex_);
        const int64_t now = clock_();
        if (counters_.size() >= kMaxKeys || devices_.size() >= kMaxKeys) prune(now);
        const LoginKeys keys = loginKeys(account, address);
        auto dev = devices_.find(keys.device);
        const bool known = dev != devices_.end() && now - dev->second < limits_.deviceMs;
        // `operator[]` gives a new key a zero counter, and `unordered_map` references survive
        // later insertions, so the rules can hold the address counter while the account's is
        // created.
        a = admitLogin(limits_, keys, known, now,
                       [this](const std::string& key) -> GuardCounter& { return counters_[key]; });
    }
    // Called with the mutex free, so that `done` may itself call `succeeded()` or `release()`,
    // which lock it.
    done(true, std::move(a));
}

void MemoryLoginGuard::releaseLocked(const LoginAdmission& a) {
    // A counter pruned in the meantime is skipped, not created again; a refused attempt has
    // reserved nothing.
    for (auto& key : a.reserved)
        if (auto it = counters_.find(key); it != counters_.end()) releaseFailure(it->second);
}

void MemoryLoginGuard::succeeded(const LoginAdmission& a, std::function<void()> settled) {
    {
        std::lock_guard lock(mutex_);
        releaseLocked(a);
        // At the cap a new device is not remembered, but one already listed still gets its time
        // renewed.
        if (devices_.size() < kMaxKeys || devices_.contains(a.device)) devices_[a.device] = clock_();
    }
    if (settled) settled();
}

void MemoryLoginGuard::release(const LoginAdmission& a) {
    std::lock_guard lock(mutex_);
    releaseLocked(a);
}

void MemoryLoginGuard::prune(int64_t now) {
    // A counter still holding an attempt in flight was counted moments ago, so it is never old enough.
    const int64_t keep = limits_.windowMs + limits_.lockMs;
    // No wait exceeds `lockMs`, so after this span (20 minutes with the default limits) the rules
    // would reset the counter anyway.
    std::erase_if(counters_, [&](const auto& kv) { return now - kv.second.lastMs >= keep; });
    std::erase_if(devices_, [&](const auto& kv) { return now - kv.second >= limits_.deviceMs; });
}

void SharedLoginGuard::admit(const std::string& account, const std::string& address,
                             std::function<void(bool, LoginAdmission)> done) {
    if (!store_.admitLogin(limits_, loginKeys(account, address), clock_(), done)) done(false, {});
}

void SharedLoginGuard::admitReading(
    AccountLookup ask, const std::string& address,
    std::function<void(bool, LoginAdmission, std::optional<AccountLookup>)> done) {
    auto answered = [done](bool ok, LoginAdmission a, AccountLookup read) {
        done(ok, std::move(a), ok ? std::optional(std::move(read)) : std::nullopt);
    };
    // The keys must be built before `ask` is moved into the call below.
    const LoginKeys keys = loginKeys(ask.name, address);
    if (!store_.admitLogin(limits_, keys, clock_(), std::move(ask), answered)) done(false, {}, std::nullopt);
}

void SharedLoginGuard::succeeded(const LoginAdmission& a, std::function<void()> settled) {
    store_.settleLogin(a, true, clock_(), std::move(settled));
}

void SharedLoginGuard::release(const LoginAdmission& a) {
    store_.settleLogin(a, false, clock_());
}

std::unique_ptr<LoginGuard> makeLoginGuard(Store& store, const LoginLimits& limits, LoginGuard::Clock clock) {
    if (store.sharesLoginCounters())
        return std::make_unique<SharedLoginGuard>(store, limits, std::move(clock));
    return std::make_unique<MemoryLoginGuard>(limits, std::move(clock));
}

}  // namespace svc
