#pragma once
// UTF-8 encoding and decoding of single code points, inline for the save codec's inner loops.
#include <cstdint>
#include <string>
#include <string_view>

namespace game::json {

// Appends the UTF-8 form of a code point (a surrogate or a value above U+10FFFF becomes U+FFFD).
inline void appendUtf8(std::string& out, uint32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        const char b[2] = {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
        out.append(b, 2);
    } else if (cp < 0x10000) {
        const char b[3] = {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)),
                           char(0x80 | (cp & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[4] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                           char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
        out.append(b, 4);
    }
}

// Decodes the code point at s[i] and moves i past it; a malformed sequence (overlong, surrogate, cut
// off, stray continuation byte) yields U+FFFD and consumes one byte.
inline uint32_t decodeUtf8(std::string_view s, size_t& i) {
    const uint32_t c = uint8_t(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t len;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < len; ++k) {
        const uint32_t cc = uint8_t(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// The text as the writers put it out: each byte that starts no well-formed sequence becomes U+FFFD.
inline std::string wellFormedUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const size_t at = i;
        if (decodeUtf8(s, i) == 0xFFFD && i == at + 1)
            out += "\xEF\xBF\xBD";
        else
            out.append(s.data() + at, i - at);
    }
    return out;
}

}  // namespace game::json
