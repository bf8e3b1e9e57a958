#include "state/save_codec.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "platform/utf8.h"
#include "state/game_config.h"
#include "state/json_text.h"
#include "state/record_json.h"
#include "state/save_check.h"

namespace game {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The unit of a \uXXXX (or \UXXXX) escape starting at s[i], or -1 when none starts there.
int escapeAt(std::string_view s, size_t i) {
    if (i + 6 > s.size() || s[i] != '\\' || (s[i + 1] != 'u' && s[i + 1] != 'U')) return -1;
    int u = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        int h = hexValue(s[k]);
        if (h < 0) return -1;
        u = u << 4 | h;
    }
    return u;
}

}  // namespace

const SaveKey& currentSaveKey() {
    return GameConfig::current().saveKey;
}

std::string unescapeUnicode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t bs = s.find('\\', i);
        if (bs == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, bs - i));
        size_t run = bs;
        while (run < s.size() && s[run] == '\\') ++run;
        // Backslashes pair up as escaped backslashes; only an odd one out starts an escape.
        size_t n = run - bs;
        out.append(n - (n & 1), '\\');
        i = run;
        if ((n & 1) == 0) continue;
        size_t at = run - 1;
        int u = escapeAt(s, at);
        if (u < 0) {
            out.push_back('\\');  // another escape (\" \n ...): its character follows as it is
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            int lo = escapeAt(s, at + 6);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                plat::utf8::append(out, 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(lo) - 0xDC00));
                i = at + 12;
                continue;
            }
        }
        if (u < 0x20 || u == '"' || u == '\\' || (u >= 0xD800 && u <= 0xDFFF)) {
            out.append(s.substr(at, 6));  // stays an escape: JSON needs it, or UTF-8 cannot hold it
        } else {
            plat::utf8::append(out, uint32_t(u));
        }
        i = at + 6;
    }
    return out;
}

namespace {

// The general path: decode each code point, combine its UTF-16 units with the key, encode again.
std::string scrambleByCodePoint(std::string_view s, const SaveKey& key) {
    std::string out;
    out.reserve(s.size());
    size_t k = 0;  // UTF-16 unit index modulo the key length
    auto next = [&]() {
        char16_t c = key[k];
        if (++k == key.size()) k = 0;
        return uint32_t(c);
    };
    size_t i = 0;
    while (i < s.size()) {
        uint32_t cp = plat::utf8::decode(s, i);
        if (cp < 0x10000) {
            plat::utf8::append(out, cp ^ next());
        } else {
            uint32_t v = cp - 0x10000;
            uint32_t hi = (0xD800 | (v >> 10)) ^ next();
            uint32_t lo = (0xDC00 | (v & 0x3FF)) ^ next();
            plat::utf8::append(out, 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00));
        }
    }
    return out;
}

}  // namespace

namespace {

bool asciiKey(const SaveKey& key) {
    for (char16_t c : key)
        if (c >= 0x80) return false;
    return true;
}

// The scrambling of valid UTF-8 under a key whose units are all below 0x80, in place: such a unit
// changes only the low seven bits of a UTF-16 unit, which in UTF-8 sit in the last byte and the lowest
// bit of the byte before it, so the text keeps its length. False, with the text partly changed, when
// it is not valid UTF-8.
bool scrambleAsciiKey(std::string& text, const SaveKey& key) {
    using plat::utf8::isContinuation;
    auto* p = reinterpret_cast<unsigned char*>(text.data());
    const size_t n = text.size();
    constexpr size_t kLen = std::tuple_size_v<SaveKey>;
    // The key repeated, so that the units from index k on read pattern[k], pattern[k + 1], ...
    unsigned char pattern[kLen + 8];
    for (size_t m = 0; m < sizeof pattern; ++m) pattern[m] = static_cast<unsigned char>(key[m % kLen]);
    size_t k = 0;
    auto next = [&]() {
        unsigned c = key[k];
        if (++k == kLen) k = 0;
        return c;
    };
    auto advance = [&k](size_t units) {
        k += units;
        while (k >= kLen) k -= kLen;
    };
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
                    std::memcpy(&x, pattern + k, 8);
                    const uint64_t high = w & 0x8080808080808080ull;
                    if (high) {
                        const unsigned ascii = unsigned(std::countr_zero(high)) >> 3;
                        w ^= x & ((uint64_t(1) << (8 * ascii)) - 1);
                        std::memcpy(p + i, &w, 8);
                        i += ascii;
                        advance(ascii);
                        break;
                    }
                    w ^= x;
                    std::memcpy(p + i, &w, 8);
                    i += 8;
                    advance(8);
                }
            }
            while (i < n && p[i] < 0x80) p[i++] ^= static_cast<unsigned char>(next());
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && isContinuation(p[i + 1])) {
            const unsigned x = next();
            p[i + 1] ^= static_cast<unsigned char>(x & 0x3F);
            p[i] ^= static_cast<unsigned char>(x >> 6);
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < n && isContinuation(p[i + 1]) && isContinuation(p[i + 2]) &&
                   !(b == 0xE0 && p[i + 1] < 0xA0) && !(b == 0xED && p[i + 1] >= 0xA0)) {
            const unsigned x = next();
            p[i + 2] ^= static_cast<unsigned char>(x & 0x3F);
            p[i + 1] ^= static_cast<unsigned char>(x >> 6);
            i += 3;
        } else {
            size_t j = i;
            const uint32_t cp = plat::utf8::decode(text, j);
            if (j != i + 4) return false;
            const uint32_t v = cp - 0x10000;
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

}  // namespace

std::string scramble(std::string_view s, const SaveKey& key) {
    if (!asciiKey(key)) return scrambleByCodePoint(s, key);
    std::string out(s);
    if (!scrambleAsciiKey(out, key)) return scrambleByCodePoint(s, key);
    return out;
}

// saveJson writes the un-escaped text in one pass; it equals unescapeUnicode(recordJson(r)).
std::string encodeSave(const 基础& r, const SaveKey& key) {
    std::string text = saveJson(r);
    // Scrambled where it was written; the rare text that is not valid UTF-8 is written again for the
    // general path.
    if (asciiKey(key) && scrambleAsciiKey(text, key)) return text;
    return scramble(saveJson(r), key);
}

std::shared_ptr<基础> loadRecordText(std::string_view json, std::string* error) {
    auto r = std::make_shared<基础>();
    if (!parseRecordJson(json, *r, error)) return nullptr;
    if (!validateRecord(*r, error)) return nullptr;
    return r;
}

std::shared_ptr<基础> decodeSave(std::string_view bytes, std::string* error, const SaveKey& key) {
    if (bytes.empty()) {
        if (error) *error = "the file is empty";
        return nullptr;
    }
    // A byte-order mark is no part of the scrambled text (which starts with an ASCII unit); an editor may
    // have added one.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return loadRecordText(scramble(bytes, key), error);
}

}  // namespace game
