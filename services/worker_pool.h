#pragma once
// A fixed number of threads working through a bounded queue. A full queue refuses new work at once,
// so a flood of requests gets "busy" replies instead of an ever longer wait.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace svc {

class WorkerPool {
  public:
    WorkerPool(int threads, size_t maxQueued);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `job`; false when the queue is full or the pool is stopping.
    bool trySubmit(std::function<void()> job);
    // Runs what is queued, then joins the threads.
    void stop();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    size_t maxQueued_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace svc
