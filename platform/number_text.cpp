#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

constexpr int kMaxDecimals = 20;

bool appendNonFinite(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Infinity" : "Infinity";
        return true;
    }
    return false;
}

}  // namespace

Digits15 digits15(double v) {
    Digits15 d;
    if (v == 0 || !std::isfinite(v)) return d;
    // Scientific with 14 decimals is exactly 15 significant digits, correctly rounded.
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits[n++] = *p;
    int exp = 0;
    if (p < res.ptr) std::from_chars(p[1] == '+' ? p + 2 : p + 1, res.ptr, exp);
    while (n > 0 && d.digits[n - 1] == '0') --n;
    d.count = n;
    d.exponent = exp;
    return d;
}

void appendFixed(std::string& out, double v, int decimals) {
    if (appendNonFinite(out, v)) return;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    Digits15 d = digits15(v);
    char buf[16];
    int n = d.count;
    std::memcpy(buf, d.digits, sizeof d.digits);
    int scale = d.exponent + 1;  // digits before the point
    int keep = scale + decimals;
    if (keep < n) {
        if (keep < 0) {
            n = 0;
        } else {
            bool up = buf[keep] >= '5';
            n = keep;
            if (up) {
                int i = n - 1;
                while (i >= 0 && buf[i] == '9') --i;
                if (i < 0) {
                    buf[0] = '1';
                    n = 1;
                    ++scale;
                } else {
                    ++buf[i];
                    n = i + 1;
                }
            }
        }
    }
    if (n == 0) scale = 0;
    if (d.negative && n > 0) out += '-';
    if (scale <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < scale; ++i) out += i < n ? buf[i] : '0';
    }
    if (decimals > 0) {
        out += '.';
        for (int j = 0; j < decimals; ++j) {
            int idx = scale + j;
            out += idx >= 0 && idx < n ? buf[idx] : '0';
        }
    }
}

std::string formatFixed(double v, int decimals) {
    std::string s;
    appendFixed(s, v, decimals);
    return s;
}

void appendGeneral(std::string& out, double v) {
    if (appendNonFinite(out, v)) return;
    Digits15 d = digits15(v);
    if (d.count == 0) {
        out += '0';
        return;
    }
    if (d.negative) out += '-';
    const int e = d.exponent;
    if (e >= 15 || e < -5) {
        out += d.digits[0];
        if (d.count > 1) {
            out += '.';
            out.append(d.digits + 1, d.count - 1);
        }
        out += 'E';
        out += e < 0 ? '-' : '+';
        int a = e < 0 ? -e : e;
        if (a < 10) out += '0';
        char eb[8];
        auto r = std::to_chars(eb, eb + sizeof eb, a);
        out.append(eb, r.ptr);
    } else if (e >= 0) {
        for (int i = 0; i <= e; ++i) out += i < d.count ? d.digits[i] : '0';
        if (d.count > e + 1) {
            out += '.';
            out.append(d.digits + e + 1, d.count - e - 1);
        }
    } else {
        out += "0.";
        out.append(size_t(-e - 1), '0');
        out.append(d.digits, d.count);
    }
}

std::string formatGeneral(double v) {
    std::string s;
    appendGeneral(s, v);
    return s;
}

std::string formatPattern(double v, std::string_view pattern) {
    if (pattern.size() >= 2 && (pattern[0] == 'f' || pattern[0] == 'F')) {
        int n = 0;
        auto r = std::from_chars(pattern.data() + 1, pattern.data() + pattern.size(), n);
        if (r.ec == std::errc() && r.ptr == pattern.data() + pattern.size()) return formatFixed(v, n);
    } else if (pattern == "f" || pattern == "F") {
        return formatFixed(v, 2);  // "F" alone means two decimals
    }
    std::string_view p = pattern;
    if (!p.empty() && p[0] == '#') p.remove_prefix(1);
    if (!p.empty() && p[0] == '0') {
        p.remove_prefix(1);
        if (p.empty()) return formatFixed(v, 0);
        if (p[0] == '.' && p.size() > 1 && p.find_first_not_of('0', 1) == std::string_view::npos)
            return formatFixed(v, int(p.size()) - 1);
    }
    return formatGeneral(v);
}

std::optional<double> parseDouble(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first < last && *first == '+') {
        ++first;
        if (first < last && *first == '-') return std::nullopt;
    }
    if (first == last) return std::nullopt;
    // Only digits, a point, an exponent and signs: from_chars alone would also take "inf" and "nan".
    for (const char* p = first; p < last; ++p) {
        char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return std::nullopt;
    }
    double v = 0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
    return v;
}

double roundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    double f = std::floor(v);
    double diff = v - f;  // exact for every finite double
    if (diff < 0.5) return f;
    if (diff > 0.5) return f + 1;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

int roundToInt(double v) {
    if (std::isnan(v)) return 0;
    double r = roundHalfEven(v);
    if (r >= double(INT_MAX)) return INT_MAX;
    if (r <= double(INT_MIN)) return INT_MIN;
    return int(r);
}

}  // namespace plat
