/*
 * Helpers for text in web requests and replies: lower-casing, the content type for a file name,
 * and percent-decoding. mimeType() lowers the ending with asciiLower() before its lookup;
 * percentDecode() stands alone. Input they cannot handle yields an empty view or nullopt.
 */
#include "platform/web_text.h"

#include <utility>

namespace plat {

// Bytes outside A to Z stay as they are, so the locale has no say and UTF-8 sequences survive.
std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string_view mimeType(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return {};
    // Only the part after the last dot counts: "app.min.JS" looks up "js".
    const std::string ext = asciiLower(fileName.substr(dot + 1));
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json; charset=utf-8"},
        {"webmanifest", "application/manifest+json"},
        {"wasm", "application/wasm"},
        {"map", "application/json; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},
        {"gif", "image/gif"},
        {"ico", "image/x-icon"},
        {"ogg", "audio/ogg"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"woff2", "font/woff2"},
        {"txt", "text/plain; charset=utf-8"},
    };
    for (auto& [e, t] : kTypes)
        if (ext == e) return t;
    return {};
}

// Decodes once, so "%2541" gives "%41". The result may hold slashes or zero bytes, so checks
// belong after decoding.
std::optional<std::string> percentDecode(std::string_view s, bool query) {
    auto hex = [](char h) -> int {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            // Both digits must be there: in "a%4" i is 1, and 1 + 2 reaches the size of 3.
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += char(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && query) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace plat
