// SQLite back end: one file in WAL mode with synchronous=FULL, so a commit is on disk before its
// caller hears of it, and readers never wait for the writer.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "services/store.h"

namespace svc {
namespace {

// A save body: bound as a blob so its bytes come back exactly as they went in.
struct Blob {
    // A type of its own so that overload resolution picks the blob `bindOne`; a plain string_view
    // binds as text.
    std::string_view bytes;
};

// Owns one prepared statement for reuse. `bind` rewinds it, `step` moves through rows, and whoever
// stops before the last row must call `done`, because a statement left on a row keeps its read
// transaction open and the connection goes on seeing that old snapshot.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // PERSISTENT tells SQLite the statement will be kept for long and run many times. When
        // preparation fails `stmt_` stays null, so the throw leaks nothing.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the parameters in order, starting afresh.
    template <class... Args>
    Statement& bind(const Args&... args) {
        // SQLite refuses to bind to a statement that has been stepped and not reset. Reset keeps
        // the old values, hence the separate clear.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        // The fold runs left to right and SQLite counts parameters from 1, so bind(accountId,
        // nowMs, Blob{body}) fills ?1, ?2 and ?3.
        int i = 0;
        (bindOne(++i, args), ...);
        return *this;
    }
    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Copied before the reset, since the connection's message describes its latest call.
        std::string msg = std::string("sqlite: ") + sqlite3_errmsg(db_);
        sqlite3_reset(stmt_);
        throw StoreError(msg);
    }
    // For statements whose rows nobody reads: steps to the end, then resets so that nothing stays
    // open.
    void run() {
        while (step()) {
        }
        sqlite3_reset(stmt_);
    }
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
    bool isNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string bytes(int col) {
        // Asks for the pointer first and the length second, the order SQLite recommends. The
        // memory lasts only until the next step or reset, so it is copied; a NULL or zero-length
        // value gives a null pointer and becomes an empty string.
        const void* p = sqlite3_column_blob(stmt_, col);
        int n = sqlite3_column_bytes(stmt_, col);
        return p ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
    }
    void done() { sqlite3_reset(stmt_); }

