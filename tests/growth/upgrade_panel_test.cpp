// The upgrade panel as the player uses it: open it on a hero, let a frame refresh it, press buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "growth/upgrade_rules.h"
#include "tests/growth/growth_fixture.h"

namespace {

using growthtest::PanelTest;

TEST_F(PanelTest, OpeningSelectsTheHeroAndOnlyAHeroThatExists) {
    rec().角色.push_back(game::新建主角());
    rec().角色[1].名字 = "青云";
    // Only indices 0 and 1 exist. An index past the end selects nothing, shows nothing and leaves
    // the tutorial alone.
    game::shengji::打开(5);
    EXPECT_EQ(game::选中的角色::数组下标, -1);
    EXPECT_FALSE(panel->node().activeSelf());
    EXPECT_EQ(rec().新手教程, 0);

    // The second hero is opened while the tutorial still stands at 0, so a wrong advance would
    // show. Opening the main hero next switches the panel over without closing it first.
    game::shengji::打开(1);
    EXPECT_EQ(rec().新手教程, 0) << "only the main hero's card advances the tutorial";
    EXPECT_TRUE(panel->node().activeSelf());
    EXPECT_EQ(text("角色名称"), "青云") << "texts are filled at once, before the next frame";

    game::shengji::打开(0);
    EXPECT_EQ(rec().新手教程, 1);
    EXPECT_EQ(game::选中的角色::数组下标, 0);

    click("dianji");
    EXPECT_EQ(game::选中的角色::数组下标, -1);
    EXPECT_FALSE(panel->node().activeSelf());
}

TEST_F(PanelTest, FirstRunMovesTheTutorialFromFiveToNine) {
    rec().新手教程 = 5;
    open();
    EXPECT_EQ(rec().新手教程, 9);
}

TEST_F(PanelTest, ShowsTheHerosFiguresInTheirFormats) {
    game::角色& h = hero();
    h.成长值 = 1.7;
    h.技能一等级 = 7;  // multiplier 0.7 + 1 is 1.7000000000000002 in binary
    h.技能二 = 20;
    h.攻击速度经验 = 7;
    // This is the 50% behind the attack figure: the hero's 10 is shown as 15.
    rec().奇物[0] = 50;
    open();
    EXPECT_EQ(text("属性/成长值"), "成长值:1.7");
    EXPECT_EQ(text("属性/角色等级"), "等级:0");
    EXPECT_EQ(text("属性/攻击力"), "攻击力:15<color=#00FF01FF>(50%)</color>");
    EXPECT_EQ(text("属性/攻击速度"), "攻击速度:4.000");
    EXPECT_EQ(text("属性/攻击力等级"), "攻击力等级:0");
    EXPECT_EQ(text("属性/攻击速度等级"), "攻击速度等级:0");
    EXPECT_EQ(text("属性/需要的兽肉文本"), "2");
    EXPECT_EQ(text("锁定/锁定文本"), "锁定");
    EXPECT_EQ(text("攻击力升级/增加的攻击力"), "增加的攻击力： 2");
    // The gain is round(1.7 × 1) = 2, and the first gold level costs 1 + 100 + 2 = 103.
    EXPECT_EQ(text("攻击力升级/升级攻击力所需金币"), "103");
    EXPECT_EQ(text("攻击力升级/升级消耗文本"), "金币");
    EXPECT_EQ(text("攻击速度升级/增加的攻击速度"), "增加的攻击速度： 0.1");
    EXPECT_EQ(text("攻击速度升级/升级攻击速度所需金币"), "7/10");
    EXPECT_EQ(text("技能/技能一/名称"), "天命之人LV:7");
    EXPECT_EQ(text("技能/技能一/描述"),
              "点击BOSS可以触发一次攻击，攻击增加【成长值*1.7】点攻击力，且自带所有【XXXX-聚】类技能效果。");
    EXPECT_EQ(text("技能/技能二/名称"), "天选之人LV:0");
    EXPECT_EQ(text("技能/技能二/描述"), "攻击增加【成长值*1】点的攻击力");
    EXPECT_EQ(text("技能/技能三/名称"), "无");
    EXPECT_EQ(text("技能/技能三/描述"), "该技能栏暂时没有技能，点击此处技能栏可以抽取技能。");

    // Figures as they change, at halves and far past the largest everyday numbers.
    h.成长值 = 3.5;
    h.攻击速度 = 0.1;
    h.是否锁定 = true;
    // Divided by 1.5 because the 50% bonus multiplies it back: 1.23456789e21 is shown as 12.346
    // times 10^20 (垓).
    h.攻击力 = 1.23456789e21 / 1.5;
    h.当前升级 = 1;
    // At 1000 levels the power term rules the price: 1.06^1000 is about 2.0224e25, shown as 20.224
    // times 10^24 (秭). The linear part, about a million, is lost in the rounding.
    h.升级次数[1] = 1000;
    frame();
    EXPECT_EQ(text("属性/需要的兽肉文本"), "4");
    EXPECT_EQ(text("属性/成长值"), "成长值:3.5");
    // Small intervals use another format than the 4.000 above: a space after the colon and no
    // padding zeros.
    EXPECT_EQ(text("属性/攻击速度"), "攻击速度: 0.1");
    EXPECT_EQ(text("属性/攻击力"), "攻击力:12.346垓<color=#00FF01FF>(50%)</color>");
    EXPECT_EQ(text("锁定/锁定文本"), "解锁");
    EXPECT_EQ(text("攻击力升级/升级攻击力所需金币"), "20.224秭");
}

TEST_F(PanelTest, SpeedButtonsAreEnabledOnlyAboveTwoTenths) {
    hero().攻击速度 = 0.25;
    // A full step would go from 0.25 to 0.15, so the level takes only 0.05 and lands on 0.2. It
    // still costs one pill and still counts as a level.
    hero().攻击速度成长 = 0.1;
    rec().疾风丹 = 2;
    open();
    plat::Button* exp = engine->find("shengji/面板/攻击速度升级/攻击速度升级按钮")->button();
    plat::Button* pill = engine->find("shengji/面板/攻击速度升级/疾风丹升级按钮")->button();
    EXPECT_TRUE(exp->interactable());
    EXPECT_TRUE(pill->interactable());
    click("攻击速度升级/疾风丹升级按钮");
    EXPECT_DOUBLE_EQ(hero().攻击速度, 0.2);
    EXPECT_EQ(rec().疾风丹, 1);
    EXPECT_EQ(hero().攻击速度等级, 1);
    frame();
    // The buttons are greyed by the refresh, not by the purchase, hence the frame() before this
    // check.
    EXPECT_FALSE(exp->interactable());
    EXPECT_FALSE(pill->interactable());
    // The press still reaches the handler, which checks the limit for itself: it shows the tip and
    // keeps the pill.
    click("攻击速度升级/疾风丹升级按钮");
    EXPECT_EQ(tip(), "攻速已达到极致，升级失败！");
    EXPECT_EQ(rec().疾风丹, 1);
}

TEST_F(PanelTest, ExperienceBuysASpeedLevel) {
    rec().新手教程 = 2;
    // The first level costs 10 and leaves 15. The second costs 20, which is why the text ends at
    // 15/20.
    hero().攻击速度经验 = 25;
    open();
    click("攻击速度升级/攻击速度升级按钮");
    EXPECT_EQ(rec().新手教程, 3);
    EXPECT_EQ(hero().攻击速度经验, 15);
    EXPECT_EQ(hero().攻击速度等级, 1);
    EXPECT_EQ(hero().等级, 1);
    EXPECT_DOUBLE_EQ(hero().攻击速度, 3.9);
    frame();
    EXPECT_EQ(text("攻击速度升级/升级攻击速度所需金币"), "15/20");
}

TEST_F(PanelTest, OneAttackLevelPaysTheLastRefreshedPrice) {
    rec().新手教程 = 1;
    hero().成长值 = 10;
    // Exactly the first price, 1 + 100 + 10, so a pool equal to the price must be enough.
    rec().金币 = 111;
    open();
    click("攻击力升级/攻击力升级按钮");
    EXPECT_EQ(rec().新手教程, 2);
    EXPECT_EQ(rec().金币, 0);
    EXPECT_EQ(hero().攻击力, 20);
    EXPECT_EQ(hero().攻击力等级, 1);
    EXPECT_EQ(hero().等级, 1);
    EXPECT_EQ(hero().升级次数[0], 1);

    // Until the next frame the button still asks the old price.
    rec().金币 = 111;
    // A refreshed price would be 1 + 200 + 20 = 221, which 111 gold could not pay; the purchase
    // goes through because the stored price is still 111.
    click("攻击力升级/攻击力升级按钮");
    EXPECT_EQ(rec().金币, 0);
    EXPECT_EQ(hero().攻击力等级, 2);
    frame();
    // With two levels bought, round(1.06^2) = 1, plus 200 and 100, makes 301; the gain at attack
    // level 2 is 10 × 3 = 30.
    EXPECT_EQ(panel->升级所需金币, 301 + 30);
}

TEST_F(PanelTest, CountersArePerCurrency) {
    hero().成长值 = 10;
    rec().灵魂加成数组[4] = 6;
    open();
    // Raises the levels directly, without a button press, so that only gold's counter moves. The
    // next currency must then still start at 101, the price for a counter of 0.
    for (int i = 0; i < 50; ++i) panel->提升一级();
    EXPECT_EQ(hero().升级次数[0], 50);
    click("攻击力升级/右边");
    frame();
    EXPECT_EQ(hero().当前升级, 1);
    EXPECT_EQ(text("攻击力升级/升级攻击力所需金币"), "101");
    EXPECT_EQ(text("攻击力升级/升级消耗文本"), "凡品混沌之气");
}

// A batch buys while the pool pays the next price and stops exactly where it runs out.
TEST_F(PanelTest, BatchStopsExactlyWhereTheMoneyRunsOut) {
    // Each pool is the sum of the prices it should pay plus what should be left. At half price
    // gold asks 55.5, 105.5, 155.5 and then 205.5, so the 205 left is half a coin short of a
    // fourth level.
    struct Case {
        const char* what;
        int currency;
        double reduction;
        double pool;
        int levels;
        double left;
    } cases[] = {
        // Growth 10: the attack term stays 10 for the whole batch, so gold prices run 111, 211, 311, 411.
        {"gold, three levels and one short of the fourth", 0, 0, 111 + 211 + 311 + 410, 3, 410},
        {"gold for exactly one level", 0, 0, 111, 1, 0},
        {"gold one short of the first level", 0, 0, 110, 0, 110},
        {"gold at half price", 0, 0.5, 55.5 + 105.5 + 155.5 + 205, 3, 205},
        {"chaos qi: 101, 201, 301, 401", 1, 0, 101 + 201 + 301 + 400, 3, 400},
        {"chaos qi ignores the reduction", 4, 0.9, 101 + 201, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The assignment replaces the hero array as well, so hero() is called again after it; a
        // reference kept from the previous case could dangle.
        rec() = game::新建记录(growthtest::fixedNow());
        rec().灵魂加成数组[4] = 6;
        hero().成长值 = 10;
        hero().当前升级 = c.currency;
        double* pool = game::货币池(rec(), c.currency);
        *pool = c.pool;
        game::全局属性加成::金币消耗减少 = c.reduction;
        open();
        // Taken after open(), because opening the main hero's panel moves a new record's tutorial
        // from 0 to 1 and would count as a change.
        std::string before = json();
        click("攻击力升级/一键升级攻击力");
        EXPECT_EQ(hero().攻击力等级, c.levels);
        EXPECT_EQ(hero().升级次数[size_t(c.currency)], c.levels);
        EXPECT_DOUBLE_EQ(*pool, c.left);
        if (c.levels == 0) {
            EXPECT_EQ(changed(before), "") << "a batch that cannot pay changes nothing";
        }
        EXPECT_EQ(tip(), "") << "a batch never shows a tip";
    }
    // The reduction is a global that renewing the record does not reset. The last case leaves it
    // at 0.9, which could make gold cheaper for tests that run later in this process.
    game::全局属性加成::金币消耗减少 = 0;
}

TEST_F(PanelTest, BatchCostsLessThanTheSameLevelsOneByOne) {
    hero().成长值 = 10;
    // Exactly 111 + 211 + 311, the batch prices of three levels.
    rec().金币 = 633;
    open();
    click("攻击力升级/一键升级攻击力");
    EXPECT_EQ(hero().攻击力等级, 3);
    EXPECT_EQ(rec().金币, 0);
    EXPECT_EQ(hero().攻击力, 10 + 10 + 20 + 30) << "each level's gain still grows with the attack level";

    rec() = game::新建记录(growthtest::fixedNow());
    hero().成长值 = 10;
    rec().金币 = 633;
    open();
    for (int i = 0; i < 3; ++i) {
        click("攻击力升级/攻击力升级按钮");
        // Refreshes the price between presses. Without it each press would pay the old 111, and
        // all three levels would go through.
        frame();
    }
    // After 111 and 221 there are 301 left, so the third press, at 331, is refused.
    EXPECT_EQ(hero().攻击力等级, 2) << "one by one the prices are 111, 221, 331";
    EXPECT_EQ(rec().金币, 633 - 111 - 221);
}

TEST_F(PanelTest, CurrencyChoiceStaysWithinWhatRefiningUnlocked) {
    // The value is the highest currency index the hero may choose: two presses to the right reach
    // 2, the limit itself.
    rec().灵魂加成数组[4] = 2;
    open();
    click("攻击力升级/左边");
    EXPECT_EQ(hero().当前升级, 0) << "no wrap below gold";
    click("攻击力升级/右边");
    click("攻击力升级/右边");
    EXPECT_EQ(hero().当前升级, 2);
    plat::Image* icon = engine->find("shengji/面板/攻击力升级/升级图标")->image();
    EXPECT_EQ(icon->sprite(), "UI/Quest_115");
    EXPECT_EQ(icon->color(), (plat::Color{0, 255, 0, 255}));
    // Read with no frame() after the press: the button updates the icon and this text itself.
    EXPECT_EQ(text("攻击力升级/升级消耗文本"), "灵品混沌之气");
    click("攻击力升级/左边");
    EXPECT_EQ(hero().当前升级, 1);
    EXPECT_EQ(icon->color(), (plat::Color{255, 255, 255, 255}));

    rec().灵魂加成数组[4] = 6;
    // Sets the last index directly; 右边 must then go to 0 and not to 7, which has no currency.
    hero().当前升级 = 6;
    click("攻击力升级/右边");
    EXPECT_EQ(hero().当前升级, 0) << "the highest currency wraps to gold";
    EXPECT_EQ(icon->sprite(), "UI/UI_Graphic_Resource_Coins");
    EXPECT_EQ(text("攻击力升级/升级消耗文本"), "金币");
}

// Every refusal is a tip (or nothing) and leaves the record byte for byte as it was.
TEST_F(PanelTest, RefusalsChangeNothing) {
    // An empty tip stands for a refusal without any message. setUp works on a new record before
    // the panel opens, so the first refresh already sees its values.
    struct Case {
        const char* button;
        std::function<void(game::基础&)> setUp;
        const char* tip;
    } cases[] = {
        {"攻击力升级/攻击力升级按钮", [](game::基础& r) { r.金币 = 101; }, "资源不足！"},  // price 102
        {"攻击力升级/攻击力升级按钮", [](game::基础& r) { r.角色[0].当前升级 = 3; }, "资源不足！"},
        {"攻击力升级/一键升级攻击力", [](game::基础& r) { r.金币 = 101; }, ""},
        {"攻击速度升级/攻击速度升级按钮", [](game::基础& r) { r.角色[0].攻击速度经验 = 9; },
         "攻速经验不足，升级失败！"},
        {"攻击速度升级/疾风丹升级按钮", [](game::基础& r) { r.疾风丹 = 0; }, "缺少疾风丹，升级失败！"},
        {"攻击速度升级/疾风丹升级按钮",
         [](game::基础& r) {
             r.疾风丹 = 3;
             r.角色[0].攻击速度 = 0.2;
         },
         "攻速已达到极致，升级失败！"},
        {"攻击力升级/右边", [](game::基础& r) { r.灵魂加成数组[4] = 0; },
         "尚未解锁！炼妖处可解锁新的升级方式。"},
        // A currency index from outside the table buys nothing, however rich the hero is.
        {"攻击力升级/攻击力升级按钮",
         [](game::基础& r) {
             // Far more than any price here, so that lack of gold cannot be the reason nothing is
             // bought.
             r.金币 = 1e30;
             r.角色[0].当前升级 = 7;
         },
         ""},
        {"攻击力升级/一键升级攻击力",
         [](game::基础& r) {
             r.金币 = 1e30;
             r.角色[0].当前升级 = -1;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " → " + c.tip);
        rec() = game::新建记录(growthtest::fixedNow());
        // Past the tutorial steps that the attack and speed buttons advance; an advance would
        // itself change the record.
        rec().新手教程 = 10;
        c.setUp(rec());
        open();
        engine->loop().advanceSteps(200);  // the last tip has gone
        // A tip left from the case before could pass for this one's, or spoil a case that expects
        // none.
        ASSERT_EQ(tip(), "");
        std::string before = json();
        click(c.button);
        EXPECT_EQ(changed(before), "");
        EXPECT_EQ(tip(), c.tip);
        frame();
        EXPECT_EQ(changed(before), "") << "nor does the refresh after it";
    }
}

TEST_F(PanelTest, LockTogglesAndRenameOpensTheDialogOnTop) {
    open();
    click("锁定");
    EXPECT_TRUE(hero().是否锁定);
    // The label names what the next press does, so a locked hero shows 解锁 (unlock). It changes
    // with the press, without a frame.
    EXPECT_EQ(text("锁定/锁定文本"), "解锁");
    click("锁定");
    EXPECT_FALSE(hero().是否锁定);
    EXPECT_EQ(text("锁定/锁定文本"), "锁定");

    // The roster registers the rename dialog; a stand-in of the same name shows where it goes.
    engine->registerTemplate("改名",
                             [](plat::Node& parent) -> plat::Node& { return parent.addChild("改名"); });
    click("改名");
    plat::Node* dialog = engine->find("改名");
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(dialog->siblingIndex(), panel->node().siblingIndex()) << "after the panel, so it covers it";
}

TEST_F(PanelTest, ClosesItselfWhenItsHeroIsGone) {
    rec().角色.push_back(game::新建主角());
    rec().角色.push_back(game::新建主角());
    open(2);
    ASSERT_TRUE(panel->node().activeSelf());
    // Index 2 now lies past the end of the array; the next refresh must notice that before it
    // reads the hero.
    rec().角色.pop_back();
    frame();
    EXPECT_EQ(game::选中的角色::数组下标, -1);
    EXPECT_FALSE(panel->node().activeSelf());
    // A button pressed in the same frame as the dismissal finds no hero and changes nothing.
    open(1);
    rec().角色.pop_back();
    // Enough gold for many levels, so only the missing hero can stop the batch. No frame() runs
    // before the press, which leaves the check to the button's handler; that also closes the
    // panel.
    rec().金币 = 1e9;
    std::string before = json();
    click("攻击力升级/一键升级攻击力");
    EXPECT_EQ(changed(before), "");
    EXPECT_FALSE(panel->node().activeSelf());
}

}  // namespace
