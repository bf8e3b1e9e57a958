/*
 * Builds one io_context per serving thread plus one for the listeners, and runs them all until
 * stopped. Context 0 is the listeners' and runs on the thread that calls run(); next() deals out
 * the others in turn.
 */
#include "services/network_threads.h"

#include <sched.h>

#include <thread>

#include "platform/guard.h"

namespace svc {

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Respects a CPU affinity mask, which may allow fewer cores than the machine has.
    // hardware_concurrency() may return 0, hence the minimum of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1, int(std::thread::hardware_concurrency()));
}

NetworkThreads::NetworkThreads(int count) {
    const int n = count > 0 ? count : usableCores();
    // The bound is inclusive: n serving contexts and the listeners' one, so next() never divides
    // by zero.
    for (int i = 0; i <= n; ++i) {
        // One thread per context: the context may skip its own locking.
        contexts_.push_back(std::make_unique<boost::asio::io_context>(1));
        guards_.emplace_back(contexts_.back()->get_executor());
    }
}

boost::asio::io_context& NetworkThreads::next() {
    // With 4 serving threads there are 5 contexts, and the indexes run 1, 2, 3, 4, 1 and so on,
    // never 0.
    return *contexts_[1 + next_.fetch_add(1, std::memory_order_relaxed) % (contexts_.size() - 1)];
}

void NetworkThreads::run() {
    auto runOne = [](boost::asio::io_context& io) {
        // Goes round again only if guarded() reports failure and the context has not been stopped.
        while (!plat::guarded("a services network handler", [&io] { io.run(); }) && !io.stopped()) {
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < contexts_.size(); ++i) threads.emplace_back(runOne, std::ref(*contexts_[i]));
    runOne(*contexts_.front());
    for (auto& t : threads) t.join();
}

void NetworkThreads::stop() {
    for (auto& c : contexts_) c->stop();
}

}  // namespace svc
