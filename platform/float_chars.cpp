#include "platform/float_chars.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

namespace plat {

namespace {

// The significant digits and the power of ten of a finite value: v = ±digits × 10^exp10.
struct Decimal {
    bool negative = false;
    char digits[40];
    int count = 0;  // 0 for zero
    int exp10 = 0;
};

// fmt's shortest text ("123.45", "1e+20", "-1.5e-07") taken apart into digits and exponent; fmt picks
// the digits, the layout below is the standard library's.
Decimal decompose(const char* s, const char* end) {
    Decimal d;
    if (s < end && *s == '-') {
        d.negative = true;
        ++s;
    }
    // value = all mantissa digits × 10^(exponent − digits after the point)
    int afterPoint = 0;
    bool point = false;
    for (; s < end && *s != 'e' && *s != 'E'; ++s) {
        if (*s == '.') {
            point = true;
            continue;
        }
        if (point) ++afterPoint;
        if (d.count == 0 && *s == '0') continue;  // leading zeros carry no digit
        d.digits[d.count++] = *s;
    }
    int exp = 0;
    if (s < end) {
        ++s;
        const bool neg = s < end && *s == '-';
        if (s < end && (*s == '-' || *s == '+')) ++s;
        for (; s < end; ++s) exp = exp * 10 + (*s - '0');
        if (neg) exp = -exp;
    }
    d.exp10 = exp - afterPoint;
    while (d.count > 0 && d.digits[d.count - 1] == '0') {
        --d.count;
        ++d.exp10;
    }
    return d;
}

int digitCount(int n) {
    int c = 1;
    while (n >= 10) {
        n /= 10;
        ++c;
    }
    return c;
}

// `exact` writes the value's whole decimal expansion: a large integral value in fixed form is written
// exactly, not as its shortest digits padded with zeros.
template <typename Exact>
std::to_chars_result layout(char* first, char* last, const Decimal& d, Exact exact) {
    std::string out;
    if (d.negative) out += '-';
    if (d.count == 0) {
        out += '0';
    } else {
        const int n = d.count, e = d.exp10, x = e + n - 1;
        const int sciLen = n + (n > 1 ? 1 : 0) + 2 + std::max(2, digitCount(std::abs(x)));
        const int fixedLen = e >= 0 ? n + e : (-e < n ? n + 1 : 2 - e);
        if (fixedLen <= sciLen) {
            if (e >= 0) {
                out.resize(out.size() - (d.negative ? 1 : 0));
                exact(out);
            } else if (-e < n) {
                out.append(d.digits, n + e);
                out += '.';
                out.append(d.digits + n + e, size_t(-e));
            } else {
                out += "0.";
                out.append(size_t(-e - n), '0');
                out.append(d.digits, n);
            }
        } else {
            out += d.digits[0];
            if (n > 1) {
                out += '.';
                out.append(d.digits + 1, n - 1);
            }
            out += x < 0 ? "e-" : "e+";
            if (std::abs(x) < 10) out += '0';
            out += std::to_string(std::abs(x));
        }
    }
    if (out.size() > size_t(last - first)) return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc()};
}

template <typename F>
std::to_chars_result shortest(char* first, char* last, F v) {
    if (!std::isfinite(v)) {
        const char* t = std::isnan(v) ? (std::signbit(v) ? "-nan" : "nan") : (v < 0 ? "-inf" : "inf");
        size_t len = std::strlen(t);
        if (len > size_t(last - first)) return {last, std::errc::value_too_large};
        std::memcpy(first, t, len);
        return {first + len, std::errc()};
    }
    char buf[64];
    auto r = fmt::format_to_n(buf, sizeof buf, "{}", v);
    return layout(first, last, decompose(buf, r.out),
                  [v](std::string& out) { fmt::format_to(std::back_inserter(out), "{:.0f}", v); });
}

// The length of the longest number at the front, in from_chars' general grammar; 0 when there is none.
size_t numberLength(const char* first, const char* last) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* digitsStart = p;
    while (p < last && *p >= '0' && *p <= '9') ++p;
    size_t mantissa = size_t(p - digitsStart);
    if (p < last && *p == '.') {
        const char* q = p + 1;
        while (q < last && *q >= '0' && *q <= '9') ++q;
        mantissa += size_t(q - p - 1);
        if (mantissa > 0) p = q;
    }
    if (mantissa == 0) return 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        const char* expStart = q;
        while (q < last && *q >= '0' && *q <= '9') ++q;
        if (q > expStart) p = q;
    }
    return size_t(p - first);
}

template <typename F, typename Parse>
std::from_chars_result readNumber(const char* first, const char* last, F& v, Parse parse) {
    const size_t len = numberLength(first, last);
    if (len == 0) return {first, std::errc::invalid_argument};
    const std::string text(first, len);
    errno = 0;
    char* end = nullptr;
    const F r = parse(text.c_str(), &end);
    if (errno == ERANGE && (std::isinf(r) || r == 0)) return {first + len, std::errc::result_out_of_range};
    v = r;
    return {first + len, std::errc()};
}

}  // namespace

std::to_chars_result toChars(char* first, char* last, double v) {
    return shortest(first, last, v);
}

std::to_chars_result toChars(char* first, char* last, float v) {
    return shortest(first, last, v);
}

std::to_chars_result toCharsScientific(char* first, char* last, double v, int precision) {
    if (!std::isfinite(v)) return shortest(first, last, v);
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // Correctly rounded either way, so the same bytes; the standard library's is about twice as fast,
    // which the save's every fractional figure feels.
    return std::to_chars(first, last, v, std::chars_format::scientific, precision);
#else
    return detail::portableScientific(first, last, v, precision);
#endif
}

namespace detail {

std::to_chars_result portableScientific(char* first, char* last, double v, int precision) {
    if (!std::isfinite(v)) return shortest(first, last, v);
    auto r = fmt::format_to_n(first, size_t(last - first), "{:.{}e}", v, precision);
    if (r.size > size_t(last - first)) return {last, std::errc::value_too_large};
    return {r.out, std::errc()};
}

}  // namespace detail

std::from_chars_result fromChars(const char* first, const char* last, double& v) {
    return readNumber(first, last, v, [](const char* s, char** e) { return std::strtod(s, e); });
}

std::from_chars_result fromChars(const char* first, const char* last, float& v) {
    return readNumber(first, last, v, [](const char* s, char** e) { return std::strtof(s, e); });
}

}  // namespace plat
