#include "platform/random.h"

namespace plat {

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

constexpr uint32_t kFloatSteps = (1u << 24) - 1;  // 24 bits: every step is exact in a float

}  // namespace

void Random::reseed(uint64_t seed) {
    uint64_t x = seed;
    for (auto& s : s_) s = splitmix64(x);
}

uint64_t Random::next() {  // xoshiro256**
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int a, int b) {
    if (b <= a) return a;
    // Multiply-and-shift with rejection of the short first interval: uniform, no modulo bias.
    const uint32_t span = uint32_t(int64_t(b) - int64_t(a));
    uint64_t m = (next() >> 32) * uint64_t(span);
    uint32_t low = uint32_t(m);
    if (low < span) {
        const uint32_t threshold = uint32_t(-span) % span;
        while (low < threshold) {
            m = (next() >> 32) * uint64_t(span);
            low = uint32_t(m);
        }
    }
    return int(int64_t(a) + int64_t(m >> 32));
}

float Random::value() {
    return float(uint32_t(next() >> 40)) / float(kFloatSteps);
}

float Random::range(float a, float b) {
    const uint32_t step = uint32_t(next() >> 40);
    // The ends are returned as given: a + (b - a) * 1 need not round back to b.
    if (step == 0) return a;
    if (step == kFloatSteps) return b;
    const float t = float(step) / float(kFloatSteps);
    const float v = a + (b - a) * t;
    const float lo = a < b ? a : b, hi = a < b ? b : a;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace plat
