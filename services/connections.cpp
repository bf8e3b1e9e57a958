/*
 * Counts a listener's connections in total and per address, and hands out slots whose destructor
 * gives the place back. The counts, the list and the changing fields of each slot share the
 * limiter's mutex. An evicted slot is uncounted at once, while its connection may still be
 * closing, so the caps follow counted slots and not open sockets.
 */
#include "services/connections.h"

namespace svc {

ConnectionSlot::~ConnectionSlot() {
    std::lock_guard lock(owner_.mutex_);
    // A slot taken for a newcomer was uncounted then; a second time would erase through a dead
    // iterator and lower the counts for connections still open.
    if (counted_) owner_.uncount(*this);
}

void ConnectionSlot::served(int64_t nowMs) {
    std::lock_guard lock(owner_.mutex_);
    progressMs_ = nowMs;
}

void ConnectionSlot::onEvict(std::function<void()> evict) {
    std::lock_guard lock(owner_.mutex_);
    evict_ = std::move(evict);
}

void ConnectionLimiter::uncount(ConnectionSlot& s) {
    s.counted_ = false;
    slots_.erase(s.at_);
    --active_;
    // Dropping an address at zero keeps the map from growing with every peer ever seen.
    auto it = byAddress_.find(s.address_);
    if (it != byAddress_.end() && --it->second <= 0) byAddress_.erase(it);
}

// If A holds 3 and B holds 1, a connection of A goes even when B's has been idle longer.
ConnectionSlot* ConnectionLimiter::victim(int64_t nowMs) {
    ConnectionSlot* best = nullptr;
    int bestHeld = 0;
    for (ConnectionSlot* s : slots_) {
        if (!s->evict_ || nowMs - s->progressMs_ < graceMs_) continue;
        const int held = byAddress_[s->address_];
        // The address holding the most first; among its connections the one idle longest.
        if (!best || held > bestHeld || (held == bestHeld && s->progressMs_ < best->progressMs_)) {
            best = s;
            bestHeld = held;
        }
    }
    return best;
}

ConnectionLimiter::Grant ConnectionLimiter::acquire(const std::string& address, int64_t nowMs) {
    Grant g;
    std::function<void()> evict;
    {
        std::lock_guard lock(mutex_);
        auto mine = byAddress_.find(address);
        // Tested before the total, so an address at its own cap never evicts anyone.
        if (mine != byAddress_.end() && mine->second >= perAddress_) {
            g.addressFull = true;
            return g;
        }
        if (active_ >= total_) {
            ConnectionSlot* v = victim(nowMs);
            if (!v) return g;
            evict = std::move(v->evict_);
            uncount(*v);
            g.madeRoom = true;
        }
        g.slot.reset(new ConnectionSlot(*this, address, nowMs));
        slots_.push_back(g.slot.get());
        g.slot->at_ = std::prev(slots_.end());
        ++active_;
        ++byAddress_[address];
    }
    // Outside the lock: the connection may let go of its slot from inside.
    if (evict) evict();
    return g;
}

int ConnectionLimiter::active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

}  // namespace svc
