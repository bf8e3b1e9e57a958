#pragma once
// Where the login counters live: in this process (one instance on its own SQLite file) or in the
// database (instances sharing PostgreSQL, so that a second instance gives no second allowance). Both
// apply the same rules (login_rules.h).
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "services/login_rules.h"
#include "services/store.h"

namespace svc {

class Store;

class LoginGuard {
  public:
    using Clock = std::function<int64_t()>;  // milliseconds since the epoch
    virtual ~LoginGuard() = default;
    // Decides whether the attempt may be evaluated; `done` may run on another thread, with ok = false
    // when the counters could not be reached.
    virtual void admit(const std::string& account, const std::string& address,
                       std::function<void(bool ok, LoginAdmission)> done) = 0;
    // The password was right: the held failure goes back and the device becomes known. `settled` runs
    // once the counters show it (whether or not they could be reached), so that the client's next
    // request, on this instance or another, is judged as a known device's.
    virtual void succeeded(const LoginAdmission& a, std::function<void()> settled = {}) = 0;
    // The password was never checked (busy, storage down): only the held failure goes back.
    virtual void release(const LoginAdmission& a) = 0;
    // A wrong password needs nothing more: its failure is already counted.

    // admit() that also reads the account where the counters live beside it (then `read` holds the
    // lookup, else the caller reads the account itself). When `ask.rightAtOnce(row)` tells that the
    // password is known right without a hash, an admitted attempt comes back already settled as a
    // success (`read->settled`), the counters showing it.
    using AccountLookup = StoreConnection::AccountLookup;
    // `ask` names the account and how to read it (see AccountLookup).
    virtual void admitReading(
        AccountLookup ask, const std::string& address,
        std::function<void(bool ok, LoginAdmission, std::optional<AccountLookup> read)> done);
};

class MemoryLoginGuard final : public LoginGuard {
  public:
    MemoryLoginGuard(const LoginLimits& limits, Clock clock) : limits_(limits), clock_(std::move(clock)) {}
    void admit(const std::string& account, const std::string& address,
               std::function<void(bool, LoginAdmission)> done) override;
    void succeeded(const LoginAdmission& a, std::function<void()> settled = {}) override;
    void release(const LoginAdmission& a) override;

  private:
    void releaseLocked(const LoginAdmission& a);
    void prune(int64_t now);
    static constexpr size_t kMaxKeys = 200000;
    const LoginLimits limits_;
    const Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, GuardCounter> counters_;
    std::unordered_map<std::string, int64_t> devices_;  // device key → last successful login
};

// Counters in the database, through the store's connections.
class SharedLoginGuard final : public LoginGuard {
  public:
    SharedLoginGuard(Store& store, const LoginLimits& limits, Clock clock)
        : store_(store), limits_(limits), clock_(std::move(clock)) {}
    void admit(const std::string& account, const std::string& address,
               std::function<void(bool, LoginAdmission)> done) override;
    void succeeded(const LoginAdmission& a, std::function<void()> settled = {}) override;
    void release(const LoginAdmission& a) override;
    void admitReading(AccountLookup ask, const std::string& address,
                      std::function<void(bool, LoginAdmission, std::optional<AccountLookup>)> done) override;

  private:
    Store& store_;
    const LoginLimits limits_;
    const Clock clock_;
};

// The guard that fits the store: shared when its database says so.
std::unique_ptr<LoginGuard> makeLoginGuard(Store& store, const LoginLimits& limits, LoginGuard::Clock clock);

}  // namespace svc
