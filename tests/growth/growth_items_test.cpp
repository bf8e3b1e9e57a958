// Growth items on the upgrade panel: the effect of each item, the meat price of the last refresh, the
// refusals, the buttons that repeat while held, and the sacrifice of attack-speed experience.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/number_format.h"
#include "growth/growth_items.h"
#include "growth/hold_repeat.h"
#include "growth/sacrifice.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "tests/common/notation.h"
#include "tests/growth/growth_fixture.h"

namespace {

using growthtest::PanelTest;

constexpr const char* kSheet = "shengji/成长道具/面板/";

class ItemsTest : public PanelTest {
  protected:
    plat::Node* sheet(const std::string& path) { return engine->find(kSheet + path); }
    void use(const std::string& row, const std::string& op) {
        plat::Node* n = sheet(row + "/" + op);
        ASSERT_NE(n, nullptr) << row << "/" << op;
        n->button()->click();
    }
    // The draw the next growth item will make, from a copy of the engine's generator.
    double nextDraw() {
        plat::Random copy = engine->random();
        return game::限制小数点(double(copy.range(0.01f, 1.0f)));
    }
    // A button of the tool bar below the panel's card.
    void tool(const std::string& name) {
        plat::Node* n = engine->find("shengji/" + name);
        ASSERT_NE(n, nullptr) << name;
        n->button()->click();
    }
    // One frame of 1/60 s, with whatever fixed steps fall inside it.
    void oneFrame() { engine->loop().advanceTicks(5); }
};

TEST(GrowthRules, EachItemsEffectOnGrowthAndAttack) {
    struct Case {
        const char* what;
        void (*apply)(game::角色&);
        int level;
        double growth, attack;
        double growthAfter, attackAfter;
    } cases[] = {
        {"growth 0.5 at level 10", [](game::角色& h) { game::增加成长(h, 0.5); }, 10, 1, 100, 1.5,
         100 + 10 * 5 + 500},
        {"growth 0.5 at level 0", [](game::角色& h) { game::增加成长(h, 0.5); }, 0, 1, 100, 1.5, 600},
        {"growth 0.25 at level 3, halves to even", [](game::角色& h) { game::增加成长(h, 0.25); }, 3, 1, 0,
         1.25, 3 * 1 + 250},  // round(0.75) = 1
        {"middle pill at level 7", game::中级潜力丹效果, 7, 2, 100, 3, 100 + 49 + 1000},
        {"high pill at level 7", game::高级潜力丹效果, 7, 2, 100, 12, 100 + 490 + 10000},
        {"middle pill past the int range", game::中级潜力丹效果, 100000, 2, 0, 3, 1e10 + 1000},
        {"high pill past the int range", game::高级潜力丹效果, 100000, 2, 0, 12, 1e11 + 10000},
        {"attack pill", game::攻击丹效果, 4, 2.5, 100, 2.5, 100 + 12},  // round(2.5 × 5) = 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::角色 h = game::新建主角();
        h.攻击力等级 = c.level;
        h.成长值 = c.growth;
        h.攻击力 = c.attack;
        c.apply(h);
        EXPECT_DOUBLE_EQ(h.成长值, c.growthAfter);
        EXPECT_DOUBLE_EQ(h.攻击力, c.attackAfter);
    }
}

TEST(GrowthRules, DrawsLieOnTheHundredthsBetweenOneHundredthAndOne) {
    plat::Random rnd(3);
    for (int i = 0; i < 2000; ++i) {
        const double g = game::成长抽取(rnd);
        ASSERT_GE(g, 0.01);
        ASSERT_LE(g, 1.0);
        ASSERT_EQ(g, std::round(g * 100) / 100) << g;
    }
}

TEST_F(ItemsTest, MeatPaysThePriceOfTheLastRefreshAndGrowsTheHero) {
    struct Case {
        double growth;
        double price;
    } cases[] = {{2.5, 2}, {3.5, 4}, {0.4, 0}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.growth);
        game::角色& h = hero();
        h.成长值 = c.growth;
        h.攻击力等级 = 10;
        h.攻击力 = 1000;
        rec().兽肉 = 100;
        open();
        tool("打开成长道具");
        frame();
        EXPECT_EQ(engine->find(std::string(kSheet) + "道具0/需要的兽肉")->text()->text(),
                  "消耗:" + std::to_string(int(c.price)));
        const double g = nextDraw();
        use("道具0", "提高成长值");
        EXPECT_EQ(rec().兽肉, 100 - c.price);
        EXPECT_DOUBLE_EQ(h.成长值, c.growth + g);
        EXPECT_EQ(h.攻击力, 1000 + 10 * plat::roundHalfEven(g * 10) + plat::roundHalfEven(g * 1000));
        EXPECT_EQ(tip(), "提升成功！");
    }
}

