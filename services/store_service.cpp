/*
 * Puts a storage backend behind two bounded in-memory queues, so that callers hand over work and
 * get the answer through a callback, mostly on a worker thread. Reader threads run one job at a
 * time, writer threads gather queued writes into batches that share a commit, and one further
 * thread runs checkpoints. mutex_ guards the queues, counters, busy accounts and health state, and
 * is not held while a connection works or a callback runs. Queued work is picked up once start()
 * has succeeded; stop() refuses new work, lets the threads drain both queues and joins them.
 */
#include "services/store_service.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "services/limits.h"

namespace svc {

// Opens nothing yet; connections come with start(). Reader, writer and checkpoint threads all call
// open and onError, possibly at the same moment, so both must cope with concurrent calls.
Store::Store(Open open, int readers, std::function<void(const std::string&)> onError)
    : open_(std::move(open)), readerCount_(readers), onError_(std::move(onError)) {}

Store::~Store() {
    stop();
}

// Opens every connection before the first thread starts, so a failure can be undone by dropping
// connections, with nothing to join. The reason is then left in error.
bool Store::start(std::string& error) {
    try {
        writerConns_.push_back(open_());
        // The first connection tells how many writers the backend supports, hence the count from
        // 1: for 3 parallel writers two more are opened, for 1 none.
        for (int i = 1; i < writerConns_.front()->parallelWriters(); ++i) writerConns_.push_back(open_());
        // Checkpoints stay off the commit path, so that no upload waits for one.
        for (auto& w : writerConns_) w->deferCheckpoints();
        checkpointConn_ = open_();
        for (int i = 0; i < readerCount_; ++i) readerConns_.push_back(open_());
    } catch (const std::exception& e) {
        error = e.what();
        readerConns_.clear();
        writerConns_.clear();
        checkpointConn_.reset();
        return false;
    }
    // Both values are read before the threads start: the next loop moves the connections away, and
    // writeLoop divides by writerCount_.
    writerCount_ = writerConns_.size();
    sharesLoginCounters_ = writerConns_.front()->sharesLoginCounters();
    for (auto& w : writerConns_)
        threads_.emplace_back([this, conn = std::move(w)]() mutable { writeLoop(std::move(conn)); });
    // Only emptied pointers are left here, since each writer thread now owns its connection.
    writerConns_.clear();
    threads_.emplace_back([this] { checkpointLoop(); });
    for (int i = 0; i < readerCount_; ++i) threads_.emplace_back([this] { readLoop(); });
    return true;
}

// Work accepted earlier still runs, because readers and writers leave only once their queue is
// empty. A second call finds no threads and does nothing more, which lets the destructor call it
// after an explicit stop.
void Store::stop() {
    {
        // Set under the lock, so that a thread between testing its condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    readWake_.notify_all();
    writeWake_.notify_all();
    checkpointWake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

// False means the job was dropped: neither run nor fail will be called, and the caller has to deal
// with the refusal. After true, the reader calls run, and fail as well if run throws.
bool Store::submitRead(ReadJob job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || reads_.size() >= kMaxQueued) return false;
        reads_.push_back(std::move(job));
    }
    readWake_.notify_one();
    return true;
}

bool Store::submitWrite(WriteJob job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || writes_.size() >= kMaxQueued) return false;
        writes_.push_back(std::move(job));
    }
    writeWake_.notify_one();
    return true;
}

// The callback's bool tells whether storage answered at all, which keeps a failed read apart from
// an empty lookup result. done is copied, not moved, because both the run and the fail lambda need
// it.
bool Store::findAccount(std::string name, std::function<void(bool, std::optional<AccountRow>)> done) {
    return submitRead(
        {[name = std::move(name), done](StoreConnection& c) { done(true, c.findAccount(name)); },
         [done] { done(false, std::nullopt); }});
}

bool Store::currentSave(int64_t accountId, std::function<void(bool, std::optional<std::string>)> done) {
    return submitRead({[accountId, done](StoreConnection& c) { done(true, c.currentSave(accountId)); },
                       [done] { done(false, std::nullopt); }});
}

