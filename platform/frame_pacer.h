#pragma once
// The loop in real time on the page's clock: each call runs every fixed step, frame and timer due by
// then, so steps stay exact and frames keep the loop's cap whatever the display's rate. A stall (a slow
// phone, a debugger) is skipped, not replayed; a hidden page is absence, which pause() starts and the
// next frame ends.
#include <cstdint>

#include "platform/loop.h"

namespace plat {

class FramePacer {
  public:
    explicit FramePacer(Loop& loop) : loop_(loop) {}
    // `nowMs`: the page's monotonic clock (performance.now()).
    void frame(double nowMs);
    void pause() {
        running_ = false;
        plannedMs_ = 0;
    }
    // Milliseconds from `nowMs` until the loop's next frame is due, so that the page wakes only when
    // there can be something new to draw; 0 before the first frame.
    double msToNextFrame(double nowMs) const;
    // The same, for a page that draws at most every `leastMs` (0: every frame): milliseconds until the
    // first frame due that far off or later. The frames due before then are owed, so that wake runs
    // them all rather than skip them as a stall; a wake later than planned skips only past the plan.
    double planWake(double nowMs, double leastMs);

  private:
    // Ticks of the page's clock at `ms`.
    int64_t ticksAt(double ms) const;

    Loop& loop_;
    bool running_ = false;
    double originMs_ = 0;
    int64_t originTicks_ = 0;
    double plannedMs_ = 0;  // the planned wake, 0 when none is
};

}  // namespace plat
