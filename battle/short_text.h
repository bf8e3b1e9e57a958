#pragma once
// Equality of the short texts the battle compares on every step (hero names, a few characters each):
// the bytes are compared in words in place of a library call for each pair.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace game {

inline bool 同文(const std::string& a, const std::string& b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    // The first and the last word of the text, overlapping when it is shorter than two.
    auto same = [p, q, n](auto word) {
        constexpr size_t w = sizeof word;
        auto at = [](const char* c) {
            decltype(word) v;
            std::memcpy(&v, c, w);
            return v;
        };
        return at(p) == at(q) && at(p + n - w) == at(q + n - w);
    };
    if (n > 16) return std::memcmp(p, q, n) == 0;
    if (n >= 8) return same(uint64_t{});
    if (n >= 4) return same(uint32_t{});
    for (size_t i = 0; i < n; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

inline bool 同文(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || 同文(*a, *b);
}

}  // namespace game
