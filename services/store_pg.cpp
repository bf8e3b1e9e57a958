// PostgreSQL back end through libpq. Every value travels as a statement parameter (never spliced into
// SQL), save bodies as binary bytea so they come back byte for byte. Several idle-services instances
// may use one database at once: the schema is created under an advisory lock, and a batch takes its
// row locks in a fixed order (see Store).
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "services/store.h"

namespace svc {
namespace {

// Any fixed number: instances creating the schema at the same time take turns on it.
constexpr const char* kSchemaLock = "SELECT pg_advisory_lock(952101)";
constexpr const char* kSchemaUnlock = "SELECT pg_advisory_unlock(952101)";

class Result {
  public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return r_; }
    int rows() const { return PQntuples(r_); }
    bool null(int row, int col) const { return PQgetisnull(r_, row, col); }
    std::string bytes(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col), size_t(PQgetlength(r_, row, col)));
    }
    // A binary int8 column.
    int64_t int8(int row, int col) const {
        const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col));
        if (PQgetlength(r_, row, col) != 8) throw StoreError("postgresql: unexpected integer width");
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
        return static_cast<int64_t>(v);
    }
    // A binary float8 column.
    double float8(int row, int col) const {
        const int64_t bits = int8(row, col);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    bool boolean(int row, int col) const {
        return !null(row, col) && PQgetlength(r_, row, col) == 1 && PQgetvalue(r_, row, col)[0] != 0;
    }

  private:
    PGresult* r_;
};

// One statement parameter: text, or binary bytes (bodies and integers) with their type.
struct Param {
    std::string storage;
    bool binary = false;
    Oid type = 0;  // 0 lets the server infer it (text)

    static constexpr Oid kBytea = 17, kInt8 = 20, kFloat8 = 701;
    static Param text(std::string_view s) { return {std::string(s), false, 0}; }
    static Param blob(std::string_view s) { return {std::string(s), true, kBytea}; }
    static Param int8(int64_t v) {
        std::string b(8, '\0');
        auto u = static_cast<uint64_t>(v);
        for (int i = 7; i >= 0; --i, u >>= 8) b[size_t(i)] = static_cast<char>(u & 0xFF);
        return {std::move(b), true, kInt8};
    }
    static Param float8(double v) {
        int64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Param p = int8(bits);
        p.type = kFloat8;
        return p;
    }
};

