#include "services/store_service.h"

#include <algorithm>
#include <chrono>

namespace svc {

Store::Store(Open open, int readers, std::function<void(const std::string&)> onError)
    : open_(std::move(open)), readerCount_(readers), onError_(std::move(onError)) {}

Store::~Store() {
    stop();
}

bool Store::start(std::string& error) {
    try {
        writerConn_ = open_();
        for (int i = 0; i < readerCount_; ++i) readerConns_.push_back(open_());
    } catch (const std::exception& e) {
        error = e.what();
        readerConns_.clear();
        writerConn_.reset();
        return false;
    }
    threads_.emplace_back([this] { writeLoop(); });
    for (int i = 0; i < readerCount_; ++i) threads_.emplace_back([this] { readLoop(); });
    return true;
}

void Store::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    readWake_.notify_all();
    writeWake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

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
            if (reads_.empty()) return;
            job = std::move(reads_.front());
            reads_.pop_front();
        }
        try {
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

bool Store::commitBatch(StoreConnection& c, std::vector<WriteJob>& batch) {
    try {
        c.begin();
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        for (auto& j : batch) {
            if (j.create)
                j.created = c.insertAccount(j.name, j.hash, now);
            else
                c.addSave(j.accountId, j.body, now);
        }
        c.commit();
        return true;
    } catch (const std::exception& e) {
        onError_(std::string("storage write failed: ") + e.what());
        try {
            c.rollback();
        } catch (const std::exception&) {
        }
        return false;
    }
}

void Store::writeLoop() {
    while (true) {
        std::vector<WriteJob> batch;
        {
            std::unique_lock lock(mutex_);
            writeWake_.wait(lock, [&] { return stopping_ || !writes_.empty(); });
            if (writes_.empty()) return;
            while (!writes_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(writes_.front()));
                writes_.pop_front();
            }
        }
        // Row locks in one order for every batch of every instance, so that two instances sharing a
        // database never wait on each other in a cycle. Stable: one account's uploads keep their order.
        std::stable_sort(batch.begin(), batch.end(), [](const WriteJob& a, const WriteJob& b) {
            if (a.create != b.create) return a.create;
            return a.create ? a.name < b.name : a.accountId < b.accountId;
        });
        auto deliver = [&](std::vector<WriteJob>& jobs, bool ok) {
            if (ok) {
                std::lock_guard lock(mutex_);
                writesCommitted_ += jobs.size();
                ++commits_;
            }
            for (auto& j : jobs) j.done(ok, ok && j.created);
        };
        if (!writerConn_) {
            try {
                writerConn_ = open_();
            } catch (const std::exception& e) {
                onError_(std::string("storage unavailable: ") + e.what());
                deliver(batch, false);
                continue;
            }
        }
        if (commitBatch(*writerConn_, batch)) {
            deliver(batch, true);
            continue;
        }
        writerConn_.reset();
        // One bad write must not fail the others: try each alone, on a fresh connection.
        for (auto& j : batch) {
            std::vector<WriteJob> one;
            one.push_back(std::move(j));
            bool ok = false;
            try {
                if (!writerConn_) writerConn_ = open_();
                ok = commitBatch(*writerConn_, one);
            } catch (const std::exception& e) {
                onError_(std::string("storage unavailable: ") + e.what());
            }
            if (!ok) writerConn_.reset();
            deliver(one, ok);
        }
    }
}

}  // namespace svc
