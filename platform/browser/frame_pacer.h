#pragma once
// The loop in real time on the page's animation frames: each frame runs every fixed step, frame and timer
// due by the page's clock, so steps stay exact and frames keep the loop's cap whatever the display's
// rate. A stall (a slow phone, a debugger) is skipped, not replayed; a hidden page is absence, which
// pause() starts and the next frame ends.
#include <cstdint>

#include "platform/loop.h"

namespace plat {

class FramePacer {
  public:
    explicit FramePacer(Loop& loop) : loop_(loop) {}
    // `nowMs`: the page's monotonic clock (performance.now()).
    void frame(double nowMs);
    void pause() { running_ = false; }

  private:
    Loop& loop_;
    bool running_ = false;
    double originMs_ = 0;
    int64_t originTicks_ = 0;
};

}  // namespace plat
