#pragma once
// Simulated time in whole ticks of 1/300 s, so that fixed steps (0.02 s = 6 ticks) and frames
// (1/60 s = 5 ticks at the 60 fps cap) fall on exact ticks and runs are reproducible.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace plat {

using TimerId = uint64_t;

class Loop {
  public:
    static constexpr int64_t kTicksPerSecond = 300;
    static constexpr int64_t kStepTicks = 6;
    static constexpr double kFixedStep = 0.02;

    struct Hooks {
        std::function<void()> fixedStep;      // one 0.02 s step
        std::function<void(float dt)> frame;  // a frame, timers excluded
        std::function<void()> frameEnd;       // after the frame's timers
    };
    void setHooks(Hooks h) { hooks_ = std::move(h); }

    // Frames per second; rounded to a divisor of 300 (60, 50, 30, 20, 15, 10 …).
    void setTargetFps(int fps);
    int targetFps() const { return fps_; }

    int64_t ticks() const { return now_; }
    double seconds() const { return double(now_) / kTicksPerSecond; }
    int64_t steps() const { return steps_; }
    int64_t frames() const { return frames_; }

    // Runs every fixed step, frame and due timer up to and including `ticks` ahead, in time order; at
    // one instant the step comes first, then the frame and its timers.
    void advanceTicks(int64_t ticks);
    void advanceSteps(int64_t n) { advanceTicks(n * kStepTicks); }
    void advanceSeconds(double s);

    // Timers fire on frames, in due order; one added while timers run first fires on a later frame.
    TimerId addTimer(const void* owner, double firstDelay, double period, std::function<void()> fn);
    void cancelTimer(TimerId id);
    void cancelOwner(const void* owner);
    size_t timerCount() const { return timers_.size(); }
    // Ticks until the real-time host must next wake: the next step or frame. Frames further apart
    // than steps (low-power mode) take the steps due before them on their own wake, since nothing a
    // step does shows before the next frame and the steps still run one by one, in order.
    int64_t ticksToNextEvent() const;
    bool stepsWaitForFrames() const { return kTicksPerSecond / fps_ > kStepTicks; }
    // Ticks until the next frame from now: what a host that draws only on frames waits for.
    int64_t ticksToNextFrame() const;
    // Ticks until the first frame due `least` ticks from now or later.
    int64_t ticksToFrameAtLeast(int64_t least) const;

  private:
    struct Timer {
        const void* owner;
        int64_t due;
        int64_t period;  // 0: once
        std::function<void()> fn;
        uint64_t pass;  // the timer pass that created it
    };
    void runTimers();
    static int64_t toTicks(double seconds);

    Hooks hooks_;
    int fps_ = 60;
    int64_t now_ = 0;
    int64_t steps_ = 0;
    int64_t frames_ = 0;
    int64_t nextFrame_ = 0;  // tick of the next frame
    uint64_t timerPass_ = 0;
    TimerId nextTimer_ = 1;
    std::map<TimerId, Timer> timers_;
    // No timer is due before this tick: most frames then skip the search of every timer.
    int64_t nextDue_ = INT64_MAX;
};

}  // namespace plat
