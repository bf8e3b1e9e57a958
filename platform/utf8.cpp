#include "platform/utf8.h"

namespace plat::utf8 {

size_t sequenceAt(std::string_view s, size_t i, uint32_t* cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    uint32_t v = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        v = (v << 6) | (cc & 0x3F);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    if (cp) *cp = v;
    return len;
}

bool valid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t len = sequenceAt(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// In valid UTF-8 the lead byte gives the length, and only four-byte sequences need two units.
static size_t leadLength(unsigned char c) {
    return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

size_t utf16Units(std::string_view s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t len = leadLength(static_cast<unsigned char>(s[i]));
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

std::string_view cutToUtf16(std::string_view s, size_t limit) {
    if (limit == 0) return s;
    size_t units = 0, i = 0;
    while (i < s.size()) {
        const size_t len = leadLength(static_cast<unsigned char>(s[i]));
        const size_t u = len == 4 ? 2 : 1;
        if (units + u > limit || i + len > s.size()) break;
        units += u;
        i += len;
    }
    return s.substr(0, i);
}

}  // namespace plat::utf8
