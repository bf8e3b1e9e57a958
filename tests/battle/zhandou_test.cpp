// The battle line and the boss: health by stage, hits and taps with their bonuses, the timers' exact step
// counts, kills with their payouts and stage-bound drops, and the floating numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/hit_reaction.h"
#include "battle/reward_panel.h"
#include "tests/battle/battle_fixture.h"

namespace battletest {
namespace {

using game::zhandou;

// Health is 1.5^(stage - 1) × 100000 × stage, rounded: stage 3 gives 2.25 × 300000 = 675000. The
// comparison is exact, so at stage 180, far beyond the integers a double can tell apart, even the
// order of the multiplications can matter.
TEST(BossHealth, FollowsTheStageFormula) {
    struct Case {
        int stage;
        double health;
    };
    const Case cases[] = {
        {1, 100000},  // the stage-1 boss after a reincarnation
        {2, 300000},       {3, 675000},
        {10, 38443359},  // 38443359.375 rounds down
        {25, 42085280490}, {180, std::round(std::pow(1.5, 179) * 100000 * 180)},
    };
    for (const Case& c : cases) EXPECT_EQ(zhandou::BOSS血量(c.stage), c.health) << "stage " << c.stage;
}

// A new game's first boss has 1000000 health, ten times what the formula gives for stage 1. Only
// from the first kill on does the formula set it: 1.5 × 100000 × 2 = 300000.
TEST_F(BattleTest, FirstKillOfANewGameBringsTheStageTwoBoss) {
    ASSERT_EQ(rec().关卡, 1);
    ASSERT_EQ(rec().BOSS当前血量, 1000000);
    击杀();
    EXPECT_EQ(rec().关卡, 2);
    EXPECT_EQ(rec().通关最大关卡数, 2);
    EXPECT_EQ(rec().BOSS最大血量, 300000);
    EXPECT_EQ(rec().BOSS当前血量, 300000);
    const std::string& picture = *rec().BOSS图像;
    // rfind with position 0 can match only at the start, so this is a prefix test. The prefix is
    // 16 characters long, which is why the number is read from index 16 below.
    ASSERT_EQ(picture.rfind("guaiwu/creature_", 0), 0u) << picture;
    const int n = std::stoi(picture.substr(16));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 149);
    EXPECT_EQ(z->BOSS图像->sprite(), picture);
}

// One auto-attack of a hero whose timer is due, with bonuses from equipment, refining and curios.
struct HitCase {
    const char* what;
    // Switches the whole set of equipment, refining and curio bonuses on or off; the single
    // factors are not varied on their own.
    bool bonuses;
    double vulnerability;
    int heroesOnLine;
    double damage;  // taken from the boss
    double gold;
};

class HitTest : public BattleTest, public ::testing::WithParamInterface<HitCase> {};

// Runs one due hit and compares boss health and gold before and after. The expected values are
// whole numbers compared exactly, so they pin where the rounding happens as well as the factors.
TEST_P(HitTest, DamageAndGold) {
    const HitCase& c = GetParam();
    auto& r = rec();
    r.角色[0].攻击力 = 10;
    r.角色[0].攻击速度经验 = 0;
    if (c.bonuses) {
        // +40 attack, +20 % damage (and +10 % from refining), +50 % auto-attack damage, +10 % gold (and
        // +10 % from refining), attack curio 10 %.
        game::装备 weapon;
        weapon.是否装备 = true;
        weapon.装备属性 = {{0, 40}, {1, 0.2}, {2, 0.5}, {5, 0.1}};
        r.武器.push_back(weapon);
        r.灵魂加成数组[0] = 5;
        r.灵魂加成数组[1] = 5;
        r.奇物[0] = 10;
    }
    // The extra heroes only fill the line. With an interval of 100 they cannot hit during the
    // single step, so the damage measured is the main hero's alone.
    for (int i = 1; i < c.heroesOnLine; ++i) r.角色.push_back(英雄("英雄" + std::to_string(i), 1, 100));
    r.BOSS易伤 = c.vulnerability;
    // The equipment and heroes were written straight into the record, so the totals have to be
    // refreshed before the hit reads them.
    刷新加成();
    const double health = r.BOSS当前血量, gold = r.金币;
    // The timer counts up to the interval. Setting it to 4 makes the hit due on the next step, and
    // the hit puts it back to 0.
    row(0).速度 = 4;
    step();
    EXPECT_EQ(health - r.BOSS当前血量, c.damage);
    EXPECT_EQ(r.金币 - gold, c.gold);
    EXPECT_EQ(r.角色[0].攻击速度经验, 1);
    EXPECT_EQ(row(0).速度, 0);
}

// The crowding row fixes the order of rounding. The hit is rounded to 107 before the 10 % comes
// off: 107 × 0.9 = 96.3 gives 96, while 107.25 × 0.9 = 96.525 would give 97. Gold is taken from
// the unrounded 96.3, since 96 × 1.2 = 115.2 would pay 115 and not 116.
INSTANTIATE_TEST_SUITE_P(
    Hits, HitTest,
    ::testing::Values(HitCase{"plain", false, 0, 1, 10, 10},
                      // round(50 × 1.1 × 1.5 × 1.3) = round(107.25); gold round(107 × 1.2)
                      HitCase{"bonuses", true, 0, 1, 107, 128},
                      // vulnerability 100 × 1.3 × 1.5 = 195 adds to the hit and pays gold × 1.2
                      HitCase{"vulnerability", true, 100, 1, 302, 362},
                      // six heroes on the line: 10 % less damage, so 96.3 of it; gold round(96.3 × 1.2)
                      HitCase{"crowding", true, 0, 6, 96, 116}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(BattleTest, TapHitsWithTheMainHeroAndTheTapBonus) {
    auto& r = rec();
    r.角色[0].攻击力 = 10;
    game::装备 gloves;
    gloves.是否装备 = true;
    gloves.装备属性 = {{0, 40}, {1, 0.3}, {4, 1.0}};  // +40 attack, +30 % damage, +100 % tap damage
    r.手套.push_back(gloves);
    r.奇物[0] = 10;
    // The tutorial stands at the stage that waits for a tap; the tap below moves it on to 8.
    r.新手教程 = 7;
    刷新加成();
    const double health = r.BOSS当前血量;
    // Puts the tap timer well past its 0.1 s limit so the click counts at once. No step runs in
    // this test, so no auto-attack can add to the damage.
    z->点击间隔 = 1;
    node("dianji")->button()->click();
    EXPECT_EQ(health - r.BOSS当前血量, 143);  // 50 × 1.1 × 2 × 1.3
    EXPECT_EQ(z->点击间隔, 0.0f);
    EXPECT_EQ(r.新手教程, 8);
    EXPECT_EQ(engine->audio().takeOneShots(), std::vector<std::string>{z->剑击嗖的声音});
}

// Steps until the first hit of a hero whose interval and speed bonus are given, counted from 0.
struct TimerCase {
    double interval;
    int speedBonus;  // equipment attack speed, percent
    // Step numbers counted from 1. The second one shows that the timer restarts from 0 after a hit
    // and carries no remainder over.
    int firstHit;
    int secondHit;
};

class TimerTest : public BattleTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerTest, HitsOnTheStepTheDoubleSumGives) {
    const TimerCase& c = GetParam();
    auto& r = rec();
    r.角色[0].攻击速度 = c.interval;
    // A bonus of 0 adds no shoes at all, so those rows run on the hero's bare interval.
    if (c.speedBonus) {
        game::装备 shoes;
        shoes.是否装备 = true;
        shoes.装备属性 = {{3, c.speedBonus / 100.0}};
        r.鞋子.push_back(shoes);
    }
    刷新加成();
    int step1 = 0, step2 = 0;
    // Stops as soon as the second hit is seen, or one step after it was due. A hit that comes too
    // late leaves step2 wrong or 0 and the test fails instead of looping on.
    for (int s = 1; s <= c.secondHit + 1 && !step2; ++s) {
        const double health = r.BOSS当前血量;
        step();
        // The conditional picks the variable to assign: the first drop in health fills step1, the
        // next one step2.
        if (r.BOSS当前血量 != health) (step1 ? step2 : step1) = s;
    }
    EXPECT_EQ(step1, c.firstHit);
    EXPECT_EQ(step2, c.secondHit);
}

// A step compares the timer before adding 0.02, so a hit lands one step after the sum reaches the
// interval. For 0.2 ten additions fall just short, the eleventh passes and step 12 hits. The speed
// bonus is no plain division: 50 % turns 4 into 3, not 4 / 1.5 = 2.67, and 100 % turns it into 2.
INSTANTIATE_TEST_SUITE_P(Timers, TimerTest,
                         ::testing::Values(TimerCase{4, 0, 201,
                                                     402},  // 200 × 0.02 reaches 4.0000000000000027
                                           TimerCase{0.2, 0, 12, 24},    // 10 × 0.02 is 0.19999999999999998
                                           TimerCase{4, 50, 151, 302},   // interval 3
                                           TimerCase{4, 100, 101, 202},  // interval 2
                                           TimerCase{0.15, 100, 6, 12}));  // 0.075, held at 0.1

// A hit pays either one clear qi or one point of attack speed experience, depending on the
// interval. The two values used lie on either side of the switch: 0.2 pays qi, 0.25 pays
// experience.
TEST_F(BattleTest, ShortIntervalsEarnClearQiInsteadOfExperience) {
    auto& r = rec();
    r.角色[0].攻击速度 = 0.2;
    r.角色[0].攻击速度经验 = 0;
    step(12);
    EXPECT_EQ(r.清源之气, 1);
    EXPECT_EQ(r.角色[0].攻击速度经验, 0);
    r.角色[0].攻击速度 = 0.25;
    // The hit on step 12 reset the timer, so the count starts afresh: 12 additions make 0.24, the
    // 13th makes 0.26 and step 14 hits.
    step(14);  // 13 additions pass 0.25
    EXPECT_EQ(r.清源之气, 1);
    EXPECT_EQ(r.角色[0].攻击速度经验, 1);
}

TEST_F(BattleTest, AHeroOffTheLineNeverHitsEvenWithItsTimerPastTheInterval) {
    auto& r = rec();
    r.角色.push_back(英雄("替补", 1000, 4, false));
    row(1).速度 = 5;  // frozen past its interval (it was moved off the line)
    const double health = r.BOSS当前血量;
    // Stays below the 201 steps the main hero needs for its own first hit, so an unchanged boss
    // says something about the substitute alone. The step after it moves onto the line is the
    // 151st, so the 1000 is its damage only.
    step(150);
    EXPECT_EQ(r.BOSS当前血量, health);
    EXPECT_EQ(row(1).速度, 5) << "the timer stays frozen";
    r.角色[1].是否上阵 = true;
    step();
    EXPECT_EQ(health - r.BOSS当前血量, 1000);
    EXPECT_EQ(row(1).速度, 0);
}

TEST_F(BattleTest, ATapNeedsSixStepsSinceTheLastOne) {
    auto& r = rec();
    r.角色[0].攻击速度 = 1000;  // no auto-attack in the way
    // Clicks the real button and reports whether the boss lost health, which is how a refused tap
    // shows.
    auto tap = [&] {
        const double health = r.BOSS当前血量;
        node("dianji")->button()->click();
        return r.BOSS当前血量 != health;
    };
    step(5);
    EXPECT_FALSE(tap()) << "5 steps after the start";
    // One more step is enough after the refused tap, so a refusal does not restart the wait.
    step(1);
    EXPECT_TRUE(tap()) << "6 steps";
    step(5);
    EXPECT_FALSE(tap()) << "5 steps after a tap";
    step(1);
    EXPECT_TRUE(tap()) << "6 steps after a tap";
}

// The step that taps already counts towards the next wait, so taps come six steps apart after the
// first. The tenth would fall on step 61, which leaves nine taps of 10 damage in 60 steps.
TEST_F(BattleTest, AutomaticTapsComeEverySixSteps) {
    auto& r = rec();
    r.角色[0].攻击速度 = 1000;
    engine->settings().set("自动点击", 1);
    const double health = r.BOSS当前血量;
    step(60);
    // The first tap on step 7 (the interval passes 0.1 after six additions), then 13, 19 … 55.
    EXPECT_EQ(health - r.BOSS当前血量, 9 * 10);
    engine->settings().set("自动点击", 0);
    step(60);
    EXPECT_EQ(health - r.BOSS当前血量, 9 * 10);
}

// Vulnerability enters a hero's row only when the row is created: 5 + 10 = 15, then 10 more makes
// 25, not 30. The second hero gets 5 + 7 = 12.
TEST_F(BattleTest, HitsFillTheDamageTallyPerHeroName) {
    auto& r = rec();
    r.角色.push_back(英雄("乙", 7, 4));
    r.BOSS易伤 = 5;
    z->Bosskouxue(0, 10, false);  // new row: round(vulnerability + hit)
    z->Bosskouxue(0, 10, false);  // known row: the hit alone
    z->Bosskouxue(1, 7, false);
    z->Bosskouxue(-1, 100, true);  // nobody's hit: no row
    ASSERT_EQ(z->伤害计算.size(), 2u);
    EXPECT_EQ(z->伤害计算[0].名字, "主角");
    EXPECT_EQ(z->伤害计算[0].伤害, 25);
    EXPECT_EQ(z->伤害计算[1].名字, "乙");
    EXPECT_EQ(z->伤害计算[1].伤害, 12);
}

// A kill at a stage: meat, crystals and essence, then the stage-bound drops of the new stage.
struct KillCase {
    int stage;
    int best;  // 通关最大关卡数 before the kill
    // Curio levels. One level adds 1 % to meat or crystals but a tenth to essence, so level 5 of
    // the essence curio makes 1 into 1.5. Halves are rounded to the even number.
    int meatCurio, crystalCurio, essenceCurio;
    double meat, crystals;
    int essence, diamonds;
};

class KillTest : public BattleTest, public ::testing::WithParamInterface<KillCase> {};

// Meat and diamonds are set to 0 so the payouts can be compared directly. Crystals and essence are
// not, so this test relies on the fixture's record starting with none of them.
TEST_P(KillTest, PaysMeatCrystalsEssenceAndDiamonds) {
    const KillCase& c = GetParam();
    auto& r = rec();
    r.关卡 = c.stage;
    r.通关最大关卡数 = c.best;
    r.奇物[3] = c.meatCurio;
    r.奇物[4] = c.crystalCurio;
    r.奇物[5] = c.essenceCurio;
    r.兽肉 = 0;
    r.钻石 = 0;
    击杀();
    EXPECT_EQ(r.兽肉, c.meat);
    EXPECT_EQ(r.魂晶, c.crystals);
    EXPECT_EQ(r.精魄, c.essence);
    // The diamond depends on the stage reached, not the one killed: after stage 9 that is 10,
    // which pays with a best of 9 or 10 but not of 11.
    EXPECT_EQ(r.钻石, c.diamonds);
    EXPECT_EQ(r.关卡, c.stage + 1);
    EXPECT_EQ(r.通关最大关卡数, std::max(c.best, c.stage + 1));
    EXPECT_EQ(r.BOSS当前血量, zhandou::BOSS血量(c.stage + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Kills, KillTest,
    ::testing::Values(KillCase{9, 9, 0, 0, 0, 90, 90, 1, 1},       // s × 10 below stage 10
                      KillCase{9, 9, 50, 20, 0, 135, 108, 1, 1},   // curios: × 1.5 and × 1.2
                      KillCase{10, 10, 0, 0, 0, 100, 100, 1, 1},   // × (10 div 10)
                      KillCase{25, 25, 0, 0, 0, 500, 250, 1, 1},   // 250 × 2
                      KillCase{25, 25, 10, 0, 0, 550, 250, 1, 1},  // 1.1 × 500
                      KillCase{9, 9, 0, 0, 5, 90, 90, 2, 1},       // essence 1.5 rounds to 2
                      KillCase{9, 9, 0, 0, 15, 90, 90, 2, 1},      // 2.5 rounds to 2
                      KillCase{9, 9, 0, 0, 25, 90, 90, 4, 1},      // 3.5 rounds to 4
                      KillCase{9, 20, 0, 0, 0, 90, 90, 1, 0},      // below the best stage: no diamond
                      KillCase{9, 11, 0, 0, 0, 90, 90, 1, 0},
                      KillCase{9, 10, 0, 0, 0, 90, 90, 1, 1}));  // equal to the best: one diamond

TEST_F(BattleTest, StageBoundDropsGrowWithTheNewStage) {
    auto& r = rec();
    // The rows and both initialisers below fill this struct by position, so its field order has to
    // match all of them. A swapped pair would compile and compare the wrong materials.
    struct Materials {
        int 攻击丹, 中级疾风丹, 高级疾风丹, 潜力丹, 中级潜力丹, 高级潜力丹, 强化石, 点化石, 超级潜力丹,
            顶级潜力丹;
        bool operator==(const Materials&) const = default;
    };
    auto materials = [&] {
        return Materials{r.攻击丹制作材料,     r.中级疾风丹制作材料, r.高级疾风丹制作材料, r.潜力丹制作材料,
                         r.中级潜力丹制作材料, r.高级潜力丹制作材料, r.装备强化石,         r.装备点化石,
                         r.超级潜力丹制作材料, r.顶级潜力丹制作材料};
    };
    struct Case {
        int newStage;
        Materials gained;
    };
    // One row per threshold, with 24 as the stage just below the first. Drops add up: a later
    // stage still gives the earlier materials. Stage 90 is the only threshold that brings in two
    // at once.
    const Case cases[] = {
        {24, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {25, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {30, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}, {35, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {40, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}}, {50, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {60, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0}}, {80, {1, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
        {90, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}}, {100, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // Drops follow the stage reached by the kill, so the record is set one stage lower.
        r.关卡 = c.newStage - 1;
        r.奇物 = {0, 0, 0, 0, 0, 0};
        // The materials pile up from case to case, so each row is checked against the difference
        // its own kill makes.
        const Materials before = materials();
        击杀();
        Materials after = materials();
        const Materials gained{after.攻击丹 - before.攻击丹,         after.中级疾风丹 - before.中级疾风丹,
                               after.高级疾风丹 - before.高级疾风丹, after.潜力丹 - before.潜力丹,
                               after.中级潜力丹 - before.中级潜力丹, after.高级潜力丹 - before.高级潜力丹,
                               after.强化石 - before.强化石,         after.点化石 - before.点化石,
                               after.超级潜力丹 - before.超级潜力丹, after.顶级潜力丹 - before.顶级潜力丹};
        EXPECT_TRUE(gained == c.gained) << "new stage " << c.newStage;
        EXPECT_EQ(r.奇物, (std::vector<int>{0, 0, 0, 0, 0, 0})) << "no curio before stage 110";
    }
}

TEST_F(BattleTest, CurioDropsFromStageHundredAndTen) {
    auto& r = rec();
    auto sum = [](const std::vector<int>& v) {
        int s = 0;
        for (int x : v) s += x;
        return s;
    };
    // 110 to 119: one of the first five curios, never the sixth, and no curio stone.
    r.奇物 = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 200; ++k) {
        // A kill moves the stage on, so it is set again each time. The remainder keeps the new
        // stage within 110 to 119, short of 120 where the sixth curio and the stones begin.
        r.关卡 = 109 + k % 10;
        const int before = sum(r.奇物);
        击杀();
        EXPECT_EQ(sum(r.奇物), before + 1);
    }
    EXPECT_EQ(r.奇物[5], 0);
    EXPECT_EQ(r.奇物石, 0);
    for (int j = 0; j < 5; ++j) EXPECT_GT(r.奇物[size_t(j)], 0) << "curio " << j;
    // From 120: any of the six and a curio stone; the sixth is capped at 100.
    r.奇物 = {0, 0, 0, 0, 0, 100};
    for (int k = 0; k < 100; ++k) {
        // New stages run from 120 to 169, which stays clear of the reincarnation that the kill at
        // stage 180 brings.
        r.关卡 = 119 + k % 50;
        击杀();
    }
    EXPECT_EQ(r.奇物石, 100);
    EXPECT_EQ(r.奇物[5], 100);
    // Counts the draws that went to the first five. The sixth started at its cap, so a draw for it
    // adds nothing and the total falls short of the 100 kills.
    const int firstFive = sum(r.奇物) - 100;
    EXPECT_GT(firstFive, 50);
    EXPECT_LT(firstFive, 100) << "some draws went to the sixth curio and were capped";
}

TEST_F(BattleTest, StageClearPanelShowsTheAmountsUnlessSwitchedOff) {
    auto& r = rec();
    r.关卡 = 9;
    r.通关最大关卡数 = 9;
    plat::Node* panel = node("功能性提示");
    ASSERT_FALSE(panel->activeSelf());
    plat::Node& screen = *engine->find("背景/zhandou");
    // With this button last among the siblings, the panel has to move to the end itself to be
    // drawn on top, and the check on the screen's index shows that the screen was not moved along
    // with it.
    screen.parent()->addChild("后来的按钮");  // a button added after the battle's
    const int place = screen.siblingIndex();
    击杀();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(panel->siblingIndex(), int(screen.parent()->children().size()) - 1)
        << "the dialog draws on top";
    EXPECT_EQ(screen.siblingIndex(), place) << "the battle screen stays where it was";
    EXPECT_EQ(text("功能性提示/面板/文本标题"), "恭喜过关");
    EXPECT_EQ(text("功能性提示/面板/文本组件"), "恭喜你通过第10关！\n并获得了以下资源");
    EXPECT_EQ(text("功能性提示/面板/兽肉文本格/兽肉文本"), "90");
    EXPECT_EQ(text("功能性提示/面板/魂晶文本格/魂晶文本"), "90");
    EXPECT_EQ(text("功能性提示/面板/钻石文本格/钻石文本"), "1");
    EXPECT_FALSE(node("功能性提示/面板/确定轮回")->activeSelf()) << "no reincarnation confirm";
    EXPECT_EQ(text("功能性提示/面板/退出/文本"), "确定") << "a notice is acknowledged";
    node("功能性提示/面板/退出")->button()->click();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(screen.siblingIndex(), place);

    // The switch hides only the notice; the kill still counts, taking the stage from 10 to 11.
    r.过关提示关闭 = true;
    击杀();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(r.关卡, 11);
}

// At stage 180 the kill starts the reincarnation itself, with no confirm. Progress and gold are
// reset, but the best stage is kept and the stage required for the next one rises by one.
TEST_F(BattleTest, KillingTheStageHundredAndEightyBossReincarnates) {
    auto& r = rec();
    r.关卡 = 180;
    r.通关最大关卡数 = 180;
    r.轮回所需关卡 = 100;
    r.金币 = 5000;
    const int stones = r.装备强化石;
    击杀();
    EXPECT_EQ(r.关卡, 1);
    EXPECT_EQ(r.金币, 0);
    EXPECT_EQ(r.轮回所需关卡, 101);
    EXPECT_EQ(r.通关最大关卡数, 180);
    EXPECT_EQ(r.装备强化石, stones) << "no stage drops";
    // The stage 1 health of the formula, not the 1000000 a new game starts with.
    EXPECT_EQ(r.BOSS当前血量, 100000);
    EXPECT_EQ(r.BOSS最大血量, 100000);
    // The kill's own payouts (1800 × 18 meat, 1800 crystals), then the reincarnation's.
    EXPECT_EQ(r.兽肉, 1 + 32400 + 2964600);
    // The kill pays 180 × 10 = 1800. The reincarnation's share equals 10 × (1 + 2 + … + 180) =
    // 162900.
    EXPECT_EQ(r.魂晶, 1800 + 162900);
    EXPECT_EQ(r.钻石, 1 + 36);
    // The reward panel is filled, not shown.
    EXPECT_FALSE(node("功能性提示")->activeSelf());
    EXPECT_EQ(text("功能性提示/面板/文本标题"), "轮回成功");
    EXPECT_EQ(text("功能性提示/面板/兽肉文本格/兽肉文本"), "2964600");
}

// The stage is checked again at the click, not only when the dialog opens. At stage 3 with 15
// required, the click closes the panel and changes nothing; at stage 20 the same button works and
// raises the requirement to 16.
TEST_F(BattleTest, TheConfirmReincarnatesOnlyWhileTheStageAllowsIt) {
    auto& r = rec();
    game::功能性提示& panel = *z->轮回界面;
    r.关卡 = 20;
    r.轮回所需关卡 = 15;
    panel.显示();
    panel.奖励提示(true, "是否确定轮回？", "正文", "1", "2", "3");
    EXPECT_TRUE(node("功能性提示/面板/确定轮回")->activeSelf());
    r.关卡 = 3;  // a reincarnation ran meanwhile
    node("功能性提示/面板/确定轮回")->button()->click();
    EXPECT_EQ(r.轮回所需关卡, 15) << "nothing happened";
    EXPECT_FALSE(node("功能性提示")->activeSelf());
    r.关卡 = 20;
    panel.显示();
    node("功能性提示/面板/确定轮回")->button()->click();
    EXPECT_EQ(r.关卡, 1);
    EXPECT_EQ(r.轮回所需关卡, 16);
}

// The hit is made directly and no time passes before the first look, so the number is still where
// it was placed. Amounts are cut to whole 万: 12345 shows as 1万.
TEST_F(BattleTest, FloatingNumbersRiseAndGoAfterHalfASecond) {
    plat::Node* layer = node("伤害显示");
    z->Bosskouxue(0, 12345, false);
    ASSERT_EQ(layer->children().size(), 1u);
    plat::Node& number = *layer->children()[0];
    EXPECT_EQ(number.text()->text(), "1万");
    // Around the boss: x within [50, 1030], y within 100 of the reaction node.
    const plat::Rect at = number.rect();
    const plat::Rect own = node("shoushang")->rect();
    const float cx = at.x + at.w / 2, cy = at.y + at.h / 2;
    EXPECT_GE(cx, 50);
    // The range is symmetric about the reaction node: its upper limit mirrors the lower one of 50
    // across own.x.
    EXPECT_LE(cx, 2 * own.x - 50);
    EXPECT_GE(cy, own.y - 100);
    EXPECT_LE(cy, own.y + 100);
    EXPECT_TRUE(node("dianji/BOSS图像")->animated());
    // 15 frames of 1/60 s at 200 units per second.
    engine->loop().advanceTicks(5 * 15);
    // 75 ticks are 0.25 s, and at 200 units per second that makes 50. Upwards means a smaller y,
    // so the old position is the larger one.
    EXPECT_NEAR(at.y - number.rect().y, 50, 0.01);
    engine->loop().advanceSeconds(0.5);
    EXPECT_TRUE(layer->children().empty());
}

TEST_F(BattleTest, AFloatingNumberAfterOthersHaveGoneLooksAndLivesAsTheFirstDid) {
    plat::Node* layer = node("伤害显示");
    for (double hit : {12345.0, 2e8, 7.0}) {
        z->Bosskouxue(0, hit, false);
        // 0.6 s outlasts a number's half second, so each is gone before the next hit. The whole
        // test stays under the hero's 4 s interval, so no auto-attack adds a number of its own.
        engine->loop().advanceSeconds(0.6);
    }
    ASSERT_TRUE(layer->children().empty());
    z->Bosskouxue(0, 23456, false);
    ASSERT_EQ(layer->children().size(), 1u);
    plat::Node& number = *layer->children()[0];
    EXPECT_TRUE(number.activeInHierarchy());
    EXPECT_EQ(number.text()->text(), "2万");
    const plat::Rect at = number.rect();
    EXPECT_EQ(at.w, 420);
    EXPECT_EQ(at.h, 70);
    engine->loop().advanceTicks(5 * 15);
    EXPECT_NEAR(at.y - number.rect().y, 50, 0.01);
    // Gone on the same frame as a first number: half a second after its first run.
    engine->loop().advanceTicks(5 * 15);
    // After exactly 0.5 s in all the number is still there, because its life is counted from its
    // first run and not from the hit.
    EXPECT_EQ(layer->children().size(), 1u);
    engine->loop().advanceSeconds(0.5);
    EXPECT_TRUE(layer->children().empty());
}

// The mode drops only the display: the boss still loses the full hit and the gold is still paid.
TEST_F(BattleTest, LowPowerModeShowsNoFloatingNumbers) {
    auto& r = rec();
    r.低损耗模式 = true;
    const double health = r.BOSS当前血量, gold = r.金币;
    z->Bosskouxue(0, 100, false);
    EXPECT_EQ(health - r.BOSS当前血量, 100);
    EXPECT_EQ(r.金币 - gold, 100);
    EXPECT_TRUE(node("伤害显示")->children().empty());
    EXPECT_FALSE(node("dianji/BOSS图像")->animated());
}

// Both calls pass -1 as the hero, so the last argument alone decides. With true the full 1000
// comes off, with false half of it, 1500 together.
TEST_F(BattleTest, OfflineHitsSkipTheCrowdingReduction) {
    auto& r = rec();
    r.伤害减免 = 0.5;
    const double health = r.BOSS当前血量;
    z->Bosskouxue(-1, 1000, true);
    EXPECT_EQ(health - r.BOSS当前血量, 1000);
    z->Bosskouxue(-1, 1000, false);
    EXPECT_EQ(health - r.BOSS当前血量, 1500);
}

}  // namespace
}  // namespace battletest
