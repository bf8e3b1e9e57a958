#include "battle/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/chinese_numeral.h"
#include "battle/number_cache.h"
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

// The notation is process-wide; each case below puts it back for the tests that follow.
class 记法之下 {
  public:
    explicit 记法之下(game::记法 n) { game::设置记法(n); }
    ~记法之下() { game::设置记法(game::记法::标准); }
};

struct NotationCase {
    double v;
    const char* compact;
    const char* scientific;
};

TEST(数字记法, CompactAndScientificFormsWithTheirRoundingEdges) {
    const NotationCase cases[] = {
        {9999, "9999", "9999"},        // below 10^4 every form is a whole number
        {9999.5, "1.00万", "1.00e4"},  // which reads 10000 once rounded, so it takes the unit
        {10000, "1.00万", "1.00e4"},
        {12345, "1.23万", "1.23e4"},
        {99949, "9.99万", "9.99e4"},
        {99950, "10.0万", "1.00e5"},  // rounding up to a new digit takes one decimal off
        {123456, "12.3万", "1.23e5"},
        {999949, "100万", "1.00e6"},
        {40780000, "4078万", "4.08e7"},
        {40785000, "4079万", "4.08e7"},  // halves away from zero
        {99995000, "1.00亿", "1.00e8"},  // 9999.5万 rounds into the next unit
        {1.77e9, "17.7亿", "1.77e9"},
        {1.776e9, "17.8亿", "1.78e9"},
        {1.5e16, "1.50京", "1.50e16"},
        {1e40, "10000涧", "1.00e40"},    // no unit beyond 涧
        {-12345, "-1.23万", "-1.23e4"},  // a loss reads by its size
        {-9999, "-9999", "-9999"},
        {0, "0", "0"},
    };
    for (const NotationCase& c : cases) {
        SCOPED_TRACE(c.v);
        {
            记法之下 n(game::记法::简洁);
            EXPECT_EQ(数值转换(c.v, 4), c.compact);
            EXPECT_EQ(数值转换(c.v, 0), c.compact) << "the decimals asked for are the default form's";
            EXPECT_EQ(game::数字文本(c.v), c.compact);
        }
        {
            记法之下 n(game::记法::科学);
            EXPECT_EQ(数值转换(c.v, 2), c.scientific);
            EXPECT_EQ(game::数字文本(c.v), c.scientific);
        }
    }
    记法之下 n(game::记法::简洁);
    EXPECT_EQ(数值转换(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
}

TEST(数字记法, TheDefaultFormIsUnchangedAndWholeFiguresStayWhole) {
    EXPECT_EQ(game::当前记法(), game::记法::标准);
    EXPECT_EQ(数值转换(123456789, 4), "1.2346亿");
    EXPECT_EQ(game::数字文本(2964600), "2964600");
    EXPECT_EQ(game::数字文本(-7), "-7");
    EXPECT_EQ(game::数值条(5e7, 1.23e8, 2), "5000.00万/1.23亿") << "each end in its own unit";
    EXPECT_EQ(game::数值条(2, 3, 4, " / "), "2 / 3");
    // What the settings store holds: anything unknown is the default.
    EXPECT_EQ(game::记法自(1), game::记法::简洁);
    EXPECT_EQ(game::记法自(2), game::记法::科学);
    for (int v : {0, -1, 3, 99}) EXPECT_EQ(game::记法自(v), game::记法::标准) << v;
}

TEST(数字记法, BothEndsOfABarShareTheLargerEndsUnit) {
    {
        记法之下 n(game::记法::简洁);
        EXPECT_EQ(game::数值条(5e7, 1.23e8, 2), "0.50亿/1.23亿");
        EXPECT_EQ(game::数值条(0, 4.078e7, 4, " / "), "0万 / 4078万");
        EXPECT_EQ(game::数值条(500, 9000, 2), "500/9000");
        EXPECT_EQ(game::数值条(9.9996e7, 9.9996e7, 2), "1.00亿/1.00亿");
    }
    记法之下 n(game::记法::科学);
    EXPECT_EQ(game::数值条(5e7, 1.23e8, 2), "0.50e8/1.23e8");
}

TEST(数字记法, WholeAndGeneralBarsKeepTheirDefaultTextsAndShareAUnitOtherwise) {
    EXPECT_EQ(game::数字条(12345.6, 40000), "12346/40000");
    EXPECT_EQ(game::常规数字条(12345.5, 1e15), "12345.5/1E+15");
    EXPECT_EQ(game::常规数字文本(0.25), "0.25");
    记法之下 n(game::记法::简洁);
    EXPECT_EQ(game::数字条(12345.6, 40000), "1.23万/4.00万");
    EXPECT_EQ(game::常规数字条(12345.5, 1e15), "0兆/1000兆") << "the small end in the large end's unit";
    EXPECT_EQ(game::常规数字文本(0.25), "0.25") << "below 10^4 the default form's digits";
}

TEST(数字记法, ACachedTextFollowsANotationChangeForTheSameValue) {
    game::数值文本缓存 cache;
    EXPECT_EQ(cache.转换(1.5e8, 4), "1.5000亿");
    {
        记法之下 n(game::记法::简洁);
        EXPECT_EQ(cache.转换(1.5e8, 4), "1.50亿");
        EXPECT_TRUE(cache.变了());
        EXPECT_EQ(cache.转换(1.5e8, 4), "1.50亿");
        EXPECT_FALSE(cache.变了());
    }
    EXPECT_EQ(cache.转换(1.5e8, 4), "1.5000亿");
    EXPECT_TRUE(cache.变了());
}

TEST(阿拉伯转汉字, DigitsToTen) {
    const char* want[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    for (int n = 0; n <= 10; ++n) EXPECT_EQ(game::阿拉伯转汉字(n), want[n]) << n;
    for (int n : {-1, 11, 100}) EXPECT_EQ(game::阿拉伯转汉字(n), "零") << n;
}

}  // namespace
