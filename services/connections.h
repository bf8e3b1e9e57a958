#pragma once
// Connection slots, one pool per listener, so that a flood on one port leaves the other reachable.
// Each pool caps connections in total and per address; when it is full, a newcomer is let in by closing
// a connection that has gone longest without completing a request, taken from the address that holds
// the most, so that a few addresses cannot keep everyone else out. Times are passed in (milliseconds
// on the monotonic clock).
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace svc {

class ConnectionLimiter;

// Held by a connection for its lifetime; the limiter must outlive it.
class ConnectionSlot {
  public:
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    // A complete request arrived: the connection is spared for a grace time from now.
    void served(int64_t nowMs);
    // How to close the connection when its slot goes to a newcomer. Called on the newcomer's thread,
    // so it must only hand the close to the connection's own strand. A slot without it is never taken.
    void onEvict(std::function<void()> evict);

  private:
    friend class ConnectionLimiter;
    ConnectionSlot(ConnectionLimiter& owner, std::string address, int64_t nowMs)
        : owner_(owner), address_(std::move(address)), progressMs_(nowMs) {}
    ConnectionLimiter& owner_;
    const std::string address_;
    // The rest is guarded by the owner's mutex.
    int64_t progressMs_;   // accepted, or last completed a request
    bool counted_ = true;  // false once taken for a newcomer: no longer in the caps
    std::function<void()> evict_;
    std::list<ConnectionSlot*>::iterator at_;
};

class ConnectionLimiter {
  public:
    // `graceMs`: how long after it was accepted, or last completed a request, a connection is spared.
    ConnectionLimiter(int total, int perAddress, int64_t graceMs)
        : total_(total), perAddress_(perAddress), graceMs_(graceMs) {}

    struct Grant {
        std::shared_ptr<ConnectionSlot> slot;  // null when refused
        bool addressFull = false;              // refused for the address's cap (else for the total)
        bool madeRoom = false;                 // another connection was closed for this one
    };
    Grant acquire(const std::string& address, int64_t nowMs);
    int active() const;

  private:
    friend class ConnectionSlot;
    void uncount(ConnectionSlot& s);
    // The connection to close for a newcomer, or null when every one is within its grace time.
    ConnectionSlot* victim(int64_t nowMs);

    const int total_, perAddress_;
    const int64_t graceMs_;
    mutable std::mutex mutex_;
    int active_ = 0;
    std::unordered_map<std::string, int> byAddress_;
    std::list<ConnectionSlot*> slots_;  // counted ones, oldest first
};

// The pools of both listeners.
struct ConnectionPools {
    ConnectionLimiter save, http;
    int active() const { return save.active() + http.active(); }
};

}  // namespace svc
