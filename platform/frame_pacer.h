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
    void pause() { running_ = false; }
    // Milliseconds from `nowMs` until the loop's next frame is due, so that the page wakes only when
    // there can be something new to draw; 0 before the first frame.
    double msToNextFrame(double nowMs) const;

  private:
    Loop& loop_;
    bool running_ = false;
    double originMs_ = 0;
    int64_t originTicks_ = 0;
};

}  // namespace plat
