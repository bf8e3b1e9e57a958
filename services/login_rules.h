#pragma once
// Who may try a password, decided before the hash runs. Every admitted attempt holds a failure in the
// counters it was admitted on until it is settled: a wrong password keeps it, a right one gives it back.
// So a burst of guesses is stopped at the limit however many arrive at once.
//
// Three counters meet an attempt on account A from address X:
// - the address X across all accounts: at its limit X is locked for a while;
// - the account A across all addresses: at its limit each further try must wait, twice as long each
//   time, so guessing slows to a crawl while no address can lock A for everyone;
// - the device (A, X) once a login of A succeeded from X: its own counter alone, so that others'
//   failures neither lock nor slow the account's known devices.
// Times are milliseconds since the epoch, so that instances sharing one database agree on them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

struct LoginLimits {
    int accountFailures = 5;      // failures of one account (or device) before its tries are spaced out
    int addressFailures = 10;     // failures from one address before it is locked
    int64_t windowMs = 600000;    // a counter is forgotten this long after the wait of its last failure
    int64_t lockMs = 600000;      // an address lock; the longest wait between an account's tries
    int64_t firstDelayMs = 1000;  // the first wait once an account is at its limit, doubling after
    int64_t deviceMs = int64_t(90) * 86400 * 1000;  // a successful login vouches for its address this long
};

struct GuardCounter {
    int failures = 0;
    int64_t lastMs = 0;  // the last attempt counted (the latest, when instances' times cross)
};

// The counter keys of one attempt. Their order (address before account) is the order in which a
// shared database locks them, the same for every instance.
struct LoginKeys {
    std::string address, account, device;
};
LoginKeys loginKeys(std::string_view account, std::string_view address);

struct LoginAdmission {
    bool admitted = false;
    std::vector<std::string> reserved;  // counters holding this attempt's failure, in lock order
    std::string device;                 // remembered as known when the attempt succeeds
};

// Decides an attempt. `counter(key)` gives the stored counter for `key` (zero when none) to read and
// change in place; it is asked for keys in lock order. `known` tells whether the device is known.
LoginAdmission admitLogin(const LoginLimits& limits, const LoginKeys& keys, bool known, int64_t nowMs,
                          const std::function<GuardCounter&(const std::string&)>& counter);

// A success gives back the attempt's held failure.
void releaseFailure(GuardCounter& c);

}  // namespace svc
