#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/float_chars.h"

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

namespace {

// The correctly rounded conversion through the standard library: right for every double, but slow.
Digits15 digits15Exact(double v) {
    Digits15 d;
    // Scientific with 14 decimals is exactly 15 significant digits, correctly rounded.
    char buf[40];
    auto res = toCharsScientific(buf, buf + sizeof buf, v, 14);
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

// The powers of ten a double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The same digits for magnitudes from about 1e-8 to 1e15, where a × 10^k (k = 0…22, 10^k exact) is a
// 15-digit integer plus a fraction. The product is kept exactly as hi + lo (an FMA gives the rounding
// error of hi), so whether the fraction lies below, above or on one half is decided on exact values.
// False when the value lies outside that range or exactly on a half: the exact conversion decides those.
bool digits15Fast(double a, Digits15& d) {
    if (!(a >= 1e-8 && a < 1e15)) return false;
    // a lies in [2^b, 2^(b+1)); floor(b × log10 2) is its decimal exponent or one below it. The
    // integer form of log10 2 (78913 / 2^18) is exact enough for |b| < 1000.
    const int b = int((bitsOf(a) >> 52) & 0x7FF) - 1023;
    int e = (b * 78913) >> 18;
    double hi = 0, lo = 0;
    for (int tries = 0;; ++tries) {
        const int k = 14 - e;
        if (k < 0 || k > 22 || tries > 1) return false;
        hi = a * kPow10[k];
        lo = std::fma(a, kPow10[k], -hi);
        // The exact product against 10^15: at or above it, the exponent was one too small.
        if (hi > 1e15 || (hi == 1e15 && lo >= 0)) {
            ++e;
            continue;
        }
        if (hi < 1e14 || (hi == 1e14 && lo < 0)) return false;
        break;
    }
    // hi lies in [2^46, 2^50]: its last place is 2^-6 or coarser, so its fraction and the fraction
    // less one half are exact; |lo| is at most half that last place, so the exact fraction (that
    // fraction plus lo) lies in (-1/2, 1) and only its side of one half matters.
    const double whole = double(int64_t(hi));  // hi is positive: truncation is the floor
    const double half = (hi - whole) - 0.5;
    if (half == -lo) return false;  // exactly on a half
    auto n = uint64_t(whole) + (half > -lo ? 1 : 0);
    if (n == 1000000000000000ull) {
        n = 100000000000000ull;
        ++e;
    }
    // Two digits at a time, in 32-bit halves: seven digits above 10^8, eight below.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    auto top = uint32_t(n / 100000000u);
    auto low = uint32_t(n % 100000000u);
    for (int i = 13; i >= 7; i -= 2) {
        std::memcpy(d.digits + i, kPairs + 2 * (low % 100), 2);
        low /= 100;
    }
    for (int i = 5; i >= 1; i -= 2) {
        std::memcpy(d.digits + i, kPairs + 2 * (top % 100), 2);
        top /= 100;
    }
    d.digits[0] = char('0' + top);
    int count = 15;
    while (count > 0 && d.digits[count - 1] == '0') --count;
    d.count = count;
    d.exponent = e;
    return true;
}

}  // namespace

Digits15 digits15(double v) {
    if (v == 0 || !std::isfinite(v)) return {};
    Digits15 d;
    if (digits15Fast(std::fabs(v), d)) {
        d.negative = v < 0;
        return d;
    }
    return digits15Exact(v);
}

namespace {

constexpr uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000};

// Up to four decimals of a value whose scaled magnitude q = |v| × 10^decimals stays below 10^8: the
// 15-digit form and the product each move q by less than 10^-7, so a fraction of q farther than 10^-6
// from one half rounds the same from either, and q rounds directly. False when it is nearer.
bool appendFixedShort(std::string& out, double v, int decimals) {
    if (decimals > 4) return false;
    const double q = std::fabs(v) * double(kPow10Int[decimals]);
    if (!(q < 1e8)) return false;
    const double whole = double(int64_t(q));
    const double frac = q - whole;
    if (std::fabs(frac - 0.5) <= 1e-6) return false;
    const uint64_t n = uint64_t(whole) + (frac > 0.5 ? 1 : 0);
    char buf[16];
    char* end = buf + sizeof buf;
    char* p = end;
    uint64_t rest = n;
    for (int i = 0; i < decimals; ++i) {
        *--p = char('0' + rest % 10);
        rest /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    if (v < 0 && n > 0) *--p = '-';  // a result of zero carries no sign
    out.append(p, size_t(end - p));
    return true;
}

}  // namespace

void appendFixed(std::string& out, double v, int decimals) {
    if (appendNonFinite(out, v)) return;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (appendFixedShort(out, v, decimals)) return;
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
    // Written in place: sign, whole part (at least "0"), point and decimals.
    const bool minus = d.negative && n > 0;
    const size_t whole = scale <= 0 ? 1 : size_t(scale);
    const size_t at = out.size();
    out.resize(at + (minus ? 1 : 0) + whole + (decimals > 0 ? 1 + size_t(decimals) : 0));
    char* p = out.data() + at;
    if (minus) *p++ = '-';
    if (scale <= 0) {
        *p++ = '0';
    } else {
        for (int i = 0; i < scale; ++i) *p++ = i < n ? buf[i] : '0';
    }
    if (decimals > 0) {
        *p++ = '.';
        for (int j = 0; j < decimals; ++j) {
            int idx = scale + j;
            *p++ = idx >= 0 && idx < n ? buf[idx] : '0';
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
    auto r = fromChars(first, last, v);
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
