#pragma once
// The threads serving the network, each running an io_context of its own. A connection lives on one of
// them from its accept to its close, so its handlers never wait on another thread's queue, and the
// listeners hand accepted connections to each in turn, so that every thread serves its share. The
// listeners themselves, the signals and the timers of the whole server have a thread of their own,
// so that no connection waits in the listen queue behind another one's work.
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <vector>

namespace svc {

class NetworkThreads {
  public:
    // `count` 0: one per core this process may run on.
    explicit NetworkThreads(int count);
    NetworkThreads(const NetworkThreads&) = delete;
    NetworkThreads& operator=(const NetworkThreads&) = delete;

    // The threads serving connections.
    int count() const { return int(contexts_.size()) - 1; }
    // The listeners' own accepts, signals and timers.
    boost::asio::io_context& first() { return *contexts_.front(); }
    // The thread that the next accepted connection goes to.
    boost::asio::io_context& next();
    // Runs every thread, the calling one as the listeners', until stop(). A handler that throws is logged
    // and its thread runs its loop again.
    void run();
    // Thread-safe.
    void stop();

  private:
    using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
    std::vector<Guard> guards_;  // a thread with no connection yet waits for one
    std::atomic<size_t> next_{0};
};

// The cores this process may run on (at least 1).
int usableCores();

}  // namespace svc
