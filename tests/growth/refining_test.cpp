// The demon refining page: what each +1 and batch button pays and raises, where the capped lines stop,
// the unlock ladder, and the page texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "growth/lianyao.h"
#include "growth/refining_rules.h"
#include "tests/growth/pages_fixture.h"

namespace {

using growthtest::PageTest;

// Presses the refining page's buttons and checks the two things they move: the levels in 灵魂加成数组,
// indexed by element, and the essence in 精魄. Tests normally seed the record first and open the
// page afterwards, so that its texts start from the seeded values. The last test needs no page or
// engine and calls the rule functions on a bare record holding damaged data.
class Refining : public PageTest {
  protected:
    game::LianYao& open() { return openPage<game::LianYao>(); }
    // A reference into the live record: writing through it changes the level without touching the
    // page's texts. An index past the array throws instead of reading stray memory.
    int& level(int e) { return rec().灵魂加成数组.at(size_t(e)); }
};

// The row and button of an operation: "炼妖3/金币消耗减少升十级".
std::string op(int element, const char* name) {
    return "LianYao/炼妖" + std::to_string(element) + "/" + name;
}

TEST_F(Refining, PurchasesPayAndRaiseOrAreRefusedWithTheirTip) {
    const char* ok = "升级成功！";
    const char* unlocked = "解锁成功！";
    const char* poor = "升级失败！精魄不足！";
    const char* top = "升级失败！已升至上限！";
    const char* noBatch = "升级失败！当前等级无法再提升十级";
    // Element, button, level and essence before; level and essence after, tip.
    const struct {
        int element;
        const char* button;
        int level, essence;
        int levelAfter, essenceAfter;
        const char* tip;
    } cases[] = {
        {0, "伤害加成升级", 0, 1, 1, 0, ok},
        {0, "伤害加成升级", 7, 0, 7, 0, poor},
        {0, "伤害加成升十级", 0, 150, 100, 50, ok},
        {0, "伤害加成升十级", 100, 99, 100, 99, poor},
        {0, "伤害加成升十级", 5000, 100, 5100, 0, ok},
        {1, "金币加成升级", 3, 2, 4, 1, ok},
        {1, "金币加成升十级", 3, 200, 103, 100, ok},
        {2, "灵气获得加成升级", 0, 5, 1, 4, ok},
        {2, "灵气获得加成升十级", 9, 100, 109, 0, ok},
        {3, "金币消耗减少升级", 89, 1, 90, 0, ok},
        {3, "金币消耗减少升级", 90, 5, 90, 5, top},
        {3, "金币消耗减少升级", 90, 0, 90, 0, poor},
        {3, "金币消耗减少升十级", 79, 10, 89, 0, unlocked},
        {3, "金币消耗减少升十级", 80, 10, 80, 10, noBatch},
        {3, "金币消耗减少升十级", 50, 9, 50, 9, poor},
        {5, "轮回易伤保留升级", 94, 10, 95, 0, ok},
        {5, "轮回易伤保留升级", 95, 10, 95, 10, top},
        {5, "轮回易伤保留升级", 3, 9, 3, 9, poor},
        {5, "轮回易伤保留升十级", 85, 100, 95, 0, unlocked},
        {5, "轮回易伤保留升十级", 86, 100, 86, 100, noBatch},
        {5, "轮回易伤保留升十级", 0, 99, 0, 99, poor},
        {6, "轮回混沌灵气保留升级", 0, 25, 1, 15, ok},
        {6, "轮回混沌灵气保留升十级", 85, 130, 95, 30, unlocked},
        {6, "轮回混沌灵气保留升十级", 90, 130, 90, 130, noBatch},
        {6, "轮回混沌灵气保留升级", 95, 10, 95, 10, top},
        {0, "伤害加成升十级", INT_MAX - 10, 100, INT_MAX, 0, ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " at " << c.level << " with " << c.essence);
        level(c.element) = c.level;
        rec().精魄 = c.essence;
        open();
        // Taken after the page has opened, so the comparison covers the click alone.
        const std::string before = json();
        click(op(c.element, c.button));
        EXPECT_EQ(tip(), c.tip);
        EXPECT_EQ(level(c.element), c.levelAfter);
        EXPECT_EQ(rec().精魄, c.essenceAfter);
        if (c.levelAfter == c.level && c.essenceAfter == c.essence) {
            EXPECT_EQ(changed(before), "") << "a refusal changes nothing";
        }
        EXPECT_EQ(text("LianYao/资源/精魄文本"), "精魄:" + std::to_string(c.essenceAfter))
            << "texts refreshed";
        click("LianYao/退出炼妖");
    }
}

TEST_F(Refining, CappedLinesReachTheirCeilings) {
    rec().精魄 = 100000;
    open();
    // Line 3 by batches to 89, then singles to 90.
    for (int i = 0; i < 20; ++i) click(op(3, "金币消耗减少升十级"));
    // Eight batches go through; the other twelve clicks are refused at 80 and cost nothing.
    EXPECT_EQ(level(3), 80);
    for (int i = 0; i < 20; ++i) click(op(3, "金币消耗减少升级"));
    EXPECT_EQ(level(3), 90);
    // Lines 5 and 6 reach 95: batches to 90, then singles.
    for (int i = 0; i < 20; ++i) click(op(5, "轮回易伤保留升十级"));
    EXPECT_EQ(level(5), 90);
    for (int i = 0; i < 20; ++i) click(op(5, "轮回易伤保留升级"));
    for (int i = 0; i < 200; ++i) click(op(6, "轮回混沌灵气保留升级"));
    EXPECT_EQ(level(5), 95);
    EXPECT_EQ(level(6), 95);
    EXPECT_EQ(rec().精魄, 100000 - 80 - 10 - 900 - 50 - 950);
}

TEST_F(Refining, LineTextsShowThePercentages) {
    const struct {
        int element, level;
        const char* node;
        const char* shown;
    } cases[] = {
        {0, 3, "伤害加成文本", "伤害加深+6%"},
        {1, 7, "金币加成文本", "金币加成+14%"},
        {2, 0, "灵气获得加成文本", "灵气获得加成+0%"},
        {3, 29, "金币消耗减少文本", "金币消耗减少+29%"},
        {5, 57, "轮回易伤保留文本", "轮回易伤保留57%--消耗10精魄"},
        {6, 95, "轮回混沌灵气保留文本", "轮回所有混沌之气保留95%--消耗10精魄"},
    };
    for (const auto& c : cases) level(c.element) = c.level;
    rec().精魄 = 4321;
    game::LianYao& page = open();
    for (const auto& c : cases)
        EXPECT_EQ(text("LianYao/炼妖" + std::to_string(c.element) + "/" + c.node), c.shown) << c.level;
    EXPECT_EQ(text("LianYao/资源/精魄文本"), "精魄:4321");
    // The level is set behind the page's back, so the refresh is called by hand; 100 levels at 2%
    // each show as 200%.
    level(0) = 100;
    page.UI刷新();
    EXPECT_EQ(text("LianYao/炼妖0/伤害加成文本"), "伤害加深+200%");
}

// The step from rung L costs 10 * (L + 1), 210 for all six, which leaves 5 of the starting
// essence. The seventh click has too little for any rung yet reports the full ladder, so here the
// ceiling is checked before the essence.
TEST_F(Refining, LadderUnlocksOneCurrencyAtATime) {
    const char* lines[] = {
        "解锁凡品混沌之气升级英雄-消耗10精魄",
        "解锁灵品混沌之气升级英雄-消耗20精魄",
        "解锁圣品混沌之气升级英雄-消耗30精魄",
        "解锁仙品混沌之气升级英雄-消耗40精魄",
        "解锁神品混沌之气升级英雄-消耗50精魄",
        "解锁混沌之气升级英雄-消耗60精魄",
        "已满级",
    };
    rec().精魄 = 10 + 20 + 30 + 40 + 50 + 60 + 5;
    open();
    for (int L = 0; L <= 6; ++L) {
        SCOPED_TRACE(L);
        EXPECT_EQ(level(4), L);
        EXPECT_EQ(text("LianYao/炼妖4/解锁文本"), lines[L]);
        click("LianYao/炼妖4/解锁升级英雄");
        EXPECT_EQ(tip(), L < 6 ? "解锁成功！" : "已升至满级");
    }
    EXPECT_EQ(level(4), 6);
    EXPECT_EQ(rec().精魄, 5);

    // Too little essence for the next rung.
    level(4) = 2;
    // One short of the 30 that the step from rung 2 to 3 costs.
    rec().精魄 = 29;
    click("LianYao/炼妖4/解锁升级英雄");
    EXPECT_EQ(tip(), "解锁失败！精魄不足！");
    EXPECT_EQ(level(4), 2);
    EXPECT_EQ(rec().精魄, 29);
}

// A negative level counts as 0: -7 is priced at 10 and becomes 1, not -6. Put raw into the
// ladder's price pattern it would give 10 * (-7 + 1) = -60, and paying that would add essence. A
// missing array element refuses the purchase and reads as 0.
TEST(RefiningRules, ADamagedLevelNeverPaysEssenceOut) {
    game::基础 r;
    r.精魄 = 50;
    r.灵魂加成数组[4] = -7;
    EXPECT_EQ(game::解锁文本(-7), "解锁凡品混沌之气升级英雄-消耗10精魄");
    EXPECT_EQ(game::解锁升级(r), game::炼妖结果::成功);
    EXPECT_EQ(r.精魄, 40);
    EXPECT_EQ(r.灵魂加成数组[4], 1);
    r.灵魂加成数组.resize(3);  // a record set from outside with a short array
    EXPECT_EQ(game::炼妖升级(r, game::k炼妖加成[3], false), game::炼妖结果::已达上限);
    EXPECT_EQ(r.精魄, 40);
    EXPECT_EQ(game::炼妖等级值(r, 5), 0);
}

}  // namespace
