#include "services/request_rate.h"

#include <algorithm>

#include "services/store_service.h"

namespace svc {

namespace {

constexpr size_t kMaxLeases = 100000;

}  // namespace

RequestRate::RequestRate(Store& store, int perMinute)
    : store_(store),
      local_(perMinute),
      sharedCapacity_(perMinute - std::max(0.0, double(perMinute) * double(kLeaseMs) / 60000.0 - 1.0)) {}

bool RequestRate::takeLeased(Lease& lease, int64_t nowMs) {
    while (!lease.lots.empty()) {
        Lot& lot = lease.lots.front();
        if (lot.tokens > 0 && nowMs < lot.untilMs) {
            --lot.tokens;
            if (lot.tokens == 0) lease.lots.erase(lease.lots.begin());
            return true;
        }
        // Left over: the address asked for more than came, so the next take asks for fewer.
        if (lot.tokens > 0) lease.size = std::max(1, lease.size / 2);
        lease.lots.erase(lease.lots.begin());
    }
    return false;
}

void RequestRate::pruneLeases(int64_t nowMs) {
    std::erase_if(leases_, [&](const auto& kv) {
        const Lease& l = kv.second;
        return !l.asking && std::none_of(l.lots.begin(), l.lots.end(),
                                         [&](const Lot& lot) { return nowMs < lot.untilMs; });
    });
}

void RequestRate::check(const std::string& address, std::function<void(bool)> done) {
    if (!store_.sharesLoginCounters()) return done(local_.allow(address, steadyMs()));
    std::unique_lock lock(mutex_);
    const int64_t now = steadyMs();
    if (leases_.size() >= kMaxLeases) pruneLeases(now);
    Lease& lease = leases_[address];
    if (lease.asking) {
        // Tokens a take brought earlier go first; otherwise this one waits for the take on its way.
        if (takeLeased(lease, now)) {
            lock.unlock();
            return done(true);
        }
        lease.waiting.push_back(std::move(done));
        return;
    }
    // With half of the last take still there the address keeps using it; a request that finds less
    // asks for the next take, so that the one after it need not wait.
    int left = 0;
    for (const Lot& lot : lease.lots)
        if (now < lot.untilMs) left += lot.tokens;
    if (left * 2 > lease.size && takeLeased(lease, now)) {
        lock.unlock();
        return done(true);
    }
    lease.waiting.push_back(std::move(done));
    ask(address, lease, lock);
}

void RequestRate::ask(const std::string& address, Lease& lease, std::unique_lock<std::mutex>& lock) {
    lease.asking = true;
    const int asked = std::max(lease.size, int(lease.waiting.size()));
    const int64_t askedMs = steadyMs();
    lock.unlock();
    auto taken = [this, address, asked, askedMs](bool ok, int got) {
        answered(address, asked, askedMs, ok, got);
    };
    if (!store_.takeTokens("save:" + address, sharedCapacity_, wallMs(), asked, taken))
        answered(address, asked, askedMs, false, 0);
}

void RequestRate::answered(const std::string& address, int asked, int64_t askedMs, bool ok, int taken) {
    std::unique_lock lock(mutex_);
    Lease& lease = leases_[address];
    std::vector<std::function<void(bool)>> waiting;
    waiting.swap(lease.waiting);
    if (!ok) {
        // The database did not answer: this instance counts for itself meanwhile.
        lease.asking = false;
        lock.unlock();
        for (auto& w : waiting) w(local_.allow(address, steadyMs()));
        return;
    }
    // Requests that came while the take was on its way and found no token: the next take brings more.
    if (waiting.size() > 1) lease.size = std::min(kMostAtOnce, lease.size + 2 * int(waiting.size() - 1));
    const size_t served = std::min(waiting.size(), size_t(taken));
    if (taken > int(served)) lease.lots.push_back({taken - int(served), askedMs + kLeaseMs});
    std::vector<std::function<void(bool)>> rest(std::make_move_iterator(waiting.begin() + long(served)),
                                                std::make_move_iterator(waiting.end()));
    waiting.resize(served);
    bool refuse = false;
    if (!rest.empty() && taken < asked) {
        // The bucket ran dry: the others are refused as they would have been asking it now.
        refuse = true;
        lease.asking = false;
    } else if (!rest.empty()) {
        lease.waiting = std::move(rest);
        ask(address, lease, lock);  // gives up the lock
    } else {
        lease.asking = false;
    }
    if (lock.owns_lock()) lock.unlock();
    for (auto& w : waiting) w(true);
    if (refuse)
        for (auto& w : rest) w(false);
}

}  // namespace svc
