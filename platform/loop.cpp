/*
 * Moves simulated time from event to event and fires steps, frames and timers on the way.
 * advanceTicks() jumps to the earlier of the next step and the next frame, and each frame runs the
 * due timers between its two hooks. The tick queries change nothing; they tell a host how far off
 * the next event is.
 */
#include "platform/loop.h"

#include <algorithm>
#include <cmath>

#include "platform/guard.h"

namespace plat {

int64_t Loop::toTicks(double seconds) {
    // Written this way so that NaN gives 0 as well as negative times.
    if (!(seconds > 0)) return 0;
    return int64_t(std::llround(seconds * double(kTicksPerSecond)));
}

void Loop::setTargetFps(int fps) {
    // Frames must fall on whole ticks; pick the nearest rate that divides the tick rate.
    static constexpr int kRates[] = {60, 50, 30, 20, 15, 12, 10, 6, 5, 4, 3, 2, 1};
    // The strict comparison leaves a tie with the higher rate: 55 gives 60, and 40 gives 50. Zero
    // or less ends at 1.
    int best = 60;
    for (int r : kRates)
        if (std::abs(r - fps) < std::abs(best - fps)) best = r;
    fps_ = best;
    // Once frames have run, the pending one keeps its tick and the new interval counts from there.
    if (frames_ == 0) nextFrame_ = now_ + kTicksPerSecond / fps_;
}

void Loop::advanceSeconds(double s) {
    advanceTicks(toTicks(s));
}

int64_t Loop::ticksToNextEvent() const {
    if (stepsWaitForFrames()) return ticksToNextFrame();
    int64_t nextStep = (steps_ + 1) * kStepTicks;
    return std::min(nextStep - now_, ticksToNextFrame());
}

int64_t Loop::ticksToNextFrame() const {
    return nextFrame_ > now_ ? nextFrame_ - now_ : kTicksPerSecond / fps_;
}

int64_t Loop::ticksToFrameAtLeast(int64_t least) const {
    const int64_t first = ticksToNextFrame(), interval = kTicksPerSecond / fps_;
    if (least <= first) return first;
    // Rounds up to whole intervals after the first frame: first 5, interval 5 and least 12 give 5
    // + (7 + 4) / 5 * 5 = 15.
    return first + (least - first + interval - 1) / interval * interval;
}

void Loop::advanceTicks(int64_t ticks) {
    if (ticks <= 0) return;
    // Before the first advance no frame is scheduled, so the first one falls a whole interval
    // ahead.
    if (nextFrame_ <= now_) nextFrame_ = now_ + kTicksPerSecond / fps_;
    const int64_t target = now_ + ticks;
    for (;;) {
        const int64_t nextStep = (steps_ + 1) * kStepTicks;
        const int64_t t = std::min(nextStep, nextFrame_);
        if (t > target) break;
        // Set before the hooks run, so that they read the event's own time.
        now_ = t;
        if (t == nextStep) {
            ++steps_;
            if (hooks_.fixedStep) hooks_.fixedStep();
        }
        if (t == nextFrame_) {
            const int64_t interval = kTicksPerSecond / fps_;
            nextFrame_ += interval;
            ++frames_;
            if (hooks_.frame) hooks_.frame(float(interval) / float(kTicksPerSecond));
            runTimers();
            if (hooks_.frameEnd) hooks_.frameEnd();
        }
    }
    now_ = target;
}

TimerId Loop::addTimer(const void* owner, double firstDelay, double period, std::function<void()> fn) {
    TimerId id = nextTimer_++;
    // At least one tick, because a period of 0 means once and a repeating timer has to move
    // forward for runTimers() to end.
    int64_t p = period > 0 ? std::max<int64_t>(1, toTicks(period)) : 0;
    const int64_t due = now_ + toTicks(firstDelay);
    timers_.emplace(id, Timer{owner, due, p, std::move(fn), timerPass_});
    nextDue_ = std::min(nextDue_, due);
    return id;
}

void Loop::cancelTimer(TimerId id) {
    timers_.erase(id);
}

void Loop::cancelOwner(const void* owner) {
    for (auto it = timers_.begin(); it != timers_.end();)
        it = it->second.owner == owner ? timers_.erase(it) : std::next(it);
}

void Loop::runTimers() {
    const uint64_t pass = ++timerPass_;
    if (nextDue_ > now_) return;
    for (;;) {
        // Earliest due timer that existed before this pass; ties go to the older timer.
        auto best = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            const Timer& t = it->second;
            if (t.pass >= pass || t.due > now_) continue;
            if (best == timers_.end() || t.due < best->second.due) best = it;
        }
        // Cancelling leaves nextDue_ too early at worst, which costs one search; here it becomes
        // exact again.
        if (best == timers_.end()) {
            nextDue_ = INT64_MAX;
            for (const auto& entry : timers_) nextDue_ = std::min(nextDue_, entry.second.due);
            return;
        }
        std::function<void()> fn = best->second.fn;  // the callback may cancel its own timer
        // Rescheduled before the call, from the due tick and not from now, so missed turns are
        // made up: due at 302 with period 2, a frame at 305 fires it for 302 and 304.
        if (best->second.period > 0)
            best->second.due += best->second.period;
        else
            timers_.erase(best);
        guarded("a timer", fn);
    }
}

}  // namespace plat
