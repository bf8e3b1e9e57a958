#pragma once
// UTF-8 text as the player's input, the save and the wire carry it: validation (whole or arriving byte by
// byte), decoding and encoding of code points, and lengths and cuts in UTF-16 units, the unit text limits
// count in (a character outside the Basic Multilingual Plane counts two).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::utf8 {

inline constexpr uint32_t kReplacement = 0xFFFD;

inline bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed sequence at s[i], or 0 when it is malformed there (overlong, surrogate,
// past U+10FFFF, cut short, stray continuation byte). Sets *cp to its code point when not null.
// Inline: the save's writer and reader call it once per character outside ASCII.
inline size_t sequenceAt(std::string_view s, size_t i, uint32_t* cp = nullptr) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    uint32_t v = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if (!isContinuation(cc)) return 0;
        v = (v << 6) | (cc & 0x3F);
    }
    constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    if (cp) *cp = v;
    return len;
}

// The code point at s[i], moving i past it; a malformed sequence yields U+FFFD and consumes one byte,
// so a reader of damaged text goes on at the next byte.
inline uint32_t decode(std::string_view s, size_t& i) {
    uint32_t cp = 0;
    const size_t len = sequenceAt(s, i, &cp);
    if (len == 0) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

// Appends the UTF-8 form of a code point; a surrogate or a value past U+10FFFF, which have none,
// becomes U+FFFD.
inline void append(std::string& out, uint32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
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

// Checks text that arrives a byte at a time (a request still being received): the same rule as
// sequenceAt, decided at the first byte that cannot follow.
class Checker {
  public:
    // Whether `b` can come next; after a false the checker must not be fed again.
    bool feed(unsigned char b) {
        if (left_ == 0) {
            if (b < 0x80) return true;
            // The lead byte gives the count and the range of the first continuation byte, which rules
            // out overlong forms, surrogates and code points past U+10FFFF.
            lo_ = 0x80, hi_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                left_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                left_ = 2;
                if (b == 0xE0) lo_ = 0xA0;
                if (b == 0xED) hi_ = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                left_ = 3;
                if (b == 0xF0) lo_ = 0x90;
                if (b == 0xF4) hi_ = 0x8F;
            } else {
                return false;
            }
            return true;
        }
        if (b < lo_ || b > hi_) return false;
        lo_ = 0x80, hi_ = 0xBF;
        --left_;
        return true;
    }
    // Whether a sequence is begun and not yet complete.
    bool inside() const { return left_ != 0; }

  private:
    int left_ = 0;
    unsigned char lo_ = 0x80, hi_ = 0xBF;
};

bool valid(std::string_view s);

// The code points of a valid text, or nothing when it is not valid.
std::optional<std::u32string> decodeAll(std::string_view s);

// The text with each byte that starts no well-formed sequence replaced by U+FFFD, as the save's
// writers put it out.
std::string wellFormed(std::string_view s);

// Characters of a text: the bytes that do not continue a sequence (in text that is not valid, each such
// byte counts one).
size_t characters(std::string_view s);

// Bytes of the first `n` characters, reading malformed bytes one at a time as decode does, or npos
// when the text has fewer.
size_t bytesOfFirst(std::string_view s, size_t n);

// UTF-16 units of a valid text.
size_t utf16Units(std::string_view s);

// The longest start of a valid text within `limit` UTF-16 units; a character is never split, a pair
// of units included. A limit of 0 means none.
std::string_view cutToUtf16(std::string_view s, size_t limit);

}  // namespace plat::utf8