  private:
    void bindOne(int i, int64_t v) { check(sqlite3_bind_int64(stmt_, i, v)); }
    // Values are always bound by length, never spliced into SQL.
    void bindOne(int i, std::string_view v) {
        // TRANSIENT makes SQLite take its own copy, so the caller's buffer need not outlive the
        // bind.
        check(sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    void bindOne(int i, Blob v) {
        check(sqlite3_bind_blob64(stmt_, i, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT));
    }
    void check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One connection with its statements. Writes take part in whatever transaction the caller opened
// with `begin`; without one, each statement commits by itself.
class SqliteConnection final : public StoreConnection {
  public:
    explicit SqliteConnection(const std::string& path)
        : probePath_(path + "-probe-" + std::to_string(::getpid())) {
        // NOMUTEX drops SQLite's per-connection lock, so two threads must not use the same
        // connection at the same time.
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            // A failed open can still hand back a handle, which has to be closed; closing null
            // does nothing.
            sqlite3_close(db_);
            throw StoreError("cannot open " + path + ": " + msg);
        }
        try {
            // Set first, so that the steps below can wait up to 10 seconds for another
            // connection's lock.
            sqlite3_busy_timeout(db_, 10000);
            std::string mode;
            exec("PRAGMA journal_mode=WAL", &mode);
            if (mode != "wal") throw StoreError(path + ": the file system does not support WAL mode");
            exec("PRAGMA synchronous=FULL");
            exec("PRAGMA foreign_keys=ON");
            // Takes the write lock up front, so connections opening the same file create the
            // schema one after another; IF NOT EXISTS makes the later ones pass through.
            exec("BEGIN IMMEDIATE");
            exec(
                "CREATE TABLE IF NOT EXISTS accounts("
                " id INTEGER PRIMARY KEY,"
                " name TEXT NOT NULL UNIQUE,"
                " password_hash TEXT NOT NULL,"
                " created_ms INTEGER NOT NULL,"
                " current_save INTEGER)");
            exec(
                "CREATE TABLE IF NOT EXISTS saves("
                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                " account_id INTEGER NOT NULL REFERENCES accounts(id),"
                " created_ms INTEGER NOT NULL,"
                " body BLOB NOT NULL)");
            exec("CREATE INDEX IF NOT EXISTS saves_by_account ON saves(account_id, id)");
            exec("CREATE TABLE IF NOT EXISTS write_probe(id INTEGER PRIMARY KEY, at_ms INTEGER NOT NULL)");
            exec("COMMIT");
            prepare();
        } catch (...) {
            // The destructor does not run when a constructor throws, so the cleanup is repeated
            // here. The rollback's result is ignored because there may be no transaction open.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            statements_.reset();
            sqlite3_close(db_);
            throw;
        }
    }
    ~SqliteConnection() override {
        // Statements go before the handle: sqlite3_close refuses to close while any is still
        // unfinalized.
        statements_.reset();
        sqlite3_close(db_);
    }

    void begin() override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    void rollback() override {
        // SQLite ends the transaction by itself after some errors, such as a full disk. Autocommit
        // is then back on, and another ROLLBACK would only fail.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    std::optional<AccountRow> findAccount(std::string_view name) override {
        auto& s = statements_->findAccount;
        s.bind(name);
        if (!s.step()) return std::nullopt;
        AccountRow row{s.integer(0), std::string(name), s.bytes(1)};
        s.done();
        return row;
    }
    bool insertAccount(std::string_view name, std::string_view hash, int64_t nowMs) override {
        statements_->insertAccount.bind(name, hash, nowMs).run();
        // A taken name makes the insert do nothing, which leaves the change count at 0 and returns
        // false instead of throwing.
        return sqlite3_changes(db_) == 1;
    }
    // Inserts the save, makes it current, then prunes the account's older ones. The three belong
    // in one transaction, or a failure between them would leave a save stored but not current.
    void addSave(int64_t accountId, std::string_view body, int64_t nowMs) override {
        statements_->insertSave.bind(accountId, nowMs, Blob{body}).run();
        const int64_t id = sqlite3_last_insert_rowid(db_);
        statements_->setCurrent.bind(id, accountId).run();
        // Ids only grow, so the highest are the newest. With a limit of 3 and ids 4, 5, 7 and 9,
        // the inner query keeps 9, 7 and 5, and 4 is deleted.
        statements_->prune.bind(accountId, int64_t(kKeptUploads)).run();
    }
    std::optional<std::string> currentSave(int64_t accountId) override {
        auto& s = statements_->currentSave;
        s.bind(accountId);
        // The join finds no row for an unknown account or one whose current_save is NULL; a save
        // with an empty body still returns a string.
        if (!s.step()) return std::nullopt;
        std::string body = s.bytes(0);
        s.done();
        return body;
    }
    // Newest first. With no current save the comparison in the query yields NULL, which reads as
    // 0, so no row is marked current.
    std::vector<SaveRow> listSaves(int64_t accountId) override {
        auto& s = statements_->listSaves;
        s.bind(accountId);
        std::vector<SaveRow> out;
        while (s.step()) out.push_back({s.integer(0), s.integer(1), s.integer(2) != 0, s.bytes(3)});
        return out;
    }
    void setCurrentSave(int64_t accountId, int64_t saveId) override {
        statements_->setCurrent.bind(saveId, accountId).run();
    }
    void ping() override { exec("SELECT 1"); }
    void writeProbe(int64_t nowMs) override {
        // Rewrites the single row with id 1, so the table does not grow with each probe.
        statements_->probe.bind(nowMs).run();
        // A row rewritten in place may fit pages the log already holds, so also ask the directory for a
        // page of fresh space, as a growing log or database would.
        const int fd = ::open(probePath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            throw StoreError("write probe: cannot create " + probePath_ + ": " + std::strerror(errno));
        static const std::string page(4096, 'p');
        const bool wrote = ::write(fd, page.data(), page.size()) == ssize_t(page.size()) && ::fsync(fd) == 0;
        // Kept before close and unlink, which can change errno.
        const int err = errno;
        ::close(fd);
        ::unlink(probePath_.c_str());
        if (!wrote) throw StoreError("write probe: " + probePath_ + ": " + std::strerror(err));
    }
    // Turns off the checkpoints SQLite runs inside commits; from then on the log is folded back
    // only when some connection calls `checkpoint`.
    void deferCheckpoints() override { exec("PRAGMA wal_autocheckpoint=0"); }
    // PASSIVE copies what no reader still needs and never waits for the writer.
    void checkpoint() override { exec("PRAGMA wal_checkpoint(PASSIVE)"); }

  private:
    struct Statements {
        explicit Statements(sqlite3* db)
            : findAccount(db, "SELECT id, password_hash FROM accounts WHERE name = ?1"),
              insertAccount(db,
                            "INSERT INTO accounts(name, password_hash, created_ms) VALUES(?1, ?2, ?3)"
                            " ON CONFLICT(name) DO NOTHING"),
              insertSave(db, "INSERT INTO saves(account_id, created_ms, body) VALUES(?1, ?2, ?3)"),
              setCurrent(db, "UPDATE accounts SET current_save = ?1 WHERE id = ?2"),
              prune(db,
                    "DELETE FROM saves WHERE account_id = ?1 AND id NOT IN"
                    " (SELECT id FROM saves WHERE account_id = ?1 ORDER BY id DESC LIMIT ?2)"),
              currentSave(db,
                          "SELECT s.body FROM accounts a JOIN saves s ON s.id = a.current_save"
                          " WHERE a.id = ?1"),
              listSaves(db,
                        "SELECT s.id, s.created_ms, s.id = a.current_save, s.body FROM saves s"
                        " JOIN accounts a ON a.id = s.account_id WHERE s.account_id = ?1 ORDER BY s.id DESC"),
              probe(db,
                    "INSERT INTO write_probe(id, at_ms) VALUES(1, ?1)"
                    " ON CONFLICT(id) DO UPDATE SET at_ms = excluded.at_ms") {}
        Statement findAccount, insertAccount, insertSave, setCurrent, prune, currentSave, listSaves, probe;
    };

    // Must follow the schema's creation, because preparing a statement looks up its tables.
    void prepare() { statements_ = std::make_unique<Statements>(db_); }

    void exec(const char* sql, std::string* firstValue = nullptr) {
        char* err = nullptr;
        // Called once per row, so the first column of the last row remains. Returning anything but
        // 0 would abort the statement.
        auto grab = [](void* out, int n, char** values, char**) {
            if (out && n > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
        };
        if (sqlite3_exec(db_, sql, grab, firstValue, &err) != SQLITE_OK) {
            // The text is copied before `err` is freed.
            std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw StoreError("sqlite: " + msg);
        }
    }

    std::string probePath_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
};

}  // namespace

std::unique_ptr<StoreConnection> openSqlite(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}

}  // namespace svc
