// The host's sleep: a notify, from another thread or before the sleep began, ends it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/wake.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(Wake, ANotifyEndsTheSleepAndIsTakenOnce) {
    app::Wake w;
    EXPECT_FALSE(w.take());
    w.sleepUntil(Clock::now() - std::chrono::seconds(1));  // past: no sleep at all
    w.notify();
    w.sleepUntil(Clock::now() + std::chrono::hours(1));  // came before the sleep: none
    EXPECT_TRUE(w.take());
    EXPECT_FALSE(w.take());
    // From another thread, while asleep (or just before): the hour is cut short either way.
    std::thread other([&w] { w.notify(); });
    w.sleepUntil(Clock::now() + std::chrono::hours(1));
    other.join();
    EXPECT_TRUE(w.take());
}

}  // namespace