TEST_F(ItemsTest, PillsAreSpentOneAtATime) {
    rec().潜力丹 = 2;
    rec().中级潜力丹 = 2;
    rec().高级潜力丹 = 2;
    rec().攻击丹 = 2;
    game::角色& h = hero();
    h.攻击力等级 = 7;
    h.成长值 = 2;
    h.攻击力 = 100;
    open();
    tool("打开成长道具");
    frame();
    EXPECT_EQ(engine->find(std::string(kSheet) + "道具1/数量")->text()->text(), "拥有:2");

    const double g = nextDraw();
    use("道具1", "潜力丹提高成长值");
    EXPECT_EQ(rec().潜力丹, 1);
    EXPECT_EQ(tip(), "提升成功！");
    const double afterDraw = 100 + 7 * plat::roundHalfEven(g * 7) + plat::roundHalfEven(g * 1000);
    EXPECT_EQ(h.攻击力, afterDraw);

    use("道具2", "使用中级潜力丹");
    EXPECT_EQ(rec().中级潜力丹, 1);
    EXPECT_EQ(h.攻击力, afterDraw + 49 + 1000);
    EXPECT_EQ(tip(), "中级潜力使用成功！");

    use("道具3", "使用高级潜力丹");
    EXPECT_EQ(rec().高级潜力丹, 1);
    EXPECT_EQ(h.攻击力, afterDraw + 49 + 1000 + 490 + 10000);
    EXPECT_DOUBLE_EQ(h.成长值, 2 + g + 1 + 10);
    EXPECT_EQ(tip(), "高级潜力丹使用成功！");

    // An attack pill is a free level: the per-currency counter, and with it the gold price, stays.
    frame();
    const double price = panel->升级所需金币;
    const double attack = h.攻击力;
    use("道具4", "使用攻击丹");
    EXPECT_EQ(rec().攻击丹, 1);
    EXPECT_EQ(h.攻击力等级, 8);
    EXPECT_EQ(h.等级, 1);
    EXPECT_EQ(h.升级次数, std::vector<int>(7, 0));
    EXPECT_EQ(h.攻击力, attack + plat::roundHalfEven(h.成长值 * 8));
    EXPECT_EQ(tip(), "攻击丹使用成功！");
    frame();
    EXPECT_EQ(panel->升级所需金币 - plat::roundHalfEven(h.成长值 * 9),
              price - plat::roundHalfEven(h.成长值 * 8))
        << "only the attack term of the price moved";
}

TEST_F(ItemsTest, RefusalsShowTheirTipAndChangeNothing) {
    struct Case {
        const char* row;
        const char* op;
        const char* tip;
    } cases[] = {
        {"道具0", "提高成长值", "兽肉不足！"},
        {"道具1", "潜力丹提高成长值", "潜力丹不足！"},
        {"道具2", "使用中级潜力丹", "中级潜力丹不足，升级失败(炼丹获得)"},
        {"道具3", "使用高级潜力丹", "高级潜力丹不足，升级失败(炼丹获得)"},
        {"道具4", "使用攻击丹", "攻击丹不足，升级失败(炼丹获得)"},
    };
    hero().成长值 = 5;
    rec().兽肉 = 4;
    open();
    tool("打开成长道具");
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        const std::string before = json();
        use(c.row, c.op);
        EXPECT_EQ(tip(), c.tip);
        EXPECT_EQ(changed(before), "");
    }
}

