// The save writer's text rules: numbers, strings, dates, and the record's key order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "state/json_text.h"
#include "state/record_json.h"
#include "state/save_codec.h"
#include "tests/state/helpers.h"

namespace {

using game::json::formatDouble;

struct DoubleCase {
    double value;
    const char* text;
};

TEST(JsonWriter, DoublesInTheGeneralFormWithFifteenDigits) {
    const DoubleCase cases[] = {
        {1000, "1000.0"},
        {0.5, "0.5"},
        {0, "0.0"},
        {-0.0, "-0.0"},
        {1, "1.0"},
        {-3.25, "-3.25"},
        {-1000, "-1000.0"},
        {1.7, "1.7"},
        {0.1 + 0.2, "0.3"},  // 15 digits, not the shortest round trip
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456.7890123456, "123456.789012346"},
        {999999999999999, "999999999999999.0"},  // 15 digits stay fixed
        {123456789012345, "123456789012345.0"},
        {1e14, "100000000000000.0"},
        {1e15, "1E+15"},  // exponent 15: scientific
        {1234567890123456, "1.23456789012346E+15"},
        {999999999999999.9, "1E+15"},  // rounds up into the next exponent
        {1e20, "1E+20"},
        {-2.5e21, "-2.5E+21"},
        {1e100, "1E+100"},
        {1.7976931348623157e308, "1.79769313486232E+308"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},  // exponent -5 is not below -5
        {0.000025, "0.000025"},
        {1.5e-6, "1.5E-06"},
        {-1e-7, "-1E-07"},
        {5e-324, "4.94065645841247E-324"},
        {12345678.9, "12345678.9"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDouble(c.value), c.text) << "value " << c.value;
}

// The writer keeps the texts of values it wrote before: a value written again, or after others that took
// its place, must come out as the first time, by the C library's %.15G (which starts the scientific
// form below 10^-4 rather than 10^-5, a range left out here).
TEST(JsonWriter, DoublesWrittenAgainKeepTheirText) {
    std::mt19937_64 rng(3);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) {
        double v;
        do {
            uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
        } while (!std::isfinite(v) || (std::fabs(v) >= 1e-5 && std::fabs(v) < 1e-4));
        values.push_back(i % 3 == 0 ? v : double(rng() % 100000) / 64 + 0.1 * (i % 7));
    }
    for (int round = 0; round < 2; ++round)
        for (double v : values) {
            char text[40];
            std::snprintf(text, sizeof text, "%.15G", v);
            std::string expected = text;
            if (expected.find_first_of(".E") == std::string::npos) expected += ".0";
            ASSERT_EQ(formatDouble(v), expected) << round;
        }
}

TEST(JsonWriter, NonFiniteDoublesAreStringsTheReaderTakesBack) {
    EXPECT_EQ(formatDouble(std::numeric_limits<double>::infinity()), "\"Infinity\"");
    EXPECT_EQ(formatDouble(-std::numeric_limits<double>::infinity()), "\"-Infinity\"");
    EXPECT_EQ(formatDouble(std::nan("")), "\"NaN\"");
}

TEST(JsonWriter, StringsEscapeAllButPrintableAscii) {
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"abc ~", R"("abc ~")"},
        {"主角", R"("\u4e3b\u89d2")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\n\r\t\f\b", R"("\n\r\t\f\b")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"é", R"("\u00e9")"},
        {"😀", R"("\ud83d\ude00")"},
        {"\xff", R"("\ufffd")"},            // not UTF-8
        {"\xe4\xb8", R"("\ufffd\ufffd")"},  // cut-off sequence
        {"\\u0041", R"("\\u0041")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game::json::quoteString(c.in), c.out) << c.in;
    }
}

TEST(JsonWriter, DatesInTheInvariantPattern) {
    struct Case {
        plat::DateTime t;
        const char* out;
    };
    const Case cases[] = {
        {*plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7), "\"12/18/2026 00:30:07\""},
        {*plat::DateTime::fromFields(2021, 3, 4, 9, 5, 0), "\"03/04/2021 09:05:00\""},
        {plat::DateTime{}, "\"01/01/0001 00:00:00\""},
        {plat::DateTime{-5}, "\"01/01/0001 00:00:00\""},  // held at the ends the reader accepts
        {plat::DateTime{INT64_MAX}, "\"12/31/9999 23:59:59\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game::json::quoteDate(c.t), c.out);
    }
}

TEST(JsonWriter, RecordKeysInDeclarationOrderWithoutThePassword) {
    game::基础 r = statetest::fullRecord(2, 3);
    r.绑定密码 = "hunter2";
    std::string json = game::recordJson(r);
    EXPECT_EQ(json.find("hunter2"), std::string::npos);

    std::vector<std::string> expected;
    for (auto n : game::recordFieldNames())
        if (n != "绑定密码") {
            std::string escaped = game::json::quoteString(n);
            expected.push_back(escaped.substr(1, escaped.size() - 2));
        }
    EXPECT_EQ(statetest::topLevelKeys(json), expected);
    // Compact: no line breaks, no space after a separator (dates carry the only spaces).
    EXPECT_EQ(json.find('\n'), std::string::npos);
    EXPECT_EQ(json.find(", "), std::string::npos);
    EXPECT_EQ(json.find(": "), std::string::npos);
}

TEST(JsonWriter, GiftPacksInInsertionOrder) {
    game::基础 r;
    r.游戏礼包["乙"] = {true, false};
    r.游戏礼包["甲"] = {false, true};
    r.游戏礼包["乙"].广告领取 = true;  // a change keeps the place
    std::string json = game::unescapeUnicode(game::recordJson(r));
    EXPECT_NE(
        json.find(
            R"("游戏礼包":{"乙":{"是否领取":true,"广告领取":true},"甲":{"是否领取":false,"广告领取":true}})"),
        std::string::npos)
        << json;
}

}  // namespace