bool Store::ping(std::function<void(bool)> done) {
    return submitRead({[done](StoreConnection& c) {
                           c.ping();
                           done(true);
                       },
                       [done] { done(false); }});
}

// The callback gets two bools: whether the write was committed, and whether the backend reported
// the account as created. The second is never true without the first.
bool Store::createAccount(std::string name, std::string passwordHash, std::function<void(bool, bool)> done) {
    WriteJob job;
    job.create = true;
    job.name = std::move(name);
    job.hash = std::move(passwordHash);
    job.done = std::move(done);
    return submitWrite(std::move(job));
}

bool Store::addSave(int64_t accountId, std::string body, std::function<void(bool)> done) {
    WriteJob job;
    job.accountId = accountId;
    job.body = std::move(body);
    job.done = [done = std::move(done)](bool ok, bool) { done(ok); };
    return submitWrite(std::move(job));
}

// Goes through the read queue, so a login is decided by a reader thread and does not wait for a
// write batch to form.
bool Store::admitLogin(const LoginLimits& limits, LoginKeys keys, int64_t nowMs,
                       std::function<void(bool, LoginAdmission)> done) {
    return submitRead({[limits, keys = std::move(keys), nowMs, done](StoreConnection& c) {
                           done(true, c.admitLogin(limits, keys, nowMs));
                       },
                       [done] { done(false, {}); }});
}

bool Store::admitLogin(const LoginLimits& limits, LoginKeys keys, int64_t nowMs, AccountLookup lookup,
                       std::function<void(bool, LoginAdmission, AccountLookup)> done) {
    // The connection gets a pointer to the lookup and may change it, but a lambda's captured
    // copies are const. Shared ownership gives it something writable that also outlives this call.
    auto shared = std::make_shared<AccountLookup>(std::move(lookup));
    return submitRead({[limits, keys = std::move(keys), nowMs, shared, done](StoreConnection& c) {
                           LoginAdmission a = c.admitLogin(limits, keys, nowMs, shared.get());
                           done(true, std::move(a), std::move(*shared));
                       },
                       [done] { done(false, {}, {}); }});
}

// settled, if given, is called whether the settlement works, throws or is refused. On a refusal it
// runs on the caller's thread, before this returns false.
bool Store::settleLogin(LoginAdmission admission, bool succeeded, int64_t nowMs,
                        std::function<void()> settled) {
    // A settlement that fails leaves the failure counted, which errs on the safe side.
    auto then = [settled] {
        if (settled) settled();
    };
    const bool queued =
        submitRead({[admission = std::move(admission), succeeded, nowMs, then](StoreConnection& c) {
                        c.settleLogin(admission, succeeded, nowMs);
                        then();
                    },
                    then});
    if (!queued) then();
    return queued;
}

// Answers from the last probe while that is younger than probeEveryMs; otherwise the caller waits
// for a probe write. Callers who arrive during a probe join it, so at most one is under way.
void Store::writeHealth(int64_t probeEveryMs, std::function<void(bool, std::string)> done) {
    constexpr int64_t kFailureCountsMs = 60000;
    auto verdict = [this] {
        // Under the lock.
        const int64_t now = steadyMs();
        if (!probeOk_) return std::pair(false, "write probe failed: " + writeError_);
        // A failure counts for a minute unless a later write succeeded. With the last success at
        // 90000 and a failure at 100000, the verdict is bad up to 159999 and good again from
        // 160000.
        if (lastWriteFailMs_ > lastWriteOkMs_ && now - lastWriteFailMs_ < kFailureCountsMs)
            return std::pair(false, "last writes failed: " + writeError_);
        return std::pair(true, std::string());
    };
    std::unique_lock lock(mutex_);
    // A lastProbeMs_ of 0 means that no probe has finished yet, so the first caller always waits
    // for one.
    if (lastProbeMs_ != 0 && !probing_ && steadyMs() - lastProbeMs_ < probeEveryMs) {
        auto [ok, why] = verdict();
        lock.unlock();
        return done(ok, std::move(why));
    }
    probeWaiters_.push_back(std::move(done));
    if (probing_) return;
    probing_ = true;
    WriteJob job;
    job.probe = true;
    // Runs on a writer thread, or right here if the probe cannot be queued. It takes mutex_
    // itself, so whoever calls it must not hold the lock.
    job.done = [this, verdict](bool ok, bool) {
        std::vector<std::function<void(bool, std::string)>> waiters;
        std::pair<bool, std::string> answer;
        {
            std::lock_guard l(mutex_);
            probing_ = false;
            probeOk_ = ok;
            lastProbeMs_ = steadyMs();
            if (!ok && writeError_.empty()) writeError_ = "the write queue is full";
            answer = verdict();
            // Taking the list out lets the callbacks run without the lock, and a caller who comes
            // now starts a new probe instead of joining this one.
            waiters.swap(probeWaiters_);
        }
        for (auto& w : waiters) w(answer.first, answer.second);
    };
    // Same admission test as submitWrite, repeated here because that method would lock mutex_ a
    // second time.
    if (stopping_ || writes_.size() >= kMaxQueued) {
        lock.unlock();
        return job.done(false, false);
    }
    writes_.push_back(std::move(job));
    lock.unlock();
    writeWake_.notify_one();
}

