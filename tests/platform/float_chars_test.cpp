/*
 * Checks the conversions between floating-point numbers and text against fixed tables and against
 * std::to_chars and std::from_chars. Random values go through the shortest form, the scientific
 * form with a set precision and its portable version, and the resulting text is then read by both
 * readers. The results follow the charconv style, with an end pointer and an error code, so text
 * is taken from the buffer's start up to that pointer.
 */
#include "platform/float_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// 64 bytes are plenty: the longest shortest form of a double, such as -1.7976931348623157e+308,
// has 24 characters.
std::string shortest(double v) {
    char buf[64];
    auto r = plat::toChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Kept apart from the double version because widening changes the answer: 0.1f as a double needs
// 0.10000000149011612.
std::string shortestFloat(float v) {
    char buf[64];
    auto r = plat::toChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// 0.001 and 1e-03 both take five characters, so fixed wins the tie, while 0.0001 takes six against
// five for 1e-04 and goes scientific.
TEST(FloatChars, ShortestLayoutsChooseTheShorterFormFixedOnATie) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1, "1"},
        {100, "100"},
        {1e10, "1e+10"},
        {12345678901.0, "12345678901"},
        {1e22, "1e+22"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {0.00012, "0.00012"},
        {1.5, "1.5"},
        {-2.25e-7, "-2.25e-07"},
        {123456789012345683968.0, "123456789012345683968"},  // fixed is written exactly
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortest(c.v), c.text) << c.text;
    EXPECT_EQ(shortestFloat(0.1f), "0.1");
    // Seven digits, 9.194198, are enough to identify this float, but the fixed form writes its
    // exact value instead of filling up with zeros.
    EXPECT_EQ(shortestFloat(9194198016.0f), "9194198016");
}

TEST(FloatChars, TooSmallABufferIsRefused) {
    char buf[4];
    EXPECT_EQ(plat::toChars(buf, buf + sizeof buf, 123456.5).ec, std::errc::value_too_large);
    EXPECT_EQ(plat::toCharsScientific(buf, buf + sizeof buf, 1.5, 14).ec, std::errc::value_too_large);
}

// The standard library of this build is the reference: across values of every magnitude the texts and
// the readings must be the same.
TEST(FloatChars, AgreesWithTheStandardLibraryOnEveryKindOfValue) {
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 gen(20261225);
    int compared = 0;
    for (int i = 0; i < 300000; ++i) {
        const uint64_t bits = gen();
        double v;
        // Raw bit patterns reach every exponent, the second kind gives fractions with at most 19
        // binary places, and the last scales 53-bit integers by powers of two from -150 to 49.
        switch (i % 3) {
            case 0:
                std::memcpy(&v, &bits, sizeof v);
                break;
            case 1:
                v = double(int64_t(bits % 2000000)) / double(1 << (bits % 20));
                break;
            default:
                v = std::ldexp(double(bits >> 11), int(bits % 200) - 150);
                break;
        }
        if (!std::isfinite(v)) continue;
        char want[64], got[64];
        auto w = std::to_chars(want, want + sizeof want, v);
        auto g = plat::toChars(got, got + sizeof got, v);
        ASSERT_EQ(std::string(got, g.ptr), std::string(want, w.ptr));
        const float f = float(v);
        // A finite double can be too large for a float and turn into infinity.
        if (std::isfinite(f)) {
            w = std::to_chars(want, want + sizeof want, f);
            g = plat::toChars(got, got + sizeof got, f);
            ASSERT_EQ(std::string(got, g.ptr), std::string(want, w.ptr));
        }
        w = std::to_chars(want, want + sizeof want, v, std::chars_format::scientific, 14);
        g = plat::toCharsScientific(got, got + sizeof got, v, 14);
        ASSERT_EQ(std::string(got, g.ptr), std::string(want, w.ptr));
        g = plat::detail::portableScientific(got, got + sizeof got, v, 14);
        ASSERT_EQ(std::string(got, g.ptr), std::string(want, w.ptr)) << "the phone build's path";
        // The text read here has only 15 significant digits and may not give back v, so the two
        // readers are compared with each other.
        double a = 0, b = 0;
        std::from_chars(want, w.ptr, a);
        plat::fromChars(want, w.ptr, b);
        ASSERT_EQ(a, b) << std::string(want, w.ptr);
        ++compared;
    }
    // Guards against a loop that skips nearly everything and so proves nothing; only a few raw bit
    // patterns are not finite.
    EXPECT_GT(compared, 250000);
}

TEST(FloatChars, ReadsWhatFromCharsReadsAndRefusesTheRest) {
    const char* texts[] = {
        "0",    "-0",    "1e10",   "0.001",  ".5",     "5.",      "1e",
        "1e+",  "1e-5x", "-.e5",   "-",      "abc",    "+1",      " 1",
        "0x10", "1e400", "-1e400", "1e-400", "4e-320", "12.5E+3", "1.7976931348623157e308"};
    for (const char* t : texts) {
        const char* end = t + std::strlen(t);
        // No text here means -7, so a result left unwritten can be told from one that was read.
        double want = -7, got = -7;
        auto w = std::from_chars(t, end, want);
        auto g = plat::fromChars(t, end, got);
        EXPECT_EQ(g.ec, w.ec) << t;
        // Where reading stops matters too: "1e+" is read as 1 and ends after one character,
        // because the exponent has no digits.
        EXPECT_EQ(g.ptr - t, w.ptr - t) << t;
        EXPECT_EQ(got, want) << t;
    }
    // Unlike from_chars, no names of non-finite values: the readers here write those their own way.
    for (const char* t : {"inf", "-inf", "nan", "infinity"}) {
        double v = -7;
        EXPECT_EQ(plat::fromChars(t, t + std::strlen(t), v).ec, std::errc::invalid_argument) << t;
        EXPECT_EQ(v, -7);
    }
}

}  // namespace