class PgConnection final : public StoreConnection {
  public:
    explicit PgConnection(const std::string& url) {
        conn_ = PQconnectdb(url.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            throw StoreError("cannot connect to " + redactedUrl(url) + ": " + trim(msg));
        }
        // "relation already exists, skipping" and the like are not worth a line on stderr.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        try {
            exec(kSchemaLock);
            exec(
                "CREATE TABLE IF NOT EXISTS accounts("
                " id BIGSERIAL PRIMARY KEY,"
                " name TEXT NOT NULL UNIQUE,"
                " password_hash TEXT NOT NULL,"
                " created_ms BIGINT NOT NULL,"
                " current_save BIGINT)");
            exec(
                "CREATE TABLE IF NOT EXISTS saves("
                " id BIGSERIAL PRIMARY KEY,"
                " account_id BIGINT NOT NULL REFERENCES accounts(id),"
                " created_ms BIGINT NOT NULL,"
                " body BYTEA NOT NULL)");
            exec("CREATE INDEX IF NOT EXISTS saves_by_account ON saves(account_id, id)");
            // Login counters change on every attempt and matter only for minutes: not worth the
            // write-ahead log. Known devices are kept for months, so they are logged.
            exec(
                "CREATE UNLOGGED TABLE IF NOT EXISTS login_counters("
                " key TEXT PRIMARY KEY, failures BIGINT NOT NULL, last_ms BIGINT NOT NULL)");
            exec("CREATE TABLE IF NOT EXISTS login_devices(key TEXT PRIMARY KEY, last_ms BIGINT NOT NULL)");
            exec(
                "CREATE UNLOGGED TABLE IF NOT EXISTS request_rates("
                " key TEXT PRIMARY KEY, tokens DOUBLE PRECISION NOT NULL, at_ms BIGINT NOT NULL)");
            exec("CREATE TABLE IF NOT EXISTS write_probe(id INTEGER PRIMARY KEY, at_ms BIGINT NOT NULL)");
            // takeToken() of limits.h for each ask in turn on one bucket (full when new), its answers
            // as 't' and 'f' in order.
            exec(
                "CREATE OR REPLACE FUNCTION idle_take_tokens(bucket TEXT, capacities DOUBLE PRECISION[],"
                " times BIGINT[]) RETURNS TEXT LANGUAGE plpgsql AS $$"
                " DECLARE held DOUBLE PRECISION; since BIGINT; answers TEXT := '';"
                " BEGIN"
                "  INSERT INTO request_rates(key, tokens, at_ms) VALUES(bucket, capacities[1], times[1])"
                "   ON CONFLICT (key) DO UPDATE SET key = EXCLUDED.key RETURNING tokens, at_ms INTO held, "
                "since;"
                "  FOR i IN 1 .. cardinality(times) LOOP"
                "   IF times[i] > since THEN"
                "    held := LEAST(capacities[i], held + (times[i] - since)::DOUBLE PRECISION * "
                "capacities[i] / 60000.0);"
                "    since := times[i];"
                "   END IF;"
                "   IF held < 1.0 THEN answers := answers || 'f';"
                "   ELSE held := held - 1.0; answers := answers || 't'; END IF;"
                "  END LOOP;"
                "  UPDATE request_rates SET tokens = held, at_ms = since WHERE key = bucket;"
                "  RETURN answers;"
                " END $$");
            exec(kSchemaUnlock);
        } catch (...) {
            PQfinish(conn_);
            throw;
        }
    }
    ~PgConnection() override { PQfinish(conn_); }

    void begin() override { exec("BEGIN"); }
    void commit() override { exec("COMMIT"); }
    void rollback() override {
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PQclear(PQexec(conn_, "ROLLBACK"));
    }

    std::optional<AccountRow> findAccount(std::string_view name) override {
        Result r = query(kFindAccount, {Param::text(name)});
        if (r.rows() == 0) return std::nullopt;
        return AccountRow{r.int8(0, 0), std::string(name), r.bytes(0, 1)};
    }
    bool insertAccount(std::string_view name, std::string_view hash, int64_t nowMs) override {
        return inserted(query(kInsertAccount, {Param::text(name), Param::text(hash), Param::int8(nowMs)}));
    }
    void addSave(int64_t accountId, std::string_view body, int64_t nowMs) override {
        query(kAddSave, saveParams(accountId, body, nowMs));
    }
    std::optional<std::string> currentSave(int64_t accountId) override {
        Result r =
            query("SELECT s.body FROM accounts a JOIN saves s ON s.id = a.current_save WHERE a.id = $1",
                  {Param::int8(accountId)});
        if (r.rows() == 0) return std::nullopt;
        return r.bytes(0, 0);
    }
    std::vector<SaveRow> listSaves(int64_t accountId) override {
        Result r = query(
            "SELECT s.id, s.created_ms, s.id = a.current_save, s.body FROM saves s"
            " JOIN accounts a ON a.id = s.account_id WHERE s.account_id = $1 ORDER BY s.id DESC",
            {Param::int8(accountId)});
        std::vector<SaveRow> out;
        for (int i = 0; i < r.rows(); ++i)
            out.push_back({r.int8(i, 0), r.int8(i, 1), r.boolean(i, 2), r.bytes(i, 3)});
        return out;
    }
    void setCurrentSave(int64_t accountId, int64_t saveId) override {
        query("UPDATE accounts SET current_save = $1 WHERE id = $2",
              {Param::int8(saveId), Param::int8(accountId)});
    }
    void ping() override { exec("SELECT 1"); }
    void writeProbe(int64_t nowMs) override { query(kWriteProbe, {Param::int8(nowMs)}); }
    // The whole group in one round trip: the commit's answer is the first the writer waits for.
    void commitWrites(std::vector<WriteOp>& ops, int64_t nowMs) override {
        std::vector<Statement> all = {{"BEGIN", {}}};
        for (const WriteOp& op : ops) switch (op.kind) {
                case WriteOp::Kind::Probe:
                    all.push_back({kWriteProbe, {Param::int8(nowMs)}});
                    break;
                case WriteOp::Kind::Account:
                    all.push_back({kInsertAccount,
                                   {Param::text(op.name), Param::text(op.passwordHash), Param::int8(nowMs)}});
                    break;
                case WriteOp::Kind::Save:
                    all.push_back({kAddSave, saveParams(op.accountId, op.body, nowMs)});
                    break;
            }
        all.push_back({"COMMIT", {}});
        const std::vector<Result> results = pipeline(all);
        for (size_t i = 0; i < ops.size(); ++i)
            if (ops[i].kind == WriteOp::Kind::Account) ops[i].created = inserted(results[i + 1]);
    }
    // The server orders concurrent transactions itself (and flushes their commits together), so several
    // connections may write at once.
    int parallelWriters() const override { return 4; }

    bool sharesLoginCounters() const override { return true; }

    LoginAdmission admitLogin(const LoginLimits& limits, const LoginKeys& keys, int64_t nowMs,
                              AccountLookup* lookup) override {
        if (lookup && !lookup->rememberedHash.empty() && admitRemembered(limits, keys, nowMs, *lookup)) {
            LoginAdmission a;
            a.admitted = true;
            a.reserved = {keys.device};
            a.device = keys.device;
            return a;
        }
        // Statements that wait for no answer travel together: only the counter reads, which the rules
        // decide on, take a round trip of their own, and the rows they lock are held that much shorter.
        // The first asks whether the device is known and, only then, locks and reads its counter, the
        // only one a known device's attempt meets; the account is read beside it.
        std::vector<Statement> start = counterTxn();
        if (++admissions_ % kPruneEvery == 0) prune(limits, nowMs, start);
        start.push_back(
            {"INSERT INTO login_counters(key, failures, last_ms) SELECT $1, 0, 0 WHERE EXISTS"
             " (SELECT 1 FROM login_devices WHERE key = $1 AND last_ms > $2)"
             " ON CONFLICT (key) DO UPDATE SET key = EXCLUDED.key RETURNING failures, last_ms",
             {Param::text(keys.device), Param::int8(nowMs - limits.deviceMs)}});
        if (lookup) start.push_back({kFindAccount, {Param::text(lookup->name)}});
        const std::vector<Result> started = pipeline(start);
        const Result& device = started[started.size() - (lookup ? 2 : 1)];
        const bool known = device.rows() > 0;
        // Each counter row is locked as it is first read, in the rules' key order, so that two
        // instances deciding at once never wait on each other in a cycle.
        std::deque<std::pair<std::string, GuardCounter>> read;  // stays put as it grows
        if (known) read.emplace_back(keys.device, GuardCounter{int(device.int8(0, 0)), device.int8(0, 1)});
        if (lookup && started.back().rows() > 0)
            lookup->row = AccountRow{started.back().int8(0, 0), lookup->name, started.back().bytes(0, 1)};
        LoginAdmission a =
            svc::admitLogin(limits, keys, known, nowMs, [&](const std::string& key) -> GuardCounter& {
                for (auto& [k, c] : read)
                    if (k == key) return c;
                Result r = query(
                    "INSERT INTO login_counters(key, failures, last_ms) VALUES($1, 0, 0)"
                    " ON CONFLICT (key) DO UPDATE SET key = EXCLUDED.key RETURNING failures, last_ms",
                    {Param::text(key)});
                read.emplace_back(key, GuardCounter{int(r.int8(0, 0)), r.int8(0, 1)});
                return read.back().second;
            });
        // A password known right needs no hash, so nothing waits between holding the failure and
        // giving it back: both, and the device remembered, go in this one commit.
        const bool settle =
            a.admitted && lookup && lookup->row && lookup->rightAtOnce && lookup->rightAtOnce(*lookup->row);
        std::vector<Statement> finish;
        for (auto& [key, c] : read) {
            if (settle && std::find(a.reserved.begin(), a.reserved.end(), key) != a.reserved.end())
                releaseFailure(c);
            finish.push_back({"UPDATE login_counters SET failures = $2, last_ms = $3 WHERE key = $1",
                              {Param::text(key), Param::int8(c.failures), Param::int8(c.lastMs)}});
        }
        if (settle) finish.push_back(rememberDevice(a.device, nowMs));
        finish.push_back({"COMMIT", {}});
        pipeline(finish);
        if (lookup) lookup->settled = settle;
        return a;
    }

    // Every request of an address takes its bucket's row: the asks that queued meanwhile are decided
    // together, in order, by one statement (takeToken() of limits.h in the database), so the row is
    // held only while the server runs it and never across a round trip. A transaction that changes
    // only unlogged tables commits without waiting for the disk.
    std::vector<bool> takeTokens(const std::string& key, const std::vector<TokenAsk>& asks) override {
        std::vector<bool> taken;
        if (asks.empty()) return taken;
        std::string capacities = "{", times = "{";
        for (const TokenAsk& ask : asks) {
            char number[32];
            std::snprintf(number, sizeof number, "%.17g", ask.capacity);
            capacities += (capacities.size() > 1 ? "," : "") + std::string(number);
            times += (times.size() > 1 ? "," : "") + std::to_string(ask.nowMs);
        }
        std::vector<Statement> all;
        if (++tokensTaken_ % kPruneEvery == 0)
            // A bucket untouched for a minute is full again: nothing worth keeping.
            all.push_back(
                {"DELETE FROM request_rates WHERE at_ms < $1", {Param::int8(asks.front().nowMs - 60000)}});
        all.push_back({"SELECT idle_take_tokens($1, $2, $3)",
                       {Param::text(key), Param::text(capacities + "}"), Param::text(times + "}")}});
        const std::vector<Result> results = pipeline(all);
        const std::string answers = results.back().bytes(0, 0);
        for (size_t i = 0; i < asks.size(); ++i) taken.push_back(i < answers.size() && answers[i] == 't');
        return taken;
    }

    void settleLogin(const LoginAdmission& a, bool succeeded, int64_t nowMs) override {
        // Nothing here waits for an answer: one round trip.
        std::vector<Statement> all = counterTxn();
        for (auto& key : a.reserved)
            all.push_back({"UPDATE login_counters SET failures = GREATEST(failures - 1, 0) WHERE key = $1",
                           {Param::text(key)}});
        if (succeeded) all.push_back(rememberDevice(a.device, nowMs));
        all.push_back({"COMMIT", {}});
        pipeline(all);
    }

  private:
    static constexpr const char* kInsertAccount =
        "INSERT INTO accounts(name, password_hash, created_ms) VALUES($1, $2, $3) ON CONFLICT (name) DO "
        "NOTHING";
    // One statement, one round trip. Its parts see the table as it was before it, so the delete keeps
    // the newest kKeptUploads - 1 older uploads, and the new one makes kKeptUploads.
    static constexpr const char* kAddSave =
        "WITH s AS (INSERT INTO saves(account_id, created_ms, body) VALUES($1, $2, $3) RETURNING id),"
        " u AS (UPDATE accounts SET current_save = (SELECT id FROM s) WHERE id = $1)"
        " DELETE FROM saves WHERE account_id = $1 AND id NOT IN"
        " (SELECT id FROM saves WHERE account_id = $1 ORDER BY id DESC LIMIT $4)";
    static constexpr const char* kWriteProbe =
        "INSERT INTO write_probe(id, at_ms) VALUES(1, $1) ON CONFLICT (id) DO UPDATE SET at_ms = "
        "EXCLUDED.at_ms";

    static constexpr const char* kFindAccount = "SELECT id, password_hash FROM accounts WHERE name = $1";

    // A known device with no failure held and the password verified against the account's current
    // hash: the rules admit it on the device's counter alone, and holding the failure and giving it back
    // leave that counter at no failures with this attempt's time. So one statement does it all, and the
    // counter's row is locked only while the server runs it. Returns the account when it applied, with
    // its current upload when $6 asks for it (a download's).
    static constexpr const char* kAdmitRemembered =
        "WITH c AS (INSERT INTO login_counters(key, failures, last_ms) SELECT $1, 0, $2"
        "  WHERE EXISTS (SELECT 1 FROM login_devices WHERE key = $1 AND last_ms > $3)"
        "  AND EXISTS (SELECT 1 FROM accounts WHERE name = $4 AND password_hash = $5)"
        "  ON CONFLICT (key) DO UPDATE SET last_ms = GREATEST(login_counters.last_ms, EXCLUDED.last_ms)"
        "  WHERE login_counters.failures = 0 RETURNING 1),"
        " d AS (INSERT INTO login_devices(key, last_ms) SELECT $1, $2 WHERE EXISTS (SELECT 1 FROM c)"
        "  ON CONFLICT (key) DO UPDATE SET last_ms = EXCLUDED.last_ms)"
        " SELECT a.id, a.password_hash, CASE WHEN $6 THEN s.body END FROM accounts a"
        "  LEFT JOIN saves s ON s.id = a.current_save WHERE a.name = $4 AND EXISTS (SELECT 1 FROM c)";

    // admitLogin() for a password remembered right, in one round trip; false when it did not apply
    // (then nothing changed, and the attempt goes the usual way).
    bool admitRemembered(const LoginLimits& limits, const LoginKeys& keys, int64_t nowMs,
                         AccountLookup& lookup) {
        std::vector<Statement> all = counterTxn();
        if (++admissions_ % kPruneEvery == 0) prune(limits, nowMs, all);
        all.push_back({kAdmitRemembered,
                       {Param::text(keys.device), Param::int8(nowMs), Param::int8(nowMs - limits.deviceMs),
                        Param::text(lookup.name), Param::text(lookup.rememberedHash),
                        Param::text(lookup.withSave ? "t" : "f")}});
        all.push_back({"COMMIT", {}});
        const std::vector<Result> results = pipeline(all);
        const Result& r = results[results.size() - 2];
        if (r.rows() == 0) return false;
        lookup.row = AccountRow{r.int8(0, 0), lookup.name, r.bytes(0, 1)};
        if (lookup.withSave) {
            lookup.row->saveRead = true;
            if (!r.null(0, 2)) lookup.row->save = r.bytes(0, 2);
        }
        lookup.settled = true;
        return true;
    }

    static std::vector<Param> saveParams(int64_t accountId, std::string_view body, int64_t nowMs) {
        return {Param::int8(accountId), Param::int8(nowMs), Param::blob(body), Param::int8(kKeptUploads - 1)};
    }
    static bool inserted(const Result& r) { return std::strcmp(PQcmdTuples(r.get()), "1") == 0; }

    struct Statement {
        const char* sql;
        std::vector<Param> params;
    };

    // Counters need not wait for their commit to reach the disk: losing the last few is harmless.
    static std::vector<Statement> counterTxn() {
        return {{"BEGIN", {}}, {"SET LOCAL synchronous_commit = off", {}}};
    }

    static Statement rememberDevice(const std::string& device, int64_t nowMs) {
        return {
            "INSERT INTO login_devices(key, last_ms) VALUES($1, $2)"
            " ON CONFLICT (key) DO UPDATE SET last_ms = EXCLUDED.last_ms",
            {Param::text(device), Param::int8(nowMs)}};
    }

    static void prune(const LoginLimits& limits, int64_t nowMs, std::vector<Statement>& out) {
        // Rows holding an attempt in flight were written moments ago, so they are never this old.
        out.push_back({"DELETE FROM login_counters WHERE last_ms < $1",
                       {Param::int8(nowMs - limits.windowMs - limits.lockMs)}});
        out.push_back(
            {"DELETE FROM login_devices WHERE last_ms < $1", {Param::int8(nowMs - limits.deviceMs)}});
    }

    static constexpr uint64_t kPruneEvery = 1024;
    uint64_t admissions_ = 0, tokensTaken_ = 0;

    static std::string trim(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    }

    // A dropped connection is tried once more before the call fails; never inside a transaction, whose
    // work would be lost with the old session.
    void ensureConnected() {
        if (PQstatus(conn_) == CONNECTION_OK) return;
        PQreset(conn_);
        prepared_.clear();  // they went with the old session
        if (PQstatus(conn_) != CONNECTION_OK) throw StoreError("postgresql: " + trim(PQerrorMessage(conn_)));
    }

    void check(const Result& r) {
        auto st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw StoreError("postgresql: " + trim(PQresultErrorMessage(r.get())));
    }

    void exec(const char* sql) {
        if (PQtransactionStatus(conn_) == PQTRANS_IDLE) ensureConnected();
        Result r(PQexec(conn_, sql));
        check(r);
    }

    // The arrays libpq takes for one statement's parameters, pointing into `params`.
    struct Bound {
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        std::vector<Oid> types;
        explicit Bound(const std::vector<Param>& params) {
            for (auto& p : params) {
                values.push_back(p.storage.data());
                lengths.push_back(static_cast<int>(p.storage.size()));
                formats.push_back(p.binary ? 1 : 0);
                types.push_back(p.type);
            }
        }
        int count() const { return int(values.size()); }
    };

    // Each statement is parsed and planned once per session: prepared under a name of its own on its
    // first use (outside pipeline mode, where libpq waits for nothing), and run by that name after.
    const std::string& prepared(const char* sql, const Bound& b) {
        if (auto it = prepared_.find(sql); it != prepared_.end()) return it->second;
        std::string name = "s" + std::to_string(prepared_.size());
        check(Result(PQprepare(conn_, name.c_str(), sql, b.count(), b.types.data())));
        return prepared_.emplace(sql, std::move(name)).first->second;
    }

    // Results come back in binary, which is exact for bytea and int8.
    Result query(const char* sql, const std::vector<Param>& params) {
        if (PQtransactionStatus(conn_) == PQTRANS_IDLE) ensureConnected();
        const Bound b(params);
        Result r(PQexecPrepared(conn_, prepared(sql, b).c_str(), b.count(), b.values.data(), b.lengths.data(),
                                b.formats.data(), 1));
        check(r);
        return r;
    }

    // Statements sent at once and answered at once, in order, as if sent one by one: one round trip for
    // all. After a failure the server skips the rest; the first failure is thrown once all is answered
    // (the caller then drops the session, and with it any transaction left open).
    std::vector<Result> pipeline(const std::vector<Statement>& statements) {
        if (PQtransactionStatus(conn_) == PQTRANS_IDLE) ensureConnected();
        std::vector<const std::string*> names;
        for (const Statement& st : statements) names.push_back(&prepared(st.sql, Bound(st.params)));
        if (PQenterPipelineMode(conn_) != 1) throw StoreError("postgresql: " + trim(PQerrorMessage(conn_)));
        std::string error;
        size_t sent = 0;
        for (const Statement& st : statements) {
            const Bound b(st.params);
            if (PQsendQueryPrepared(conn_, names[sent]->c_str(), b.count(), b.values.data(), b.lengths.data(),
                                    b.formats.data(), 1) != 1) {
                error = PQerrorMessage(conn_);
                break;
            }
            ++sent;
        }
        if (PQpipelineSync(conn_) != 1 && error.empty()) error = PQerrorMessage(conn_);
        std::vector<Result> out;
        for (size_t i = 0; i < sent; ++i) {
            Result r(PQgetResult(conn_));
            if (!r.get()) {
                if (error.empty()) error = PQerrorMessage(conn_);
                break;
            }
            const auto status = PQresultStatus(r.get());
            if (error.empty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                error =
                    status == PGRES_PIPELINE_ABORTED ? "statement skipped" : PQresultErrorMessage(r.get());
            // Each statement's results end with a null.
            while (PGresult* more = PQgetResult(conn_)) PQclear(more);
            out.push_back(std::move(r));
        }
        // Up to the sync's own result; a null means the session is gone.
        while (PGresult* r = PQgetResult(conn_)) {
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync) break;
        }
        if (PQexitPipelineMode(conn_) != 1 && error.empty()) error = PQerrorMessage(conn_);
        if (!error.empty()) throw StoreError("postgresql: " + trim(error));
        return out;
    }

    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;  // SQL → the name it is prepared under
};

}  // namespace

std::unique_ptr<StoreConnection> openPostgres(const std::string& url) {
    return std::make_unique<PgConnection>(url);
}

}  // namespace svc
