#pragma once
// Accounts and their uploads. A StoreConnection is one database session for one thread at a time; the
// SQLite and PostgreSQL back ends implement it. Failures are thrown as StoreError and never leave the
// storage layer: the Store service below turns them into results.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/login_rules.h"

namespace svc {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct AccountRow {
    int64_t id = 0;
    std::string name;
    std::string passwordHash;
    // The current upload, when it was read with the account (AccountLookup::withSave).
    bool saveRead = false;
    std::optional<std::string> save;
};

struct SaveRow {
    int64_t id = 0;
    int64_t createdMs = 0;  // milliseconds since the epoch
    bool current = false;   // the one a download returns
    std::string body;
};

// Uploads kept per account; older ones are removed in the transaction that adds a new one.
inline constexpr int kKeptUploads = 5;

// One write of a group committed together: a probe, an account to create, or an upload.
struct WriteOp {
    enum class Kind { Probe, Account, Save } kind = Kind::Probe;
    std::string_view name, passwordHash;  // Account
    int64_t accountId = 0;                // Save
    std::string_view body;                // Save
    bool created = false;                 // set for an Account the commit created
};

class StoreConnection {
  public:
    virtual ~StoreConnection() = default;

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    virtual std::optional<AccountRow> findAccount(std::string_view name) = 0;
    // False when the name is taken (the insert does nothing then, so a batch can go on).
    virtual bool insertAccount(std::string_view name, std::string_view passwordHash, int64_t nowMs) = 0;
    // Adds an upload, makes it the current one and keeps only the newest kKeptUploads.
    virtual void addSave(int64_t accountId, std::string_view body, int64_t nowMs) = 0;
    virtual std::optional<std::string> currentSave(int64_t accountId) = 0;
    // Newest first.
    virtual std::vector<SaveRow> listSaves(int64_t accountId) = 0;
    virtual void setCurrentSave(int64_t accountId, int64_t saveId) = 0;
    // A trivial query, to tell whether the database answers.
    virtual void ping() = 0;
    // A small write of no meaning, inside the transaction, that needs what an upload needs: a row
    // changed and, for a database in local files, fresh space in their directory.
    virtual void writeProbe(int64_t nowMs) = 0;
    // Runs `ops` in order in one transaction and commits it; throws when anything failed, and then
    // nothing of it was kept (the caller rolls back). Back ends reached over a network send it all at
    // once, so that a group costs one round trip however many writes it holds.
    virtual void commitWrites(std::vector<WriteOp>& ops, int64_t nowMs);

    // Back ends with a write-ahead log to fold back into the database (SQLite) can leave that work to
    // a background thread: the writer stops doing it on commit, and checkpoint() does it without
    // blocking the writer. No-ops elsewhere.
    virtual void deferCheckpoints() {}
    virtual void checkpoint() {}

    // How many connections may write at the same time with profit: 1 where the database takes one
    // writer at a time (SQLite).
    virtual int parallelWriters() const { return 1; }

    // Back ends that several instances share keep the login counters themselves, so that every
    // instance counts against one allowance. The others leave them to the process (these then throw).
    virtual bool sharesLoginCounters() const { return false; }
    // An account read in the admission's transaction. When `rightAtOnce(row)` tells that the password
    // is known right without hashing it (a verified login remembered), an admitted attempt is settled
    // as a success in that same transaction: `settled`.
    struct AccountLookup {
        std::string name;
        std::function<bool(const AccountRow&)> rightAtOnce;
        // The stored hash a remembered login of this password was verified against, when there is one:
        // while the account still has it and the device is known with no failure held, the attempt is
        // admitted and settled by one statement.
        std::string rememberedHash;
        // A download's: the current upload read with the account where the attempt is settled at once.
        bool withSave = false;
        std::optional<AccountRow> row;
        bool settled = false;
    };
    // Decides an attempt under login_rules.h in one transaction, holding its failure; reads `lookup`'s
    // account in it when given.
    virtual LoginAdmission admitLogin(const LoginLimits& limits, const LoginKeys& keys, int64_t nowMs,
                                      AccountLookup* lookup = nullptr);
    // Gives back the held failure, and when `succeeded` remembers the device as known from `nowMs`.
    virtual void settleLogin(const LoginAdmission& admission, bool succeeded, int64_t nowMs);
    // takeToken() of limits.h on the bucket `key` (full when new), kept with the login counters: once
    // for each ask, in order, in one transaction. One answer per ask.
    struct TokenAsk {
        double capacity;
        int64_t nowMs;
    };
    virtual std::vector<bool> takeTokens(const std::string& key, const std::vector<TokenAsk>& asks);
};

// Opens the back end named by `url` ("" is SQLite's accounts.db in `dataDir`) and creates the tables
// when missing.
std::unique_ptr<StoreConnection> openStore(const std::string& url, const std::string& dataDir);

std::unique_ptr<StoreConnection> openSqlite(const std::string& path);
std::unique_ptr<StoreConnection> openPostgres(const std::string& url);

// The URL with any password replaced, fit for a log line.
std::string redactedUrl(const std::string& url);

}  // namespace svc
