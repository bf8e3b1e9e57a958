// Recruitment: the panel's texts and prices, the roll of a new hero on both paths, the refusals, and
// the result card that lets the new hero go again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/number_text.h"
#include "platform/random.h"
#include "roster/hero_ref.h"
#include "roster/recruit.h"
#include "tests/roster/roster_fixture.h"

namespace {

using rostertest::RosterTest;
using rostertest::英雄;

// A price is 10 × level × level, so level 5 costs 5 × 5 × 10 = 250. The last row shows why the sum
// must run in double: the largest int level gives about 4.6e19, which is beyond even a 64-bit
// integer.
TEST(RecruitRules, PricesAreTheLevelSquaredTimesTenInDouble) {
    struct Case {
        int level;
        double price;
    } cases[] = {{1, 10},       {5, 250},        {30, 9000},
                 {180, 324000}, {50000, 2.5e10}, {2147483647, 4.611686014132420e19}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(game::招募价格(c.level), c.price) << c.level;
}

// A growth below 1 refunds a flat 1. From 1 up the refund is growth / 10, rounded with halves
// going to the even number: 15 gives 1.5 and so 2, 25 gives 2.5 and also 2, 35 gives 3.5 and so 4.
// A growth of exactly 1 gives 0.1 and refunds nothing, less than 0.999 does.
TEST(RecruitRules, RefundsOfALetGoHero) {
    struct Case {
        double growth;
        double meat;
    } cases[] = {{0.5, 1}, {0.8, 1}, {0.999, 1}, {1, 0}, {14.9, 1}, {15, 2}, {25, 2}, {35, 4}, {1234.5, 123}};
    for (const Case& c : cases) {
        game::角色 h = 英雄("甲", c.growth);
        EXPECT_EQ(game::兽肉退款(h), c.meat) << c.growth;
    }
}

// A skill at or below the best stage adds nothing, and halves are dropped: 17 against stage 10
// gives 7 / 2 = 3. In the last row each skill is worth 1073741823, and three of those pass the int
// range, so the sum stops at 2147483647.
TEST(RecruitRules, SkillPillRefundCountsOnlyLevelsAboveTheBestStage) {
    struct Case {
        int best, l1, l2, l3, pills;
    } cases[] = {
        {10, 15, 3, 12, 3},  // (15 - 10) / 2 + (12 - 10) / 2
        {10, 17, 10, 10, 3},
        {10, 10, 10, 10, 0},
        {1, 1, 1, 1, 0},
        {0, 2147483647, 2147483647, 2147483647, 2147483647},  // saturates instead of overflowing
    };
    for (const Case& c : cases) {
        game::角色 h = 英雄("甲");
        h.技能一等级 = c.l1;
        h.技能二等级 = c.l2;
        h.技能三等级 = c.l3;
        EXPECT_EQ(game::技能丹退款(h, c.best), c.pills) << c.best << " " << c.l1;
    }
}

TEST_F(RosterTest, PanelShowsLevelPriceAndMeat) {
    rec().招募等级 = 5;
    rec().通关最大关卡数 = 12;
    rec().兽肉 = 1234.5;
    click("背景/显示招募");
    EXPECT_TRUE(shown("背景/yongbing"));
    EXPECT_FALSE(shown("背景/yongbing/购买提示"));
    // The panel's texts are read after a step, here and after the later change to the record.
    step();
    EXPECT_EQ(text(std::string(kPanel) + "招募等级文本"), "招募等级:5(12)");
    EXPECT_EQ(text(std::string(kPanel) + "价格/需要的兽肉"), "250");
    EXPECT_EQ(text(std::string(kPanel) + "价格/兽肉"), "1234.5");
    click(std::string(kPanel) + "英雄");
    EXPECT_TRUE(shown("背景/yongbing/购买提示"));
    // No step lies between the click and this read, so opening the prompt must itself fill in the
    // price.
    EXPECT_EQ(text(std::string(kPrompt) + "兽肉1"), "250");
    click(std::string(kPrompt) + "取消购买");
    EXPECT_FALSE(shown("背景/yongbing/购买提示"));

    // A level far past every stage still prices as a whole number, not an overflowed int.
    rec().招募等级 = 100000;
    step();
    EXPECT_EQ(text(std::string(kPanel) + "价格/需要的兽肉"), "100000000000");
}

// The methods are called directly, so the limits tested are those of the methods and not of a
// disabled button.
TEST_F(RosterTest, LevelButtonsStayBetweenOneAndTheBestStage) {
    rec().通关最大关卡数 = 3;
    rec().招募等级 = 1;
    game::yongbing& p = *game::yongbing::instance;
    p.减少招募等级();
    EXPECT_EQ(rec().招募等级, 1);
    // Five raises from level 1 with best stage 3 give 2, 3, 3, 3, 3: the extra ones are ignored.
    for (int i = 0; i < 5; ++i) p.增加招募等级();
    EXPECT_EQ(rec().招募等级, 3);
    p.减少招募等级();
    EXPECT_EQ(rec().招募等级, 2);
}

// The test replays each recruitment on a copy of the random generator. Every draw moves the
// generator on, so the checks below must draw in the same order and with the same bounds as the
// recruitment does; swapping two draws on either side breaks the comparison.
TEST_F(RosterTest, RecruitRollsInOrderNameGrowthIntervalStepTalent) {
    rec().兽肉 = 1000;
    rec().招募等级 = 1;
    rec().通关最大关卡数 = 1;
    for (int n = 1; n <= 4; ++n) {
        // The copy is taken before the purchase and by value, so drawing from it leaves the
        // engine's own generator alone. A new copy each pass keeps the passes independent.
        plat::Random copy = engine->random();
        ASSERT_TRUE(game::yongbing::instance->确定购买("兽肉"));
        // The reference is taken anew each pass because adding a hero may move the vector's
        // storage.
        const game::角色& h = rec().角色.back();
        EXPECT_EQ(rec().角色.size(), size_t(1 + n));
        EXPECT_EQ(rec().兽肉, 1000 - 10 * n);
        EXPECT_EQ(game::yongbing::instance->属性成长, 2);

        EXPECT_EQ(h.名字.value_or(""), std::string(game::k招募名字[size_t(copy.range(0, 74))]));
        // The draw is a float, and it is widened to double before rounding to three decimals:
        // 1.23456 becomes 1235 / 1000 = 1.235. Drawing a double here would not reproduce the same
        // value.
        const float g = copy.range(0.2f, 3.0f);
        EXPECT_EQ(h.成长值, plat::roundHalfEven(double(g) * 1000) / 1000);
        EXPECT_GE(h.成长值, 0.2);
        EXPECT_LE(h.成长值, 3.0);
        // Attack comes from the growth already rounded, so a growth of 1.235 gives 1235.
        EXPECT_EQ(h.攻击力, plat::roundHalfEven(h.成长值 * 1000));
        // Both speed figures are whole-number draws that are then divided: 50 becomes an interval
        // of 5.0 here and a step of 0.05 below. Dividing the same way on both sides lets the test
        // compare exactly.
        const int k = copy.range(50, 101);
        EXPECT_EQ(h.基础攻击速度, k / 10.0);
        EXPECT_EQ(h.攻击速度, h.基础攻击速度);
        EXPECT_EQ(h.攻击速度成长, copy.range(50, 101) / 1000.0);
        EXPECT_EQ(h.技能一, copy.range(1, 37));
        EXPECT_NE(h.技能一, 0);
        EXPECT_EQ(h.技能二, -1);
        EXPECT_EQ(h.技能三, -1);
        EXPECT_EQ(h.技能一等级, 1);
        EXPECT_EQ(h.技能二等级, 1) << "empty slots carry the recruit level too";
        EXPECT_EQ(h.技能三等级, 1);
        EXPECT_FALSE(h.是否上阵);
        EXPECT_FALSE(h.是否锁定);
        EXPECT_EQ(h.升级次数, std::vector<int>(7, 0));
        EXPECT_EQ(h.等级, 0);
        EXPECT_EQ(h.攻击速度经验, 0);
        // The main hero has ID 0, so the IDs alternate 1, 0, 1, …
        EXPECT_EQ(h.ID, n % 2);
    }
    EXPECT_EQ(cards().size(), 4u) << "one result card per recruitment";
}

// The two levels are set apart on purpose: growth must follow best stage 50, while the skill level
// still follows recruit level 7.
TEST_F(RosterTest, DiamondRecruitTakesNoMeatAndRollsFromTheBestStage) {
    rec().兽肉 = 0;
    rec().招募等级 = 7;
    rec().通关最大关卡数 = 50;
    // The roster starts with the main hero, so the size check ends the loop after 19 recruits. A
    // twentieth would be refused as over the limit and would fail the assertion.
    for (int n = 0; n < 20 && rec().角色.size() < 20; ++n) {
        ASSERT_TRUE(game::yongbing::instance->确定购买("钻石"));
        const game::角色& h = rec().角色.back();
        EXPECT_EQ(game::yongbing::instance->属性成长, 150);
        EXPECT_GE(h.成长值, 15);
        EXPECT_LE(h.成长值, 200);
        EXPECT_EQ(h.技能一等级, 7);
    }
    EXPECT_EQ(rec().兽肉, 0);
}

TEST_F(RosterTest, ConfirmedRecruitShowsTheCard) {
    // Ten is exactly the price at level 1, so a balance equal to the price has to be enough.
    rec().兽肉 = 10;
    click("背景/显示招募");
    click(std::string(kPanel) + "英雄");
    // A true result only says that the button could be pressed; the card count below shows that
    // the purchase went through.
    EXPECT_TRUE(click(std::string(kPrompt) + "确定购买"));
    EXPECT_FALSE(shown("背景/yongbing/购买提示"));
    ASSERT_EQ(cards().size(), 1u);
    // This reference points into the roster vector, so no hero may be added or removed while it is
    // in use.
    const game::角色& h = rec().角色[1];
    const std::string card = "背景/yongbingxianshi/面板/属性/";
    EXPECT_EQ(text(card + "角色名"), "角色名:" + h.名字.value_or(""));
    EXPECT_EQ(text(card + "成长值"), "成长值:" + plat::formatGeneral(h.成长值));
    EXPECT_EQ(text(card + "攻击力"), "攻击力:" + plat::formatGeneral(h.攻击力));
    EXPECT_EQ(text(card + "基础攻击速度"), "基础攻击速度:" + plat::formatGeneral(h.基础攻击速度));
    EXPECT_EQ(text(card + "攻击速度成长"), "攻击速度成长:" + plat::formatGeneral(h.攻击速度成长));
    EXPECT_EQ(text(card + "天赋技能"), "天赋技能:" + game::全局技能::技能[size_t(h.技能一)].技能名称);
    click("背景/yongbingxianshi/面板/退出");
    step();
    EXPECT_TRUE(cards().empty());
    EXPECT_EQ(rec().角色.size(), 2u) << "closing the card keeps the hero";
}

TEST_F(RosterTest, RefusalsShowTheirTipAndChangeNothing) {
    // The hero count includes the main hero. The full-roster rows pair plenty of meat with the
    // meat purchase and none with the diamond one, so only the roster size can explain the
    // refusal.
    struct Case {
        const char* what;
        int heroes;
        double meat;
        const char* currency;
        const char* tip;
    } cases[] = {
        {"meat short by one", 1, 9, "兽肉", "购买失败！兽肉不足！"},
        {"no meat at all", 1, 0, "兽肉", "购买失败！兽肉不足！"},
        {"full roster, meat", 20, 1e9, "兽肉", "英雄数量已达上限，请出售多余的英雄！"},
        {"full roster, diamonds", 20, 0, "钻石", "英雄数量已达上限，请出售多余的英雄！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        roster({});
        for (int i = 1; i < c.heroes; ++i) rec().角色.push_back(英雄("乙" + std::to_string(i)));
        rec().兽肉 = c.meat;
        rec().招募等级 = 1;
        // Neighbouring cases expect the same text, so a tip left from the case before could hide a
        // missing one.
        clearTip();
        game::yongbing::instance->英雄(0);
        // The snapshot is taken after the prompt call, so the comparison covers the confirmation
        // alone, over the whole record as text.
        const std::string before = json();
        EXPECT_FALSE(game::yongbing::instance->确定购买(c.currency));
        EXPECT_EQ(tip(), c.tip);
        EXPECT_EQ(json(), before);
        EXPECT_FALSE(shown("背景/yongbing/购买提示")) << "a refusal hides the prompt";
        EXPECT_TRUE(cards().empty());
    }
}

// The main hero and 18 others make 19, one below the limit of 20. The second purchase fails for
// want of room, not meat, as 90 is still left.
TEST_F(RosterTest, NineteenHeroesTakeOneMoreAndThenTheRosterIsFull) {
    for (int i = 1; i < 19; ++i) rec().角色.push_back(英雄("乙" + std::to_string(i)));
    rec().兽肉 = 100;
    EXPECT_TRUE(game::yongbing::有空位());
    EXPECT_TRUE(game::yongbing::instance->确定购买("兽肉"));
    EXPECT_EQ(rec().角色.size(), 20u);
    EXPECT_FALSE(game::yongbing::有空位()) << "the diamond shop asks this before it charges";
    EXPECT_FALSE(game::yongbing::instance->确定购买("兽肉"));
    EXPECT_EQ(rec().兽肉, 90);
}

TEST_F(RosterTest, ReleasingARecruitRefundsMeatAndRemovesItsTallyRow) {
    struct Case {
        double growth;
        double refund;
    } cases[] = {{0.5, 1}, {25, 2}, {35, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.growth);
        roster({});
        // The purchase spends all ten, so the balance after the release is the refund itself.
        rec().兽肉 = 10;
        ASSERT_TRUE(game::yongbing::instance->确定购买("兽肉"));
        // The rolled growth is replaced by a known one, which makes the refund predictable.
        rec().角色[1].成长值 = c.growth;
        // The name is copied because the release removes the hero that holds it.
        const std::string name = rec().角色[1].名字.value_or("");
        // Two rows carry the hero's name, so removing every match, or the wrong one, would show:
        // the rows left must be 5 and 9.
        game::zhandou::instance->伤害计算 = {{"主角", 5}, {name, 7}, {name, 9}};
        cards().back()->出售();
        EXPECT_EQ(rec().兽肉, c.refund);
        EXPECT_EQ(rec().角色.size(), 1u);
        ASSERT_EQ(game::zhandou::instance->伤害计算.size(), 2u) << "only the first row of that name goes";
        EXPECT_EQ(game::zhandou::instance->伤害计算[1].伤害, 9);
        step();
        EXPECT_TRUE(cards().empty()) << "the card closes after the release";
    }
}

// A card keeps its hero, not the index it had: after the roster moves it still lets go of its own hero,
// and it refuses when that hero is locked or already gone.
TEST_F(RosterTest, CardsActOnTheirOwnHeroAfterTheRosterMoves) {
    rec().兽肉 = 100;
    ASSERT_TRUE(game::yongbing::instance->确定购买("兽肉"));
    ASSERT_TRUE(game::yongbing::instance->确定购买("兽肉"));
    ASSERT_TRUE(game::yongbing::instance->确定购买("兽肉"));
    rec().角色[1].名字 = "甲";
    rec().角色[2].名字 = "乙";
    rec().角色[3].名字 = "丙";
    std::vector<game::yongbingxianshi*> c = cards();
    ASSERT_EQ(c.size(), 3u);

    // 甲 goes first: 乙 and 丙 move up one place under their cards.
    c[0]->出售();
    EXPECT_EQ(names(), (std::vector<std::string>{"主角", "乙", "丙"}));
    // 丙 joins the line and moves forward into the first gap, in front of 乙.
    game::上下阵(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"主角", "丙", "乙"}));
    EXPECT_EQ(c[1]->角色下标, 2) << "the index it opened with is stale now";

    // 乙's card lets go of 乙, now at index 2.
    c[1]->出售();
    EXPECT_EQ(names(), (std::vector<std::string>{"主角", "丙"}));

    // 丙's card refuses while 丙 is locked.
    rec().角色[1].是否锁定 = true;
    clearTip();
    std::string before = json();
    c[2]->出售();
    EXPECT_EQ(tip(), "角色已锁定，无法遣散！请解锁后遣散。");
    EXPECT_EQ(json(), before);

    // Once 丙 is gone by other means the card refuses too, leaving the hero now at its index alone.
    rec().角色[1].是否锁定 = false;
    game::角色移除(1);
    // 丁 lands at index 1, where 丙 last stood, so a card that went by position would release the
    // wrong hero.
    game::角色追加(英雄("丁"));
    clearTip();
    before = json();
    c[2]->出售();
    EXPECT_EQ(tip(), "出售失败，出错代码-1");
    EXPECT_EQ(json(), before);
    EXPECT_EQ(names(), (std::vector<std::string>{"主角", "丁"}));
}

// This test runs without the fixture, so it sets up the shared record itself and resets the
// registries at both ends to keep state from passing between tests.
TEST(HeroReferences, FollowSwapsAndRemovalsAndDieWithTheRecord) {
    game::重置注册表();
    auto record = std::make_shared<game::基础>();
    record->角色 = {英雄("主角", 1, true), 英雄("甲"), 英雄("乙"), 英雄("丙")};
    game::全局数据::数据 = record;
    const game::角色引用 a = game::引用角色(1), b = game::引用角色(2), c = game::引用角色(3);
    // The roster has indices 0 to 3, so 4 yields the empty reference, which resolves to -1.
    EXPECT_EQ(game::引用角色(4), game::角色引用{});
    EXPECT_EQ(game::引用下标(game::角色引用{}), -1);
    // The swap gives 主角, 丙, 乙, 甲. Removing index 2 then drops 乙, and 甲 moves from 3 to 2.
    game::角色交换(1, 3);
    EXPECT_EQ(game::引用下标(a), 3);
    EXPECT_EQ(game::引用下标(c), 1);
    game::角色移除(2);
    EXPECT_EQ(game::引用下标(b), -1);
    EXPECT_EQ(game::引用下标(a), 2);
    game::角色追加(英雄("丁"));
    EXPECT_EQ(game::引用下标(a), 2);

    // A roster changed behind the helpers' back forgets every reference rather than guess.
    record->角色.pop_back();
    // 甲 still stands at index 2 here; its reference is lost because the roster changed outside the
    // helpers.
    EXPECT_EQ(game::引用下标(a), -1);
    const game::角色引用 fresh = game::引用角色(2);
    // A new record (a load, a download) does the same.
    game::全局数据::数据 = std::make_shared<game::基础>(*record);
    // The new record holds equal heroes, so a reference belongs to the record it was made in and
    // not to matching contents.
    EXPECT_EQ(game::引用下标(fresh), -1);
    game::重置注册表();
}

}  // namespace
