#pragma once
// Cloud-save requests per address and minute. Instances sharing one database count them there, so
// that a second instance gives no second allowance; a single instance counts them itself, and so does
// a shared one while its database does not answer.
#include <functional>
#include <string>

#include "services/limits.h"

namespace svc {

class Store;

class RequestRate {
  public:
    RequestRate(Store& store, int perMinute) : store_(store), local_(perMinute), perMinute_(perMinute) {}
    // `done` may run on another thread.
    void check(const std::string& address, std::function<void(bool allowed)> done);

  private:
    Store& store_;
    RateLimiter local_;
    const int perMinute_;
};

}  // namespace svc
