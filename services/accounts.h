#pragma once
// Registering and checking accounts. Password hashing runs on the hash pool and database work on the
// store's threads, so the network threads only hand requests over and wait for the callback (which
// runs on one of those threads).
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "services/limits.h"
#include "services/login_guard.h"
#include "services/metrics.h"
#include "services/password.h"
#include "services/store_service.h"
#include "services/worker_pool.h"

namespace svc {

// Verified logins remembered per account, keyed by a keyed hash of the password: uploads and downloads
// after a login then skip the memory-hard hash. An entry counts only while the account's stored hash
// is the one it was verified against.
class LoginCache {
  public:
    LoginCache(size_t maxEntries, int64_t ttlMs) : max_(maxEntries), ttlMs_(ttlMs) {}
    bool check(const std::string& account, const PasswordTag::Tag& tag, const std::string& passwordHash,
               int64_t nowMs);
    // The stored hash `tag` was verified against, while its entry lasts; "" when there is none.
    std::string verifiedHash(const std::string& account, const PasswordTag::Tag& tag, int64_t nowMs);
    void put(const std::string& account, const PasswordTag::Tag& tag, const std::string& passwordHash,
             int64_t nowMs);

  private:
    struct Entry {
        PasswordTag::Tag tag;
        std::string passwordHash;
        int64_t expires;
        std::list<std::string>::iterator age;
    };
    const size_t max_;
    const int64_t ttlMs_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> byAge_;  // oldest first
};

struct AccountRules {
    HashCost cost;
    LoginLimits login;
    size_t cacheEntries = 10000;
    int64_t cacheTtlMs = 600000;
};

class Accounts {
  public:
    enum class Outcome { Ok, Taken, Wrong, Locked, Busy, StoreDown };

    // `clock` gives milliseconds since the epoch for the login counters.
    Accounts(Store& store, WorkerPool& hashPool, const AccountRules& rules, Metrics& metrics,
             LoginGuard::Clock clock = wallMs);

    // Creates the account; Ok, Taken, Busy or StoreDown. `account` and `password` are already checked.
    void registerAccount(std::string account, std::string password, std::function<void(Outcome)> done);
    // Checks the password; Ok (with the account row), Wrong (unknown account or wrong password alike),
    // Locked (the login counters refuse to evaluate it), Busy or StoreDown. See login_rules.h.
    // With `withSave` the row may come with the current upload read (AccountRow::saveRead).
    void authenticate(std::string account, std::string password, std::string address,
                      std::function<void(Outcome, const AccountRow&)> done, bool withSave = false);

  private:
    Store& store_;
    WorkerPool& pool_;
    AccountRules rules_;
    Metrics& metrics_;
    std::unique_ptr<LoginGuard> guard_;
    LoginCache cache_;
    PasswordTag tag_;
    std::string dummyHash_;  // checked against for unknown accounts, so they cost what a real one does
};

}  // namespace svc
