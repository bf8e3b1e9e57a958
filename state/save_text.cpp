/*
 * Turns a save's bytes into one line of text that can be copied, and back: a prefix, base64, a
 * colon and the checksum in hex. Decoding drops white space, then checks the prefix, the colon,
 * the digits and the checksum, and hands out bytes only when all hold; otherwise it gives a
 * reason, for which there is a message to show.
 */
#include "state/save_text.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "state/save_sum.h"

namespace game {

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        // Going through uint8_t keeps a negative char from setting bits above its own byte. A lone
        // 0x4D gives digits 19 and 16, so "TQ==".
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (n > 1) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (n > 2) v |= uint32_t(uint8_t(bytes[i + 2]));
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
        out += n > 2 ? kDigits[v & 63] : '=';
    }
    return out;
}

int digitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict: whole groups of four, padding only at the very end. Anything else is a damaged copy.
std::optional<std::string> unbase64(std::string_view s) {
    if (s.empty() || s.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(s.size() / 4 * 3);
    for (size_t i = 0; i < s.size(); i += 4) {
        const bool last = i + 4 == s.size();
        int pad = 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = s[i + k];
            if (c == '=' && last && k >= 2) {
                ++pad;
                // Padding still shifts, so the bytes sit where they are read below: "TQ==" gives
                // 0x4D0000, and with pad at 2 only 0x4D is kept.
                v <<= 6;
                continue;
            }
            const int d = digitValue(c);
            // Refuses a digit after padding too, as in "TQ=A".
            if (d < 0 || pad > 0) return std::nullopt;
            v = (v << 6) | uint32_t(d);
        }
        out += char((v >> 16) & 0xFF);
        if (pad < 2) out += char((v >> 8) & 0xFF);
        if (pad < 1) out += char(v & 0xFF);
    }
    return out;
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v';
}

std::optional<uint32_t> hex8(std::string_view s) {
    // Eight digits fill the 32 bits exactly, so the shifts below lose nothing.
    if (s.size() != 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return std::nullopt;
        v = v << 4 | uint32_t(d);
    }
    return v;
}

}  // namespace

std::string 编码导出文本(std::string_view saveBytes) {
    char sum[16];
    // Padded with zeros because hex8 takes exactly eight digits.
    std::snprintf(sum, sizeof sum, "%08x", saveChecksum(saveBytes));
    return std::string(k导出前缀) + base64(saveBytes) + ":" + sum;
}

std::optional<std::string> 解码导出文本(std::string_view text, 导出文本问题* why) {
    auto fail = [&](导出文本问题 w) -> std::optional<std::string> {
        if (why) *why = w;
        return std::nullopt;
    };
    std::string s;
    s.reserve(text.size());
    // White space goes wherever it stands, so a text wrapped over several lines still decodes.
    for (char c : text)
        if (!isSpace(c)) s += c;
    if (s.empty()) return fail(导出文本问题::空);
    if (!s.starts_with(k导出前缀)) return fail(导出文本问题::不是);
    std::string_view body = std::string_view(s).substr(k导出前缀.size());
    // Neither base64 nor hex contains a colon, so the last one separates the two.
    const size_t colon = body.rfind(':');
    if (colon == std::string_view::npos) return fail(导出文本问题::不全);
    auto sum = hex8(body.substr(colon + 1));
    auto bytes = unbase64(body.substr(0, colon));
    // The null tests must come before the checksum, which dereferences both.
    if (!sum || !bytes || saveChecksum(*bytes) != *sum) return fail(导出文本问题::不全);
    if (why) *why = 导出文本问题::无;
    return bytes;
}

std::string 导出文本提示(导出文本问题 why) {
    switch (why) {
        case 导出文本问题::空:
            return "请先粘贴导出的存档文本。";
        case 导出文本问题::不是:
            return "这不是本游戏导出的存档文本，存档未作任何更改。";
        case 导出文本问题::不全:
            return "存档文本不完整或已被改动，校验未通过，存档未作任何更改。请重新完整复制后再试。";
        case 导出文本问题::无:
            break;
    }
    return {};
}

}  // namespace game
