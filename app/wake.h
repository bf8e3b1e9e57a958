#pragma once
// A sleep that other threads and signal handlers can cut short: the real-time host sleeps on it until
// the next frame is due, and a tab's input or a stop signal wakes it at once.
#include <atomic>
#include <chrono>

namespace app {

class Wake {
  public:
    Wake();
    ~Wake();
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;

    // Any thread, and safe in a signal handler.
    void notify();
    // Whether a notify() came since the last take.
    bool take() { return notified_.exchange(false); }
    // Sleeps until `deadline` or a signal, or until a notify() not yet taken, which may have come
    // before the sleep.
    void sleepUntil(std::chrono::steady_clock::time_point deadline);

  private:
    int fd_ = -1;  // an event counter; -1 when none could be made, and the sleep is a plain one
    std::atomic<bool> notified_{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");
};

}  // namespace app