// Merges asks for the same key: the first queues a read job, and later ones join its list until a
// reader claims it. A burst on one key thus costs one trip to the backend. A caller who joined
// gets true and hears the result through done.
bool Store::takeTokens(std::string key, double capacity, int64_t nowMs, int count,
                       std::function<void(bool, int)> done) {
    auto waits = std::make_shared<TokenWaits>();
    {
        std::lock_guard lock(mutex_);
        auto& waiting = tokenWaits_[key];
        if (waiting && !stopping_) {
            waiting->push_back({{capacity, nowMs}, count, std::move(done)});
            return true;
        }
        waits->push_back({{capacity, nowMs}, count, std::move(done)});
        waiting = waits;
    }
    // After the claim nothing joins these waits any more, so they are read without the lock.
    auto fail = [this, key, waits] {
        // Claims again even if the job had done so before it threw; claimTokens then leaves a
        // newer list alone.
        claimTokens(key, waits);
        for (auto& w : *waits) w.done(false, 0);
    };
    const bool queued = submitRead({[this, key, waits](StoreConnection& c) {
                                        claimTokens(key, waits);
                                        std::vector<StoreConnection::TokenAsk> asks;
                                        // Each ask becomes count single-token asks in one flat
                                        // list. Asks for 2 and 3 tokens make 5 entries; if the
                                        // first three are granted, the callers get 2 and 1.
                                        for (auto& w : *waits)
                                            asks.insert(asks.end(), size_t(w.count), w.ask);
                                        const std::vector<bool> taken = c.takeTokens(key, asks);
                                        size_t at = 0;
                                        for (auto& w : *waits) {
                                            int got = 0;
                                            // The index at runs on across callers, matching the
                                            // flat order above. An answer shorter than the list
                                            // counts as not granted.
                                            for (int i = 0; i < w.count; ++i, ++at)
                                                got += at < taken.size() && taken[at];
                                            w.done(true, got);
                                        }
                                    },
                                    fail});
    if (queued) return true;
    // Refused at once: the first ask hears it from the return value, any that joined it meanwhile
    // through their callbacks.
    claimTokens(key, waits);
    for (size_t i = 1; i < waits->size(); ++i) (*waits)[i].done(false, 0);
    return false;
}

// Closes a list to further asks. The pointer comparison matters because another list may have been
// registered under the same key since, and erasing that one would split its callers.
void Store::claimTokens(const std::string& key, const std::shared_ptr<TokenWaits>& waits) {
    std::lock_guard lock(mutex_);
    if (auto it = tokenWaits_.find(key); it != tokenWaits_.end() && it->second == waits)
        tokenWaits_.erase(it);
}

uint64_t Store::writesCommitted() const {
    std::lock_guard lock(mutex_);
    return writesCommitted_;
}

uint64_t Store::commits() const {
    std::lock_guard lock(mutex_);
    return commits_;
}

