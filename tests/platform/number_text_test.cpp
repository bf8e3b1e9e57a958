#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

using plat::formatFixed;
using plat::formatGeneral;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumberText, GeneralFormHasAtMostFifteenDigits) {
    struct Case {
        double v;
        const char* want;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1000, "1000"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {1.7000000000000002, "1.7"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345, "123456789012345"},
        {999999999999999.4, "999999999999999"},
        {999999999999999.5, "1E+15"},  // rounds up into the next decade
        {1e15, "1E+15"},
        {1234567890123456, "1.23456789012346E+15"},
        {1e20, "1E+20"},
        {-1.5e20, "-1.5E+20"},
        {1e100, "1E+100"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},  // exponent -5 stays fixed; only below -5 is scientific
        {0.000012345, "0.000012345"},
        {1.5e-6, "1.5E-06"},
        {1e-6, "1E-06"},
        {-1.23e-7, "-1.23E-07"},
        {5e-324, "4.94065645841247E-324"},
        {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
        {kNaN, "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatGeneral(c.v), c.want) << c.want;
}

TEST(NumberText, FixedFormsRoundTheFifteenDigitFormHalfAwayFromZero) {
    struct Case {
        double v;
        int decimals;
        const char* want;
    };
    const Case cases[] = {
        {0, 3, "0.000"},
        {0.125, 2, "0.13"},
        {2.675, 2, "2.68"},  // the binary value lies below the half; the decimal digits do not
        {1.005, 2, "1.01"},  // likewise
        {-1.005, 2, "-1.01"},
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},  // away from zero, not to even
        {-0.5, 0, "-1"},
        {-0.4, 0, "0"},  // no minus sign on a zero result
        {-0.001, 2, "0.00"},
        {0.05, 0, "0"},
        {0.05, 1, "0.1"},
        {9999.5, 0, "10000"},
        {12.3, 0, "12"},
        {99.995, 2, "100.00"},
        {999.9999, 3, "1000.000"},
        {1.23456789, 4, "1.2346"},
        {0.00001234, 4, "0.0000"},
        {0.00005, 4, "0.0001"},
        {123456789012345678.0, 0, "123456789012346000"},  // digits past the fifteenth are zeros
        {1e20, 2, "100000000000000000000.00"},
        {1.0 / 3, 20, "0.33333333333333300000"},
        {7, -1, "7"},                         // fewer than zero decimals means none
        {1.5, 99, "1.50000000000000000000"},  // at most twenty
        {-12345.678, 1, "-12345.7"},
        {kInf, 2, "Infinity"},
        {-kInf, 0, "-Infinity"},
        {kNaN, 2, "NaN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFixed(c.v, c.decimals), c.want) << c.v << " with " << c.decimals << " decimals";
}

TEST(NumberText, PatternsAsTheGameNamesThem) {
    struct Case {
        const char* pattern;
        const char* want;
    };
    const Case cases[] = {
        {"f0", "1235"},      {"F3", "1234.568"},   {"f4", "1234.5675"},     {"0", "1235"},
        {"0.00", "1234.57"}, {"#0.00", "1234.57"}, {"0.0000", "1234.5675"}, {"f", "1234.57"},
        {"G", "1234.5675"},  {"", "1234.5675"},    {"0.0#", "1234.5675"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::formatPattern(1234.5675, c.pattern), c.want) << c.pattern;
}

TEST(NumberText, ParsesWithAPointWhateverTheLocale) {
    struct Case {
        const char* text;
        double want;
    };
    const Case good[] = {{"1.5", 1.5},        {"-2", -2},   {"+3", 3},        {"1E+20", 1e20},
                         {"1.5E-06", 1.5e-6}, {"0.1", 0.1}, {"1000.0", 1000}, {"12.30", 12.3},
                         {".5", 0.5},         {"-0", -0.0}};
    for (const Case& c : good) {
        auto v = plat::parseDouble(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v, c.want) << c.text;
    }
    for (const char* bad : {"", "+", "-", "abc", "1,5", "1.5x", " 1", "1 ", "inf", "nan", "Infinity", "1e400",
                            "+-1", "1e", "--1", "0x10"})
        EXPECT_FALSE(plat::parseDouble(bad)) << bad;
}

TEST(NumberText, FormattedValuesReadBackToTheSameText) {
    for (double v : {0.1, 1.7000000000000002, 123.456, 1e-7, 6.02214076e23, -98765.4321})
        EXPECT_EQ(formatGeneral(plat::parseDouble(formatGeneral(v)).value()), formatGeneral(v)) << v;
}

TEST(NumberText, IntegerRoundingGoesToTheEvenNeighbour) {
    struct Case {
        double v, want;
    };
    const Case cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {1.5, 2},
        {2.4, 2},
        {2.6, 3},
        {-2.6, -3},
        {0.49999999999999994, 0},
        {4503599627370497.0, 4503599627370497.0},  // already whole
        {-0.5, -0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::roundHalfEven(c.v), c.want) << c.v;
    EXPECT_TRUE(std::isnan(plat::roundHalfEven(kNaN)));
    EXPECT_EQ(plat::roundHalfEven(kInf), kInf);

    EXPECT_EQ(plat::roundToInt(2.5), 2);
    EXPECT_EQ(plat::roundToInt(-7.5), -8);
    EXPECT_EQ(plat::roundToInt(1e30), INT_MAX);
    EXPECT_EQ(plat::roundToInt(-1e30), INT_MIN);
    EXPECT_EQ(plat::roundToInt(kNaN), 0);
}

}  // namespace

namespace {

// A fixed-seed xorshift stream of 64-bit patterns: the same values on every run and every machine.
struct Bits {
    uint64_t x;
    uint64_t operator()() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    }
};

// The 15-digit form straight from the correctly rounded scientific text, with no shortcut:
// the digits without trailing zeros, and the decimal exponent.
std::pair<std::string, int> reference15(double v) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string digits;
    const char* p = buf;
    if (*p == '-') ++p;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    int exp = 0;
    std::from_chars(p[1] == '+' ? p + 2 : p + 1, r.ptr, exp);
    return {digits, exp};
}

TEST(NumberText, ShortcutsGiveTheCorrectlyRoundedFifteenDigits) {
    Bits next{0x9E3779B97F4A7C15ull};
    for (int i = 0; i < 200000; ++i) {
        double v;
        switch (i % 4) {
            case 0: {  // any bit pattern, subnormals included
                uint64_t bits = next();
                std::memcpy(&v, &bits, sizeof v);
                break;
            }
            case 1:
                v = double(int64_t(next() % 2000000000000000ull) - 1000000000000000ll);
                break;
            case 2:
                v = double(next() % 100000000) / 100.0;
                break;
            default:
                v = std::ldexp(double(next() % (1ull << 53)), int(next() % 200) - 100);
                break;
        }
        if (!std::isfinite(v) || v == 0) continue;
        plat::Digits15 d = plat::digits15(v);
        auto [digits, exp] = reference15(v);
        ASSERT_EQ(std::string(d.digits, size_t(d.count)), digits) << "value " << v;
        ASSERT_EQ(d.exponent, exp) << "value " << v;
        ASSERT_EQ(d.negative, v < 0);
    }
}

// The values the scaled-integer digits meet most and where they could go wrong: every magnitude of
// the range it covers, the values closest to a half in the sixteenth digit (the neighbours of a
// decimal tie and exact ties), and the doubles around each power of ten.
TEST(NumberText, ScaledDigitsAgreeWithTheExactConversionNearHalvesAndPowers) {
    Bits next{0x2545F4914F6CDD1Dull};
    auto check = [](double v) {
        for (double s : {v, -v}) {
            plat::Digits15 d = plat::digits15(s);
            auto [digits, exp] = reference15(s);
            ASSERT_EQ(std::string(d.digits, size_t(d.count)), digits) << "value " << s;
            ASSERT_EQ(d.exponent, exp) << "value " << s;
            ASSERT_EQ(d.negative, s < 0) << "value " << s;
        }
    };
    for (int i = 0; i < 100000; ++i) {
        // Log-uniform over 1e-10 … 1e17, past both ends of the scaled range.
        const double u = double(next() >> 11) / double(1ull << 53);
        ASSERT_NO_FATAL_FAILURE(check(std::pow(10.0, -10 + 27 * u)));
        // A 15-digit integer and a half in the next digit, at some decimal exponent: the double
        // nearest that tie and its two neighbours.
        const uint64_t n = 100000000000000ull + next() % 900000000000000ull;
        const int e = int(next() % 26) - 10;
        const std::string tie = std::to_string(n) + "5e" + std::to_string(e - 15);
        double t = 0;
        std::from_chars(tie.data(), tie.data() + tie.size(), t);
        for (double w : {std::nextafter(t, 0.0), t, std::nextafter(t, kInf)})
            ASSERT_NO_FATAL_FAILURE(check(w));
        // Exact ties: a 15-digit integer plus one half, scaled by a power of two.
        ASSERT_NO_FATAL_FAILURE(check(std::ldexp(double(n) + 0.5, -int(next() % 40))));
    }
    for (int k = -12; k <= 17; ++k) {
        double p = 0;
        const std::string text = "1e" + std::to_string(k);
        std::from_chars(text.data(), text.data() + text.size(), p);
        double lo = p, hi = p;
        for (int j = 0; j < 64; ++j) {
            ASSERT_NO_FATAL_FAILURE(check(lo));
            ASSERT_NO_FATAL_FAILURE(check(hi));
            lo = std::nextafter(lo, 0.0);
            hi = std::nextafter(hi, kInf);
        }
        // Just under a power of ten by a rounding step of the fifteenth digit: 9.99…95 × 10^k.
        ASSERT_NO_FATAL_FAILURE(check(p * 0.9999999999999995));
    }
    for (double v : {999999999999999.5, 999999999999999.4, 99999999999999.95, 0.1, 0.3, 2.675, 1.005,
                     1234.5678, 1e-8, 9.999999999999999e-9, 1e15, 999999999999999.9})
        ASSERT_NO_FATAL_FAILURE(check(v));
}

// Fixed decimals straight from the correctly rounded 15 digits, rounding half away from zero there.
std::string referenceFixed(double v, int decimals) {
    auto [digits, exp] = reference15(v);
    std::string all = digits;  // digits of 0.d1d2… × 10^(exp + 1)
    int scale = exp + 1;
    if (digits.empty()) scale = 0;
    // Pad so that every position down to the last decimal exists, then round at it.
    const int keep = scale + decimals;
    if (keep < 0) return decimals > 0 ? "0." + std::string(size_t(decimals), '0') : "0";
    while (int(all.size()) <= keep) all += '0';
    bool up = all[size_t(keep)] >= '5';
    all.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && all[size_t(i)] == '9') all[size_t(i--)] = '0';
        if (i < 0) {
            all.insert(all.begin(), '1');
            ++scale;
        } else {
            ++all[size_t(i)];
        }
    }
    std::string whole = scale > 0 ? all.substr(0, size_t(scale)) : "0";
    std::string frac =
        scale >= 0 ? all.substr(size_t(std::max(scale, 0))) : std::string(size_t(-scale), '0') + all;
    frac.resize(size_t(decimals), '0');
    const bool zero =
        whole.find_first_not_of('0') == std::string::npos && frac.find_first_not_of('0') == std::string::npos;
    std::string out = (v < 0 && !zero) ? "-" : "";
    out += whole;
    if (decimals > 0) out += "." + frac;
    return out;
}

// The short path for a few decimals of moderate values against the 15-digit rounding, with the values
// it must hand over: fractions within a hair of one half, and those whose 15 digits end on a 5.
TEST(NumberText, FewDecimalsAgreeWithTheFifteenDigitRounding) {
    Bits next{0x61C8864680B583EBull};
    for (int i = 0; i < 200000; ++i) {
        const int decimals = int(next() % 6);
        double v;
        switch (i % 4) {
            case 0:  // any magnitude up to past the short path's end
                v = std::pow(10.0, -6 + 15 * (double(next() >> 11) / double(1ull << 53)));
                break;
            case 1:  // a half in the first dropped digit, and its neighbours
                v = (double(next() % 100000000) + 0.5) / double(std::pow(10.0, decimals));
                v = std::nextafter(v, (i & 4) ? kInf : 0.0);
                break;
            case 2:  // the 15-digit form reads exactly …5 in the first dropped digit
                v = (double(next() % 1000000) + 0.4999999999999) / 100.0;
                break;
            default:
                v = double(int64_t(next() % 20000000) - 10000000) / 1000.0;
                break;
        }
        if (next() & 1) v = -v;
        ASSERT_EQ(formatFixed(v, decimals), referenceFixed(v, decimals)) << v << " with " << decimals;
    }
}

}  // namespace
