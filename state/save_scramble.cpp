/*
 * Scrambles UTF-8 in place with a seven-unit ASCII key, counting as UTF-16 does, so a character
 * past U+FFFF takes two key units. The key position carries over from one apply call to the next,
 * so pieces must come in order and be cut only between characters. prescramble runs a fresh
 * scrambler from each starting position to fill its table.
 */
#include "state/save_scramble.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/utf8.h"

namespace game {

bool asciiSaveKey(const SaveKey& key) {
    for (char16_t c : key)
        if (c >= 0x80) return false;
    return true;
}

AsciiKeyScrambler::AsciiKeyScrambler(const SaveKey& key, size_t phase) : key_(key), k_(phase % kLen) {
    // Fifteen bytes, so an eight-byte load from the highest k_, 6, ends at index 13.
    for (size_t m = 0; m < sizeof pattern_; ++m) pattern_[m] = static_cast<unsigned char>(key[m % kLen]);
}

bool AsciiKeyScrambler::apply(char* text, size_t n) {
    using plat::utf8::isContinuation;
    auto* p = reinterpret_cast<unsigned char*>(text);
    size_t i = 0;
    while (i < n) {
        const unsigned b = p[i];
        if (b < 0x80) {
            // A run of ASCII, one unit per byte: eight bytes at a time, the last word up to its first
            // byte that is not ASCII.
            if constexpr (std::endian::native == std::endian::little) {
                while (i + 8 <= n) {
                    uint64_t w, x;
                    std::memcpy(&w, p + i, 8);
                    std::memcpy(&x, pattern_ + k_, 8);
                    const uint64_t high = w & 0x8080808080808080ull;
                    if (high) {
                        // The lowest set bit is the top bit of the first non-ASCII byte: at index
                        // 3 that is bit 31, and 31 >> 3 is 3. The mask then covers three bytes and
                        // the rest go back unchanged.
                        const unsigned ascii = unsigned(std::countr_zero(high)) >> 3;
                        w ^= x & ((uint64_t(1) << (8 * ascii)) - 1);
                        std::memcpy(p + i, &w, 8);
                        i += ascii;
                        skip(ascii);
                        break;
                    }
                    w ^= x;
                    std::memcpy(p + i, &w, 8);
                    i += 8;
                    skip(8);
                }
            }
            while (i < n && p[i] < 0x80) p[i++] ^= static_cast<unsigned char>(next());
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && isContinuation(p[i + 1])) {
            // With key unit 0x41, C3 A9 (U+00E9) becomes C2 A8 (U+00A8). Flipping the lead's
            // lowest bit keeps it within C2 to DF.
            const unsigned x = next();
            p[i + 1] ^= static_cast<unsigned char>(x & 0x3F);
            p[i] ^= static_cast<unsigned char>(x >> 6);
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < n && isContinuation(p[i + 1]) && isContinuation(p[i + 2]) &&
                   !(b == 0xE0 && p[i + 1] < 0xA0) && !(b == 0xED && p[i + 1] >= 0xA0)) {
            // The lead byte stays, and flipping the second byte's lowest bit cannot carry it
            // across A0, so no overlong form or surrogate arises.
            const unsigned x = next();
            p[i + 2] ^= static_cast<unsigned char>(x & 0x3F);
            p[i + 1] ^= static_cast<unsigned char>(x >> 6);
            i += 3;
        } else {
            const std::string_view s(text, n);
            size_t j = i;
            const uint32_t cp = plat::utf8::decode(s, j);
            if (j != i + 4) return false;
            const uint32_t v = cp - 0x10000;
            // The high surrogate takes its key unit first. Only the low seven bits change, so both
            // halves stay surrogates and the result still needs four bytes.
            const uint32_t hi = (0xD800 | (v >> 10)) ^ next();
            const uint32_t lo = (0xDC00 | (v & 0x3FF)) ^ next();
            const uint32_t r = 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00);
            p[i] = static_cast<unsigned char>(0xF0 | (r >> 18));
            p[i + 1] = static_cast<unsigned char>(0x80 | ((r >> 12) & 0x3F));
            p[i + 2] = static_cast<unsigned char>(0x80 | ((r >> 6) & 0x3F));
            p[i + 3] = static_cast<unsigned char>(0x80 | (r & 0x3F));
            i = j;
        }
    }
    return true;
}

bool prescramble(std::string_view utf8, const SaveKey& key, PrescrambledText& out) {
    out.units = 0;
    for (size_t i = 0; i < utf8.size();) out.units += plat::utf8::decode(utf8, i) >= 0x10000 ? 2 : 1;
    for (size_t phase = 0; phase < AsciiKeyScrambler::kLen; ++phase) {
        std::string& t = out.byPhase[phase];
        t.assign(utf8);
        AsciiKeyScrambler s(key, phase);
        if (!s.apply(t.data(), t.size())) return false;
    }
    return true;
}

}  // namespace game
