/*
 * Answers registrations and logins through chains of callbacks, with a cache that spares repeated
 * logins the slow password hash. A login first passes the guard's counters, then gets its account
 * row, then tries the cache, and only then goes to the hash pool. Each admitted attempt ends by
 * being reported as succeeded, released because nothing was checked, or left counted as a failure.
 * A full queue is answered with Busy instead of waiting. The cache has its own mutex, as its
 * callers run on different threads.
 */
#include "services/accounts.h"

namespace svc {

bool LoginCache::check(const std::string& account, const PasswordTag::Tag& tag,
                       const std::string& passwordHash, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(account);
    if (it == entries_.end()) return false;
    // An entry that has run out or belongs to a replaced password hash is dropped here. A wrong
    // tag alone leaves it in place, so a mistyped password does not cost the account its cached
    // login.
    if (it->second.expires <= nowMs || it->second.passwordHash != passwordHash) {
        // The list node goes first, because the iterator to it is stored in the map entry erased
        // next.
        byAge_.erase(it->second.age);
        entries_.erase(it);
        return false;
    }
    return it->second.tag == tag;
}

std::string LoginCache::verifiedHash(const std::string& account, const PasswordTag::Tag& tag, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(account);
    // The account's current hash is not known here, so the caller has to compare the result with
    // the stored one. Stale entries are left for check and put to remove.
    if (it == entries_.end() || it->second.expires <= nowMs || it->second.tag != tag) return {};
    return it->second.passwordHash;
}

void LoginCache::put(const std::string& account, const PasswordTag::Tag& tag, const std::string& passwordHash,
                     int64_t nowMs) {
    // With a maximum of 0 the eviction loop below would read the front of an empty list.
    if (max_ == 0 || ttlMs_ <= 0) return;
    std::lock_guard lock(mutex_);
    // Removing the old entry first keeps one list node per map entry and stops a renewal from
    // evicting another account when the cache is full.
    if (auto it = entries_.find(account); it != entries_.end()) {
        byAge_.erase(it->second.age);
        entries_.erase(it);
    }
    // Age counts from the last put, not the last use: with room for two, A then B then C drops A
    // even if A was checked a moment ago.
    while (entries_.size() >= max_) {
        entries_.erase(byAge_.front());
        byAge_.pop_front();
    }
    byAge_.push_back(account);
    // List iterators stay valid while other nodes come and go, so the entry can keep its place for
    // removal without a search.
    entries_[account] = Entry{tag, passwordHash, nowMs + ttlMs_, std::prev(byAge_.end())};
}

Accounts::Accounts(Store& store, WorkerPool& hashPool, const AccountRules& rules, Metrics& metrics,
                   LoginGuard::Clock clock)
    : store_(store),
      pool_(hashPool),
      rules_(rules),
      metrics_(metrics),
      guard_(makeLoginGuard(store, rules.login, std::move(clock))),
      cache_(rules.cacheEntries, rules.cacheTtlMs),
      dummyHash_(hashPassword("not a password", rules.cost).value_or("")) {}

void Accounts::registerAccount(std::string account, std::string password, std::function<void(Outcome)> done) {
    // The lookup comes before the hash so that a taken name costs no hashing. Two registrations
    // can both find the name free; the one whose createAccount reports nothing created is answered
    // Taken.
    auto found = [this, account, password = std::move(password), done](
                     bool ok, std::optional<AccountRow> row) mutable {
        if (!ok) return done(Outcome::StoreDown);
        if (row) return done(Outcome::Taken);
        bool queued = pool_.trySubmit([this, account, password = std::move(password), done] {
            auto hash = hashPassword(password, rules_.cost);
            if (!hash) return done(Outcome::Busy);
            bool q = store_.createAccount(account, *hash, [done](bool stored, bool created) {
                done(!stored ? Outcome::StoreDown : created ? Outcome::Ok : Outcome::Taken);
            });
            if (!q) done(Outcome::Busy);
        });
        if (!queued) done(Outcome::Busy);
    };
    if (!store_.findAccount(account, std::move(found))) done(Outcome::Busy);
}

void Accounts::authenticate(std::string account, std::string password, std::string address,
                            std::function<void(Outcome, const AccountRow&)> done, bool withSave) {
    // The attempt is counted as a failure before anything is looked at, and given back only when the
    // password proves right or was never checked: no burst gets more guesses than the counters allow.
    const PasswordTag::Tag tag = tag_(account, password);
    // Compares against the hash in the row just read, so a cached login stops counting once the
    // account's password hash changes.
    auto rightAtOnce = [this, account, tag](const AccountRow& row) {
        return cache_.check(account, tag, row.passwordHash, steadyMs());
    };
    auto admitted = [this, account, password = std::move(password), done, tag, rightAtOnce](
                        bool ok, LoginAdmission a, std::optional<LoginGuard::AccountLookup> read) mutable {
        // Static because done takes the row by reference and the failure paths have no row to
        // give.
        static const AccountRow none;
        if (!ok) return done(Outcome::StoreDown, none);
        if (!a.admitted) return done(Outcome::Locked, none);
        // A settled read needs no hashing and no further call to the guard from here.
        if (read && read->settled) return done(Outcome::Ok, *read->row);
        auto found = [this, account, password = std::move(password), done, a, tag, rightAtOnce](
                         bool stored, std::optional<AccountRow> row) mutable {
            if (!stored) {
                guard_->release(a);
                return done(Outcome::StoreDown, none);
            }
            if (row && rightAtOnce(*row))
                return guard_->succeeded(a, [done, row = *row] { done(Outcome::Ok, row); });
            bool queued = pool_.trySubmit(
                [this, password = std::move(password), done, tag, a, row = std::move(row), account] {
                    metrics_.passwordChecked();
                    // For an unknown account the comma expression does the full verification and
                    // discards its result, so even a password matching the dummy hash is Wrong.
                    const bool match = row ? verifyPassword(row->passwordHash, password)
                                           : (verifyPassword(dummyHash_, password), false);
                    // The guard is not called: the failure counted at admission stands.
                    if (!match) return done(Outcome::Wrong, none);
                    cache_.put(account, tag, row->passwordHash, steadyMs());
                    // The reply waits for the counters, so that the client's next request finds its
                    // device known and this attempt's failure given back.
                    guard_->succeeded(a, [done, row = *row] { done(Outcome::Ok, row); });
                });
            if (!queued) {
                guard_->release(a);
                done(Outcome::Busy, none);
            }
        };
        // Where the counters live in the database the account came with them.
        if (read) return found(true, std::move(read->row));
        if (!store_.findAccount(account, std::move(found))) {
            guard_->release(a);
            done(Outcome::Busy, none);
        }
    };
    guard_->admitReading({account, rightAtOnce, cache_.verifiedHash(account, tag, steadyMs()), withSave},
                         address, std::move(admitted));
}

}  // namespace svc
