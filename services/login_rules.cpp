#include "services/login_rules.h"

#include <algorithm>

namespace svc {

LoginKeys loginKeys(std::string_view account, std::string_view address) {
    // The account's length first, so that no name can spell another account's device key.
    std::string device = "d:" + std::to_string(account.size()) + ":";
    device += account;
    device += address;
    return {"a:" + std::string(address), "b:" + std::string(account), std::move(device)};
}

namespace {

// How long after its last counted attempt a counter at `failures` refuses the next one.
int64_t waitFor(int failures, int threshold, bool growing, const LoginLimits& l) {
    if (failures < threshold) return 0;
    if (!growing) return l.lockMs;
    const int doublings = std::min(failures - threshold, 40);
    const int64_t wait = doublings >= 40 ? l.lockMs : l.firstDelayMs << doublings;
    return std::min(wait, l.lockMs);
}

// Forgets the failures once the window has passed after the wait they impose without another, then
// tells whether the counter refuses an attempt now. Counting the window from the end of the wait keeps
// an attacker who waits out every delay at the slowest pace instead of starting afresh.
bool refuses(GuardCounter& c, int threshold, bool growing, const LoginLimits& l, int64_t now) {
    // Instances sharing the counters take their times a moment apart, so the last attempt counted may
    // lie a little ahead of this one's time.
    const int64_t since = std::max<int64_t>(0, now - c.lastMs);
    const int64_t wait = waitFor(c.failures, threshold, growing, l);
    if (c.failures > 0 && since >= wait + l.windowMs) c.failures = 0;
    return c.failures >= threshold && since < waitFor(c.failures, threshold, growing, l);
}

void hold(GuardCounter& c, int64_t now) {
    ++c.failures;
    c.lastMs = std::max(c.lastMs, now);
}

}  // namespace

LoginAdmission admitLogin(const LoginLimits& l, const LoginKeys& keys, bool known, int64_t now,
                          const std::function<GuardCounter&(const std::string&)>& counter) {
    LoginAdmission out;
    out.device = keys.device;
    if (known) {
        GuardCounter& d = counter(keys.device);
        if (refuses(d, l.accountFailures, true, l, now)) return out;
        hold(d, now);
        out.reserved = {keys.device};
    } else {
        GuardCounter& a = counter(keys.address);
        if (refuses(a, l.addressFailures, false, l, now)) return out;
        GuardCounter& b = counter(keys.account);
        if (refuses(b, l.accountFailures, true, l, now)) return out;
        hold(a, now);
        hold(b, now);
        out.reserved = {keys.address, keys.account};
    }
    out.admitted = true;
    return out;
}

void releaseFailure(GuardCounter& c) {
    c.failures = std::max(0, c.failures - 1);
}

}  // namespace svc
