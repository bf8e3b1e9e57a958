#pragma once
// Cloud-save requests per address and minute. Instances sharing one database count them there, so
// that a second instance gives no second allowance; a single instance counts them itself, and so does
// a shared one while its database does not answer.
//
// A shared bucket is not asked once a request: an address whose requests come while a take is on its
// way has the next take bring several tokens at once, which this instance hands out for a short while
// (kLeaseMs) before dropping what is left. A token taken early and used a moment later allows nothing
// that the shared bucket would not: the first token of every take goes to the request that asked, the
// rest are used within kLeaseMs, and the shared bucket's capacity is lowered by the refill of kLeaseMs
// less that one token (nothing at all up to 60000 / kLeaseMs requests a minute). Tokens dropped unused
// only make the allowance smaller.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/limits.h"

namespace svc {

class Store;

class RequestRate {
  public:
    RequestRate(Store& store, int perMinute);
    // `done` may run on another thread.
    void check(const std::string& address, std::function<void(bool allowed)> done);

    static constexpr int64_t kLeaseMs = 50;
    static constexpr int kMostAtOnce = 64;

  private:
    struct Lot {
        int tokens;
        int64_t untilMs;  // steady clock: dropped then
    };
    struct Lease {
        std::vector<Lot> lots;  // oldest first
        bool asking = false;
        std::vector<std::function<void(bool)>> waiting;  // the asking request first
        int size = 1;                                    // tokens the next take asks for
    };
    // Starts a take for the requests waiting on `lease`. Under the lock, which it gives up.
    void ask(const std::string& address, Lease& lease, std::unique_lock<std::mutex>& lock);
    void answered(const std::string& address, int asked, int64_t askedMs, bool ok, int taken);
    // A token of `lease` still in time, taken; false when none is left.
    static bool takeLeased(Lease& lease, int64_t nowMs);
    void pruneLeases(int64_t nowMs);

    Store& store_;
    RateLimiter local_;
    const double sharedCapacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Lease> leases_;
};

}  // namespace svc
