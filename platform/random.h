#pragma once
// Seeded random numbers: integer draws uniform on [a, b) (upper bound excluded), real draws single
// precision on [a, b] (both ends included). One fixed algorithm so a seed replays the same game.
#include <cstdint>

namespace plat {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t next();
    // [a, b); returns a when b <= a.
    int range(int a, int b);
    // [a, b] in single precision.
    float range(float a, float b);
    // [0, 1] in single precision.
    float value();

  private:
    uint64_t s_[4]{};
};

}  // namespace plat
