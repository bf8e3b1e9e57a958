#pragma once
// Wall clock behind an interface: the real one, or one fixed at a start instant that advances only with
// the simulation (tests, headless driver). The game keeps one time base, UTC+8 wall time.
#include <cstdint>
#include <functional>

namespace plat {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t nowUnixMillis() const = 0;
};

// Milliseconds of a monotonic wall clock that runs whether or not the game's clock follows the
// simulation: for pacing work against the real world.
int64_t steadyMillis();

class SystemClock final : public Clock {
  public:
    int64_t nowUnixMillis() const override;
};

// start + simulated seconds, read from a callback so the loop stays the one owner of time.
class SimulatedClock final : public Clock {
  public:
    SimulatedClock(int64_t startUnixMillis, std::function<double()> simulatedSeconds)
        : start_(startUnixMillis), sim_(std::move(simulatedSeconds)) {}
    int64_t nowUnixMillis() const override;
    void shift(int64_t millis) { start_ += millis; }

  private:
    int64_t start_;
    std::function<double()> sim_;
};

}  // namespace plat