TEST_F(ItemsTest, MeatGrowthMovesTheTutorialFromThreeToFour) {
    rec().新手教程 = 3;
    rec().兽肉 = 0;
    hero().成长值 = 5;
    open();
    panel->提高成长值();
    EXPECT_EQ(rec().新手教程, 4) << "the step moves before the payment is checked";
    EXPECT_EQ(tip(), "兽肉不足！");
}

// Held: the first repeat on the 61st frame, then one every second frame, until the pointer comes up.
TEST_F(ItemsTest, HeldButtonsRepeatOnFramesSixtyOneSixtyThreeAndSoOn) {
    rec().潜力丹 = 100;
    open();
    tool("打开成长道具");
    frame();
    plat::Node* button = sheet("道具1/潜力丹提高成长值");
    button->pointer()->press();
    std::vector<int> uses;
    for (int f = 1; f <= 70; ++f) {
        const int before = rec().潜力丹;
        oneFrame();
        if (rec().潜力丹 != before) uses.push_back(f);
    }
    EXPECT_EQ(uses, (std::vector<int>{61, 63, 65, 67, 69}));
    button->pointer()->release();
    const int left = rec().潜力丹;
    for (int f = 0; f < 100; ++f) oneFrame();
    EXPECT_EQ(rec().潜力丹, left) << "released, it repeats no more";

    // Pressed again, the count starts over.
    button->pointer()->press();
    for (int f = 0; f < 60; ++f) oneFrame();
    EXPECT_EQ(rec().潜力丹, left);
    oneFrame();
    EXPECT_EQ(rec().潜力丹, left - 1);
    button->pointer()->release();
}

TEST_F(ItemsTest, HeldWithNoneLeftRepeatsTheRefusalEverySecondFrame) {
    rec().中级潜力丹 = 0;
    open();
    tool("打开成长道具");
    frame();
    const std::string before = json();
    plat::Node* button = sheet("道具2/使用中级潜力丹");
    button->pointer()->press();
    std::vector<int> tips;
    for (int f = 1; f <= 66; ++f) {
        engine->find("文本提示文本")->text()->setText({});
        oneFrame();
        if (!tip().empty()) tips.push_back(f);
    }
    button->pointer()->release();
    EXPECT_EQ(tips, (std::vector<int>{61, 63, 65}));
    EXPECT_EQ(changed(before), "");
}

TEST_F(ItemsTest, HeldWindPillButtonRepeatsTheSpeedLevel) {
    rec().疾风丹 = 10;
    open();
    plat::Node* button = engine->find("shengji/面板/攻击速度升级/疾风丹升级按钮");
    ASSERT_NE(button->pointer(), nullptr);
    button->pointer()->press();
    for (int f = 0; f < 63; ++f) oneFrame();
    button->pointer()->release();
    EXPECT_EQ(rec().疾风丹, 8);
    EXPECT_EQ(hero().攻击速度等级, 2);
}

TEST_F(ItemsTest, SheetShowsTheHeroAndTheCounts) {
    game::角色& h = hero();
    h.成长值 = 1.256;
    h.攻击力 = 123456;
    rec().兽肉 = 54321;
    rec().攻击丹 = 7;
    open();
    tool("打开成长道具");
    frame();
    auto t = [&](const std::string& p) { return engine->find(kSheet + p)->text()->text(); };
    EXPECT_EQ(t("当前/当前成长值"), "成长值:1.26");
    EXPECT_EQ(t("当前/当前攻击力"), "攻击力:" + game::shoushang::数值转换(123456, 3));
    EXPECT_EQ(t("道具0/数量"), "拥有:" + game::shoushang::数值转换(54321, 2));
    EXPECT_EQ(t("道具4/数量"), "拥有:7");
    engine->find(std::string(kSheet) + "关闭")->button()->click();
    EXPECT_FALSE(engine->find("shengji/成长道具")->activeSelf());
}

