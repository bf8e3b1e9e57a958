#include "platform/clock.h"

#include <chrono>
#include <cmath>

namespace plat {

int64_t steadyMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::nowUnixMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SimulatedClock::nowUnixMillis() const {
    // Simulated time counts in whole ticks; the nearest millisecond keeps it exact for whole steps.
    return start_ + (sim_ ? std::llround(sim_() * 1000.0) : 0);
}

}  // namespace plat
