// The spirit arrays: prices per grade and level, the inflow on each grade's timer (paid after an exact
// number of steps), single and batch upgrades with their refusals, and the page's texts.
#include <gtest/gtest.h>

#include <string>

#include "battle/number_format.h"
#include "tests/growth/growth_screens_fixture.h"

namespace {

using growthtest::ScreensTest;

// Checks the spirit arrays first as plain price and output functions, then through the page. Each
// of the six grades has a level that sets its inflow, and an upgrade costs gold plus, above grade
// 0, the qi of the grade below. The page tests select a grade with its toggle and then read or
// click the detail panel, whose path is kept here. Inflow runs on timers as steps pass, so the
// tests set amounts after the first payment or allow for it.
constexpr const char* kDetail = "背景/混沌之气/页面/面板/详情/";

// Grades count from 0. The closing slash lets a child's name be appended, and the path is also
// used as it stands to reach the cell's toggle.
std::string cell(int k) {
    return "背景/混沌之气/页面/面板/品阶" + std::to_string(k) + "/";
}

// Gold is the grade's base × 1.07^level and qi its base × 1.05^level, both rounded to whole
// numbers: grade 1 at level 10 costs 1200 × 1.967 = 2360.6, so 2361. Grade 0 has no grade below it
// and costs no qi.
TEST(SpiritArrayRules, PricesPerGradeAndLevel) {
    struct Case {
        int grade, level;
        double gold, qi;
    } cases[] = {
        {0, 0, 600, 0},
        {0, 1, 642, 0},
        {0, 2, 687, 0},  // 686.94 rounds up
        {1, 0, 1200, 5},
        {1, 10, 2361, 8},  // 1.05^10 × 5 = 8.14…
        {2, 0, 3000, 10},
        {3, 0, 8000, 20},
        {4, 0, 24000, 40},
        // 1.07^100 × 70000 = 60740142.79… and 1.05^100 × 70 = 9205.09…
        {5, 0, 70000, 70},
        {5, 100, 60740143, 9205},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game::聚灵阵金币价格(c.grade, c.level), c.gold) << c.grade << "/" << c.level;
        EXPECT_EQ(game::聚灵阵混沌之气价格(c.grade, c.level), c.qi) << c.grade << "/" << c.level;
    }
    EXPECT_EQ(game::聚灵阵产出(0, 0.5), 0);
    // Level 5 yields 10, and the bonus of 0.5 makes it 15. Level 0 yields nothing even with the
    // bonus.
    EXPECT_EQ(game::聚灵阵产出(5, 0.5), 15);
    EXPECT_EQ(game::聚灵阵产出(5, 0), 10);
}

TEST_F(ScreensTest, EachGradePaysOnItsOwnTimerAfterAnExactNumberOfSteps) {
    for (int k = 0; k < game::k品阶数; ++k) game::聚灵阵等级(rec(), k) = 5;
    game::全局属性加成::灵气获得加成 = 0.5;
    // Every timer pays once at once, on the first frame (tick 5), then every period: 3 s is 900 ticks, so
    // the second payment of the first grade falls on the frame at tick 905, inside step 151.
    struct Case {
        int grade;
        int period;
    } cases[] = {{0, 3}, {1, 4}, {2, 7}, {3, 8}, {4, 11}, {5, 12}};
    step();
    for (const Case& c : cases) EXPECT_EQ(game::混沌之气数量(rec(), c.grade), 15) << c.grade;
    // Counts the steps taken so far. The cases must stay in order of rising period, because the
    // test can only move forward to the next due step.
    int done = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grade);
        // The frame at tick 5 + 300 × period lies in step ceil((5 + 300 p) / 6).
        const int due = (5 + 300 * c.period + 5) / 6;
        step(due - 1 - done);
        done = due - 1;
        EXPECT_EQ(game::混沌之气数量(rec(), c.grade), 15) << "not yet after step " << done;
        step();
        done = due;
        EXPECT_EQ(game::混沌之气数量(rec(), c.grade), 30) << "paid in step " << due;
    }
    EXPECT_EQ(game::k聚灵阵[0].周期, 3);
    // The last case ends at step 601, which is tick 3606. The integer division (3606 - 5) / 900
    // gives 4 full periods, and with the payment at the start that makes 5 × 15 = 75.
    EXPECT_EQ(rec().凡品混沌之气, 15.0 * (1 + (done * 6 - 5) / 900 + 1) - 15) << "grade 0 kept paying";
}

