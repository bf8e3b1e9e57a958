#include "battle/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/chinese_numeral.h"
#include "battle/tip_text.h"

namespace {

using game::数值转换;

struct FormatCase {
    double coin;
    int mode;
    const char* want;
};

TEST(数值转换, ExamplesAndEdges) {
    const FormatCase cases[] = {
        {9999, 4, "9999"},
        {10000, 4, "1.0000万"},
        {1e40, 2, "10000.00涧"},
        {0, 3, "0"},
        {123456789, 4, "1.2346亿"},
        {12345, 0, "1万"},
        {9999.5, 2, "10000"},  // below the first unit: a whole number, whatever the mode
        {12.3, 4, "12"},
        {0.5, 4, "1"},
        {-12345, 2, "-12345"},  // negative values never reach a unit
        {-0.3, 2, "0"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(数值转换(c.coin, c.mode), c.want) << c.coin << " mode " << c.mode;
}

TEST(数值转换, EveryUnitFromItsThresholdToJustBelowTheNext) {
    const char* units[] = {"万", "亿", "兆", "京", "垓", "秭", "穰", "沟", "涧"};
    for (int k = 0; k < 9; ++k) {
        const double threshold = std::pow(10.0, 4 * (k + 1));
        const std::string unit = units[k];
        SCOPED_TRACE(unit);
        EXPECT_EQ(数值转换(threshold, 4), "1.0000" + unit);
        EXPECT_EQ(数值转换(threshold * 1234.5678, 2), "1234.57" + unit);
        EXPECT_EQ(数值转换(threshold * 3, 0), "3" + unit);
        if (k < 8) {
            // Just below the next unit the value stays with this one and may read 10000.
            EXPECT_EQ(数值转换(threshold * 9999.99, 2), "9999.99" + unit);
            EXPECT_EQ(数值转换(threshold * 9999.996, 2), "10000.00" + unit);
        } else {
            EXPECT_EQ(数值转换(threshold * 1e6, 2), "1000000.00涧");  // no unit beyond 涧
        }
    }
    // Just under the first threshold there is no unit.
    EXPECT_EQ(数值转换(9999.4999, 4), "9999");
}

TEST(数值转换, HalvesRoundAwayFromZeroOnTheDecimalDigits) {
    const FormatCase cases[] = {
        {15000, 0, "2万"},           {25000, 0, "3万"},  // not to even
        {112500000, 2, "1.13亿"},                        // 1.125 exactly
        {10050, 2, "1.01万"},       // 1.005 after division reads as 1.00499…: the 15 digits say 1.005
        {123450000, 3, "1.235亿"},  // 1.2345
        {1.00005e12, 4, "1.0001兆"}, {99995, 4, "9.9995万"}, {99995, 2, "10.00万"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(数值转换(c.coin, c.mode), c.want) << c.coin << " mode " << c.mode;
    EXPECT_EQ(game::shoushang::数值转换(123456789, 4), "1.2346亿");  // callable without an instance
}

TEST(Rounding, FourDecimalPlacesAndTheTextLimiters) {
    EXPECT_EQ(game::四舍五入(0.125, 2), 0.12);  // half to even
    EXPECT_EQ(game::四舍五入(0.375, 2), 0.38);
    EXPECT_EQ(game::四舍五入(2.5, 0), 2);
    EXPECT_EQ(game::四舍五入(3.5, 0), 4);
    EXPECT_EQ(game::四舍五入(1.23456, 3), 1.235);
    EXPECT_EQ(game::四舍五入(-0.125, 2), -0.12);
    EXPECT_EQ(game::TXTwenben::四舍五入(0.125, 2), 0.12);

    EXPECT_EQ(game::限制小数点(2.675), 2.68);  // through the text: halves away from zero
    EXPECT_EQ(game::限制小数点(0.125), 0.13);
    EXPECT_EQ(game::限制小数点(1.0 / 3), 0.33);
    EXPECT_EQ(game::限制小数点(-1.005), -1.01);
    EXPECT_EQ(game::限制小数点(double(0.015f)), 0.01);  // a float's value, not its short form
    EXPECT_EQ(game::TXTwenben::限制小数点(7), 7);
    EXPECT_EQ(game::限制小数点五位(1.23456), 1.2346);
    EXPECT_EQ(game::限制小数点五位(0.00005), 0.0001);
    EXPECT_EQ(game::TXTwenben::限制小数点五位(2.0 / 3), 0.6667);
    EXPECT_TRUE(std::isinf(game::限制小数点(std::numeric_limits<double>::infinity())));
}

TEST(阿拉伯转汉字, DigitsToTen) {
    const char* want[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    for (int n = 0; n <= 10; ++n) EXPECT_EQ(game::阿拉伯转汉字(n), want[n]) << n;
    for (int n : {-1, 11, 100}) EXPECT_EQ(game::阿拉伯转汉字(n), "零") << n;
}

}  // namespace
