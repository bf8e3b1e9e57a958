/*
 * Walks UTF-8 text from sequence to sequence. valid(), decodeAll() and wellFormed() check each one
 * with sequenceAt(), while utf16Units() and cutToUtf16() go by the lead byte alone and so need
 * text that is already valid.
 */
#include "platform/utf8.h"

namespace plat::utf8 {

bool valid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t len = sequenceAt(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::optional<std::u32string> decodeAll(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        const size_t len = sequenceAt(s, i, &cp);
        if (len == 0) return std::nullopt;
        out.push_back(char32_t(cp));
        i += len;
    }
    return out;
}

std::string wellFormed(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = sequenceAt(s, i);
        if (len == 0) {
            // Skips one byte at a time, so the bytes E2 82 41 give two U+FFFD and then "A". The
            // result can outgrow the input, as one bad byte becomes three.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.data() + i, len);
            i += len;
        }
    }
    return out;
}

size_t characters(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += !isContinuation(c);
    return n;
}

size_t bytesOfFirst(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n; ++k) {
        // Tested before each step, so asking for exactly as many characters as there are returns
        // s.size(), and one more returns npos.
        if (i >= s.size()) return std::string_view::npos;
        decode(s, i);
    }
    return i;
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
        // With "a" and a four-byte character, a limit of 2 keeps only "a", since 1 + 2 units is
        // too many.
        if (units + u > limit || i + len > s.size()) break;
        units += u;
        i += len;
    }
    return s.substr(0, i);
}

}  // namespace plat::utf8
