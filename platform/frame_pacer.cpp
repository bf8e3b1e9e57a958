#include "platform/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace plat {

void FramePacer::frame(double nowMs) {
    // As in the native host: at most a quarter second is caught up at once.
    constexpr int64_t kMaxCatchUpTicks = Loop::kTicksPerSecond / 4;
    if (!running_) {
        running_ = true;
        originMs_ = nowMs;
        originTicks_ = loop_.ticks();
        return;
    }
    int64_t cap = kMaxCatchUpTicks;
    if (plannedMs_ > 0) cap += std::max<int64_t>(0, ticksAt(plannedMs_) - loop_.ticks());
    plannedMs_ = 0;
    int64_t behind = ticksAt(nowMs) - loop_.ticks();
    if (behind > cap) {
        originTicks_ -= behind - cap;
        behind = cap;
    }
    if (behind > 0) loop_.advanceTicks(behind);
}

int64_t FramePacer::ticksAt(double ms) const {
    return originTicks_ + int64_t(std::floor((ms - originMs_) * double(Loop::kTicksPerSecond) / 1000.0));
}

double FramePacer::planWake(double nowMs, double leastMs) {
    plannedMs_ = 0;
    const double wait = msToNextFrame(nowMs);
    if (!running_ || leastMs <= wait) return wait;
    const double frameMs = 1000.0 / double(loop_.targetFps());
    const double later = wait + std::ceil((leastMs - wait) / frameMs - 1e-9) * frameMs;
    plannedMs_ = nowMs + later;
    return later;
}

double FramePacer::msToNextFrame(double nowMs) const {
    if (!running_) return 0;
    const int64_t due = loop_.ticks() + loop_.ticksToNextFrame() - originTicks_;
    // A hair late rather than early: woken at the instant itself, rounding could leave the frame undue.
    const double dueMs = originMs_ + double(due) * 1000.0 / double(Loop::kTicksPerSecond) + 0.01;
    return std::max(0.0, dueMs - nowMs);
}

}  // namespace plat