void Store::readLoop() {
    std::unique_ptr<StoreConnection> conn;
    {
        std::lock_guard lock(mutex_);
        conn = std::move(readerConns_.back());
        readerConns_.pop_back();
    }
    while (true) {
        ReadJob job;
        {
            std::unique_lock lock(mutex_);
            readWake_.wait(lock, [&] { return stopping_ || !reads_.empty(); });
            // An empty queue after the wait can only mean stopping.
            if (reads_.empty()) return;
            job = std::move(reads_.front());
            reads_.pop_front();
        }
        try {
            // After a failure the reconnect waits for the next job. If it throws too, that job
            // fails and the one after tries again.
            if (!conn) conn = open_();
            job.run(*conn);
        } catch (const std::exception& e) {
            onError_(std::string("storage read failed: ") + e.what());
            // A fresh connection for the next job: the failure may have been the session itself.
            conn.reset();
            job.fail();
        }
    }
}

// Writes the whole batch through one commitWrites call with one timestamp. On failure it reports,
// rolls back and returns false, and the caller is expected to discard the connection.
bool Store::commitBatch(StoreConnection& c, std::vector<WriteJob>& batch) {
    try {
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        std::vector<WriteOp> ops(batch.size());
        for (size_t i = 0; i < batch.size(); ++i) {
            const WriteJob& j = batch[i];
            WriteOp& op = ops[i];
            if (j.probe) {
                op.kind = WriteOp::Kind::Probe;
            } else if (j.create) {
                op.kind = WriteOp::Kind::Account;
                // Copied, not moved: after a failed batch writeLoop submits the same jobs again
                // one by one and needs their contents intact.
                op.name = j.name;
                op.passwordHash = j.hash;
            } else {
                op.kind = WriteOp::Kind::Save;
                op.accountId = j.accountId;
                op.body = j.body;
            }
        }
        c.commitWrites(ops, now);
        for (size_t i = 0; i < batch.size(); ++i) batch[i].created = ops[i].created;
        return true;
    } catch (const std::exception& e) {
        noteWriteError(std::string("storage write failed: ") + e.what());
        try {
            c.rollback();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// The callback runs before the lock is taken, so it may call back into the store. The text is kept
// for writeHealth.
void Store::noteWriteError(const std::string& line) {
    onError_(line);
    std::lock_guard lock(mutex_);
    writeError_ = line;
}

void Store::checkpointLoop() {
    uint64_t seen = 0;
    while (true) {
        bool last;
        {
            std::unique_lock lock(mutex_);
            checkpointWake_.wait_for(lock, kCheckpointEvery, [&] { return stopping_; });
            last = stopping_;
            if (writesCommitted_ == seen && !last) continue;
            // Noted before the checkpoint runs, so that writes committed meanwhile still count as
            // new in the next round. At shutdown a checkpoint is attempted even if nothing
            // changed.
            seen = writesCommitted_;
        }
        try {
            if (!checkpointConn_) checkpointConn_ = open_();
            checkpointConn_->checkpoint();
        } catch (const std::exception& e) {
            onError_(std::string("storage checkpoint failed: ") + e.what());
            checkpointConn_.reset();
        }
        if (last) return;
    }
}

// The prefixes keep the kinds apart: creating an account named "7" gives "n7", while a save for
// account 7 gives "i7".
std::string Store::keyOf(const WriteJob& j) {
    if (j.probe) return "p";
    return j.create ? "n" + j.name : "i" + std::to_string(j.accountId);
}

void Store::writeLoop(std::unique_ptr<StoreConnection> conn) {
    std::unordered_set<std::string> mine;  // accounts in this writer's batch
    while (true) {
        std::vector<WriteJob> batch;
        mine.clear();
        {
            std::unique_lock lock(mutex_);
            // An account with a write in another writer's batch waits for that commit: one account's
            // writes reach the database in the order they came.
            auto takeable = [&](const WriteJob& j) {
                // A key in this writer's own batch is busy too, but further writes for it may
                // join, as they commit together in order. Another writer's key is skipped, along
                // with all later writes for it.
                return !busy_.contains(keyOf(j)) || mine.contains(keyOf(j));
            };
            writeWake_.wait(lock, [&] {
                return (stopping_ && writes_.empty()) ||
                       std::any_of(writes_.begin(), writes_.end(), takeable);
            });
            // The wait ends with an empty queue only when stopping. If writes remain but their
            // accounts are busy, the writer keeps waiting even during shutdown, until a release
            // wakes it.
            if (writes_.empty()) return;
            // With several writers, each takes its share, so that their commits go to disk side by side.
            const size_t share = std::min(kMaxBatch, (writes_.size() + writerCount_ - 1) / writerCount_);
            for (auto it = writes_.begin(); it != writes_.end() && batch.size() < share;) {
                if (!takeable(*it)) {
                    ++it;
                    continue;
                }
                mine.insert(keyOf(*it));
                busy_.insert(keyOf(*it));
                batch.push_back(std::move(*it));
                it = writes_.erase(it);
            }
            // submitWrite wakes one writer per write, and this one may have slept through none of
            // the rest; passing the wake-up on brings in another for what is left.
            if (!writes_.empty()) writeWake_.notify_one();
        }
        // Row locks in one order for every batch of every writer, in this instance or another sharing
        // the database, so that no two ever wait on each other in a cycle. Stable: one account's uploads
        // keep their order.
        std::stable_sort(batch.begin(), batch.end(), [](const WriteJob& a, const WriteJob& b) {
            // Creations come first, by name, then the others by account id: saves for 9 and 3 with
            // a creation of "bob" end up as bob, 3, 9.
            if (a.create != b.create) return a.create;
            return a.create ? a.name < b.name : a.accountId < b.accountId;
        });
        auto deliver = [&](std::vector<WriteJob>& jobs, bool ok) {
            {
                std::lock_guard lock(mutex_);
                if (ok) {
                    writesCommitted_ += jobs.size();
                    ++commits_;
                }
                // Only the writes players make count as the last writes; a probe answers for itself.
                if (std::any_of(jobs.begin(), jobs.end(), [](const WriteJob& j) { return !j.probe; }))
                    (ok ? lastWriteOkMs_ : lastWriteFailMs_) = steadyMs();
            }
            // Outside the lock, since callbacks may submit more work and the probe's callback
            // locks mutex_ itself.
            for (auto& j : jobs) j.done(ok, ok && j.created);
        };
        // Whatever happens to the batch, its accounts are free for the other writers afterwards.
        struct Release {
            Store& store;
            std::unordered_set<std::string>& keys;
            ~Release() {
                {
                    std::lock_guard lock(store.mutex_);
                    for (auto& k : keys) store.busy_.erase(k);
                }
                // Wakes all writers, because several may be held back by different keys of this
                // batch.
                store.writeWake_.notify_all();
            }
        } release{*this, mine};
        // A missing connection is left over from an earlier failure. If it cannot be reopened, the
        // whole batch fails at once without single retries.
        if (!conn) {
            try {
                conn = open_();
                conn->deferCheckpoints();
            } catch (const std::exception& e) {
                noteWriteError(std::string("storage unavailable: ") + e.what());
                deliver(batch, false);
                continue;
            }
        }
        if (commitBatch(*conn, batch)) {
            deliver(batch, true);
            continue;
        }
        conn.reset();
        // One bad write must not fail the others: try each alone, on a fresh connection.
        for (auto& j : batch) {
            // Jobs are retried and delivered in batch order, which keeps one account's writes in
            // sequence. Each success is its own commit: with one bad write among five, commits_
            // grows by 4.
            std::vector<WriteJob> one;
            one.push_back(std::move(j));
            bool ok = false;
            try {
                if (!conn) {
                    conn = open_();
                    conn->deferCheckpoints();
                }
                ok = commitBatch(*conn, one);
            } catch (const std::exception& e) {
                noteWriteError(std::string("storage unavailable: ") + e.what());
            }
            // The next job then opens a new connection, while after a success the same one serves
            // the following jobs and rounds.
            if (!ok) conn.reset();
            deliver(one, ok);
        }
    }
}

}  // namespace svc