TEST_F(ScreensTest, PageShowsAmountsWithTheCurioShareAndTheSelectedGrade) {
    rec().凡品混沌之气 = 100;
    rec().奇物[2] = 20;
    rec().凡品聚灵阵等级 = 5;
    game::全局属性加成::灵气获得加成 = 0.5;
    click("背景/显示混沌之气");
    step();
    // The first inflow at the first frame has added 15 by now.
    EXPECT_EQ(text(cell(0) + "数量"),
              game::shoushang::数值转换(115 * 1.2, 0) + "<color=#00FF01FF>(20%)</color>");
    // The curio's 20 % is added for display alone: the cell shows 115 × 1.2 = 138 while the record
    // keeps 115.
    EXPECT_EQ(rec().凡品混沌之气, 115) << "the stored amount leaves the curio out";
    EXPECT_EQ(
        text(std::string(kDetail) + "描述"),
        "每<color=#00FF01FF>3秒</color>汇集<color=#00FF01FF>15道</color>凡品混沌之气\n升级<color=#00FF01FF>"
        "凡品聚灵阵</color>消耗：");
    EXPECT_EQ(text(std::string(kDetail) + "聚灵阵等级"), "等级：5");
    EXPECT_EQ(text(std::string(kDetail) + "升级/文本"), "升级");
    EXPECT_FALSE(node(std::string(kDetail) + "混沌之气价格图标")->activeSelf()) << "grade 0 costs no qi";
    EXPECT_EQ(text(std::string(kDetail) + "金币价格"),
              game::shoushang::数值转换(game::聚灵阵金币价格(0, 5), 0));

    node(cell(1))->toggle()->setOn(true);
    EXPECT_FALSE(node(cell(0))->toggle()->isOn()) << "one grade at a time";
    EXPECT_EQ(page().选中品阶(), 1);
    // At level 0 the button reads as opening the array, and from a higher level, as with grade 0
    // above, as upgrading it.
    EXPECT_EQ(text(std::string(kDetail) + "升级/文本"), "开启");
    EXPECT_EQ(text(std::string(kDetail) + "聚灵阵等级"), "等级：0");
    EXPECT_TRUE(node(std::string(kDetail) + "混沌之气价格图标")->activeSelf());
    EXPECT_EQ(node(std::string(kDetail) + "混沌之气价格图标")->image()->color(),
              node(cell(0) + "大装饰")->image()->color())
        << "tinted as the grade below";
    EXPECT_EQ(text(std::string(kDetail) + "混沌之气价格"), "5");
    EXPECT_EQ(text(std::string(kDetail) + "金币价格"), "1200");
    EXPECT_EQ(
        text(std::string(kDetail) + "描述"),
        "每<color=#00FF01FF>4秒</color>汇集<color=#00FF01FF>0道</color>灵品混沌之气\n升级<color=#00FF01FF>"
        "灵品聚灵阵</color>消耗：");
}

// The batch button buys levels until the next one cannot be paid. Here the fourth would cost 735
// gold with 500 left, so it stops at level 3 and keeps the rest.
TEST_F(ScreensTest, UpgradesPayGoldAndTheGradeBelow) {
    click("背景/显示混沌之气");
    step();
    rec().金币 = 600 + 642 + 687 + 500;
    click(std::string(kDetail) + "一键升级");
    EXPECT_EQ(rec().凡品聚灵阵等级, 3) << "exactly the three levels the gold pays for";
    EXPECT_EQ(rec().金币, 500);
    EXPECT_EQ(text(std::string(kDetail) + "聚灵阵等级"), "等级：3");

    node(cell(1))->toggle()->setOn(true);
    rec().金币 = 5000;
    rec().凡品混沌之气 = 7;
    click(std::string(kDetail) + "升级");
    EXPECT_EQ(rec().灵品聚灵阵等级, 1);
    EXPECT_EQ(rec().金币, 3800);
    EXPECT_EQ(rec().凡品混沌之气, 2);
    EXPECT_EQ(text(std::string(kDetail) + "混沌之气价格"), "5") << "round(1.05 × 5) = 5";
    EXPECT_EQ(text(std::string(kDetail) + "金币价格"), "1284");
    // A batch stops at the first price either pool cannot pay: here the qi, whose next price is
    // round(1.05² × 5 = 5.51…) = 6.
    rec().凡品混沌之气 = 5 + 5;
    // The second level takes 5 qi and 1284 gold. The 2516 gold left would cover the next 1374, so
    // it is the 5 qi against a price of 6 that ends the batch.
    click(std::string(kDetail) + "一键升级");
    EXPECT_EQ(rec().灵品聚灵阵等级, 2);
    EXPECT_EQ(rec().凡品混沌之气, 5);
    EXPECT_EQ(rec().金币, 3800 - 1284);
}

// The short amounts are one below the price: 599 of 600 gold, 19 of 20 qi and 69999 of 70000 gold.
// The last case has plenty of gold but no selection, and there the buttons do nothing, not even
// show a tip.
TEST_F(ScreensTest, RefusedUpgradesShowTheTipAndChangeNothing) {
    click("背景/显示混沌之气");
    step();
    struct Case {
        const char* what;
        int grade;
        double gold, below;
        const char* tip;
    } cases[] = {
        {"grade 0 short of gold", 0, 599, 0, "资源不足，升级失败！"},
        {"grade 3, gold but too little holy qi", 3, 1e9, 19, "资源不足，升级失败！"},
        {"grade 5, qi but too little gold", 5, 69999, 1e9, "资源不足，升级失败！"},
        {"no grade selected", -1, 1e9, 1e9, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Switches the toggles off first, so that the case with grade -1 really runs with nothing
        // selected.
        for (int k = 0; k < game::k品阶数; ++k) node(cell(k))->toggle()->setOn(false);
        if (c.grade >= 0) node(cell(c.grade))->toggle()->setOn(true);
        rec().金币 = c.gold;
        // Grade k pays with the qi of grade k - 1, so grade 0 and the case without a selection
        // have no amount to set.
        if (c.grade > 0) game::混沌之气数量(rec(), c.grade - 1) = c.below;
        clearTip();
        // Taken after the amounts are set, so the comparison covers just the two clicks, single
        // and batch.
        const std::string before = json();
        click(std::string(kDetail) + "升级");
        click(std::string(kDetail) + "一键升级");
        EXPECT_EQ(tip(), c.tip);
        EXPECT_EQ(json(), before);
    }
}

}  // namespace
