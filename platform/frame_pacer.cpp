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
    const auto elapsed = int64_t(std::floor((nowMs - originMs_) * double(Loop::kTicksPerSecond) / 1000.0));
    int64_t behind = originTicks_ + elapsed - loop_.ticks();
    if (behind > kMaxCatchUpTicks) {
        originTicks_ -= behind - kMaxCatchUpTicks;
        behind = kMaxCatchUpTicks;
    }
    if (behind > 0) loop_.advanceTicks(behind);
}

double FramePacer::msToNextFrame(double nowMs) const {
    if (!running_) return 0;
    const int64_t due = loop_.ticks() + loop_.ticksToNextFrame() - originTicks_;
    // A hair late rather than early: woken at the instant itself, rounding could leave the frame undue.
    const double dueMs = originMs_ + double(due) * 1000.0 / double(Loop::kTicksPerSecond) + 0.01;
    return std::max(0.0, dueMs - nowMs);
}

}  // namespace plat
