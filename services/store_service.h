#pragma once
// Runs the database work off the network threads. Reads go to a few reader threads, each with its own
// connection. Writes go to writer threads (one for SQLite, which takes one writer at a time) that each
// commit whatever has queued up while their previous commit was on its way to disk in a single
// transaction (group commit): every caller hears of success only after that commit, and a durable
// write costs one flush however many clients wrote at once.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "services/store.h"

namespace svc {

class Store {
  public:
    using Open = std::function<std::unique_ptr<StoreConnection>()>;
    // `onError` receives a line for the diagnostic log whenever the database fails.
    Store(Open open, int readers, std::function<void(const std::string&)> onError);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the connections; false with `error` set when the database cannot be used.
    bool start(std::string& error);
    // Finishes queued work, then joins the threads.
    void stop();

    // Each call queues its work and returns false at once when the queue is full. The callback runs on a
    // storage thread with ok = false when the database failed.
    bool findAccount(std::string name, std::function<void(bool ok, std::optional<AccountRow>)> done);
    bool currentSave(int64_t accountId, std::function<void(bool ok, std::optional<std::string>)> done);
    bool ping(std::function<void(bool ok)> done);
    bool createAccount(std::string name, std::string passwordHash,
                       std::function<void(bool ok, bool created)> done);
    bool addSave(int64_t accountId, std::string body, std::function<void(bool ok)> done);
    // Whether writes reach the database: a probe committed the way uploads are (at most one per
    // `probeEveryMs`; calls in between share the last one's result), and no upload or registration
    // failing in the last minute without a good one since. `why` says what failed.
    void writeHealth(int64_t probeEveryMs, std::function<void(bool ok, std::string why)> done);
    // The login counters kept in the database (when sharesLoginCounters()).
    bool admitLogin(const LoginLimits& limits, LoginKeys keys, int64_t nowMs,
                    std::function<void(bool ok, LoginAdmission)> done);
    // The same with `lookup`'s account read in the admission's transaction; `done` gets it back filled in.
    using AccountLookup = StoreConnection::AccountLookup;
    bool admitLogin(const LoginLimits& limits, LoginKeys keys, int64_t nowMs, AccountLookup lookup,
                    std::function<void(bool ok, LoginAdmission, AccountLookup)> done);
    // `settled` (when given) runs once the settlement is committed or has failed, and also when the
    // queue refuses it.
    bool settleLogin(LoginAdmission admission, bool succeeded, int64_t nowMs,
                     std::function<void()> settled = {});
    // `count` tokens at once of the bucket `key`: `taken` of them, as many as it held up to `count`.
    bool takeTokens(std::string key, double capacity, int64_t nowMs, int count,
                    std::function<void(bool ok, int taken)> done);
    bool sharesLoginCounters() const { return sharesLoginCounters_; }

    // Writes committed so far, and the commits (flushes) they took.
    uint64_t writesCommitted() const;
    uint64_t commits() const;

  private:
    struct ReadJob {
        std::function<void(StoreConnection&)> run;
        std::function<void()> fail;
    };
    struct WriteJob {
        bool create = false;  // else a save, or a probe
        bool probe = false;
        std::string name, hash;
        int64_t accountId = 0;
        std::string body;
        std::function<void(bool ok, bool created)> done;
        bool created = false;
    };

    bool submitRead(ReadJob job);
    bool submitWrite(WriteJob job);
    void readLoop();
    void writeLoop(std::unique_ptr<StoreConnection> conn);
    static std::string keyOf(const WriteJob& j);
    void checkpointLoop();
    // Runs the jobs in one transaction; false when anything failed (then nothing of it was kept).
    bool commitBatch(StoreConnection& c, std::vector<WriteJob>& batch);
    // Logs a failed write and keeps its reason for writeHealth().
    void noteWriteError(const std::string& line);

    Open open_;
    int readerCount_;
    std::function<void(const std::string&)> onError_;
    static constexpr size_t kMaxQueued = 4096;
    static constexpr size_t kMaxBatch = 256;
    // How often the log is folded back while writes come in.
    static constexpr auto kCheckpointEvery = std::chrono::milliseconds(200);

    mutable std::mutex mutex_;
    std::condition_variable readWake_, writeWake_, checkpointWake_;
    std::deque<ReadJob> reads_;
    std::deque<WriteJob> writes_;
    bool stopping_ = false;
    // What the writes have been doing, for writeHealth(); steady-clock milliseconds.
    int64_t lastWriteOkMs_ = 0, lastWriteFailMs_ = 0, lastProbeMs_ = 0;
    bool probeOk_ = false, probing_ = false;
    std::string writeError_;
    std::vector<std::function<void(bool, std::string)>> probeWaiters_;
    bool sharesLoginCounters_ = false;
    // Token asks waiting for their reader, by bucket: an ask for a bucket that already has one waiting
    // joins it, so a busy bucket's row is taken once for all of them.
    struct TokenWait {
        StoreConnection::TokenAsk ask;
        int count;
        std::function<void(bool ok, int taken)> done;
    };
    using TokenWaits = std::vector<TokenWait>;
    std::unordered_map<std::string, std::shared_ptr<TokenWaits>> tokenWaits_;
    // The waits of `key` out of the map, if `waits` is still what it holds there.
    void claimTokens(const std::string& key, const std::shared_ptr<TokenWaits>& waits);
    uint64_t writesCommitted_ = 0, commits_ = 0;
    std::vector<std::unique_ptr<StoreConnection>> readerConns_;
    size_t writerCount_ = 1;
    std::unordered_set<std::string> busy_;                       // accounts in a batch being committed
    std::vector<std::unique_ptr<StoreConnection>> writerConns_;  // handed to the writer threads
    std::unique_ptr<StoreConnection> checkpointConn_;
    std::vector<std::thread> threads_;
};

}  // namespace svc
