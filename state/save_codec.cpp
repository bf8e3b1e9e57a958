#include "state/save_codec.h"

#include <cstdint>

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

std::string scramble(std::string_view s, const SaveKey& key) {
    if (!asciiSaveKey(key)) return scrambleByCodePoint(s, key);
    std::string out(s);
    if (!AsciiKeyScrambler(key).apply(out.data(), out.size())) return scrambleByCodePoint(s, key);
    return out;
}

std::string encodeSave(const 基础& r, const SaveKey& key) {
    std::string out;
    encodeSave(r, key, out);
    return out;
}

// The save text (saveJson, which equals unescapeUnicode(recordJson(r))) scrambled as it is written;
// under a key the in-place path cannot take, written whole and then scrambled.
void encodeSave(const 基础& r, const SaveKey& key, std::string& out) {
    if (asciiSaveKey(key) && scrambledSaveJson(r, key, out)) return;
    out = scramble(saveJson(r), key);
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
