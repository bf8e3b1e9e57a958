/*
 * Worker threads take jobs in the order they were submitted, sharing one queue and the stop flag
 * under mutex_.
 */
#include "services/worker_pool.h"

#include "platform/guard.h"

namespace svc {

WorkerPool::WorkerPool(int threads, size_t maxQueued) : maxQueued_(maxQueued) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    stop();
}

bool WorkerPool::trySubmit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // Jobs already running do not count towards the limit.
        if (stopping_ || queue_.size() >= maxQueued_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

// Must not be called from a job, as that worker would then join itself.
void WorkerPool::stop() {
    {
        std::lock_guard lock(mutex_);
        // A repeated call ends here, such as the destructor's after an explicit stop.
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void WorkerPool::run() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Awake with an empty queue means stopping; until then queued jobs are still taken.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // A job that throws fails alone; the worker goes on with the next one.
        plat::guarded("a services worker job", job);
    }
}

}  // namespace svc