TEST_F(ItemsTest, SheetClosesWithThePanel) {
    open();
    tool("打开成长道具");
    frame();
    EXPECT_TRUE(engine->find("shengji/成长道具")->activeInHierarchy());
    click("dianji");
    frame();
    game::shengji::打开(0);
    frame();
    EXPECT_FALSE(engine->find("shengji/成长道具")->activeSelf()) << "the next opening shows the panel itself";
}

TEST_F(ItemsTest, SacrificeGivesExperienceForClearQi) {
    game::角色& h = hero();
    h.攻击速度经验 = 1500;
    h.成长值 = 1.255;
    h.攻击速度 = 3.14159;
    h.等级 = 12;
    rec().清源之气 = 5;
    open();
    tool("打开祭献经验");
    plat::Node* p = engine->find("shengji/祭献经验");
    ASSERT_NE(p, nullptr);
    auto t = [&](const char* path) { return p->find(std::string("面板/属性/") + path)->text()->text(); };
    EXPECT_EQ(t("角色名"), "角色名:主角");
    EXPECT_EQ(t("等级"), "等级:12");
    EXPECT_EQ(t("成长值"), "成长值:1.26");  // "#0.00" rounds the 15-digit form half away from zero
    EXPECT_EQ(t("攻击速度"), "攻击速度:3.14");
    EXPECT_EQ(t("可用攻速经验"), "可用攻速经验:1500");

    game::祭献经验& s = *p->getComponent<game::祭献经验>();
    s.祭献一千经验();
    EXPECT_EQ(h.攻击速度经验, 500);
    EXPECT_EQ(rec().清源之气, 1005);
    EXPECT_EQ(tip(), "成功祭献1000攻速经验");
    EXPECT_EQ(t("可用攻速经验"), "可用攻速经验:500");

    std::string before = json();
    s.祭献一千经验();
    EXPECT_EQ(tip(), "角色经验不足，祭献失败！");
    EXPECT_EQ(changed(before), "");

    h.攻击速度经验 = 37;
    s.祭献全部经验();
    EXPECT_EQ(h.攻击速度经验, 0);
    EXPECT_EQ(rec().清源之气, 1042);
    EXPECT_EQ(tip(), "成功祭献37攻速经验");

    before = json();
    s.祭献全部经验();
    EXPECT_EQ(tip(), "角色经验不足一点，献祭失败！");
    EXPECT_EQ(changed(before), "");
    s.退出();
    frame();
    EXPECT_EQ(engine->find("shengji/祭献经验"), nullptr);
}

TEST_F(ItemsTest, TheSacrificeTipAndExperienceReadInTheChosenNotation) {
    game::角色& h = hero();
    open();
    tool("打开祭献经验");
    plat::Node* p = engine->find("shengji/祭献经验");
    ASSERT_NE(p, nullptr);
    game::祭献经验& s = *p->getComponent<game::祭献经验>();
    plat::Text& left = *p->find("面板/属性/可用攻速经验")->text();
    struct Case {
        game::记法 notation;
        const char *left, *tip;
    } cases[] = {
        {game::记法::标准, "可用攻速经验:54321", "成功祭献54321攻速经验"},
        {game::记法::简洁, "可用攻速经验:5.43万", "成功祭献5.43万攻速经验"},
        {game::记法::科学, "可用攻速经验:5.43e4", "成功祭献5.43e4攻速经验"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        drivertest::记法之下 n(c.notation);
        h.攻击速度经验 = 55321;
        s.祭献一千经验();
        EXPECT_EQ(left.text(), c.left);
        s.祭献全部经验();
        EXPECT_EQ(tip(), c.tip);
    }
}

}  // namespace
