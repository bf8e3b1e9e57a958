#include "app/wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace app {

Wake::Wake() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Wake::~Wake() {
    if (fd_ >= 0) close(fd_);
}

void Wake::notify() {
    notified_.store(true);
    if (fd_ < 0) return;
    const uint64_t one = 1;
    // The counter is full only after 2^64 - 2 wakes nobody slept on; one is pending then anyway.
    [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
}

void Wake::sleepUntil(std::chrono::steady_clock::time_point deadline) {
    if (notified_.load()) return;
    const auto wait = deadline - std::chrono::steady_clock::now();
    if (wait <= wait.zero()) return;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    const timespec ts{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    if (fd_ < 0) {
        nanosleep(&ts, nullptr);  // a signal cuts it short
        return;
    }
    // A signal cuts it short too; a notify() since the last sleep ends it at once, and is then used up.
    pollfd p{fd_, POLLIN, 0};
    if (ppoll(&p, 1, &ts, nullptr) > 0 && (p.revents & POLLIN)) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = read(fd_, &count, sizeof count);
    }
}

}  // namespace app
