// The trial battle's rules on a bare engine: the run's start, kills and their rewards, the reward
// offers and their effects, the stage clock, the stage-180 end, pause and restart, the trial's skill
// variants, the party panel and the floating numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "battle/attribute_bonus.h"
#include "battle/number_format.h"
#include "platform/gcc_warnings.h"
#include "platform/node.h"
#include "trial/trial_rules.h"
#include "trial_fixture.h"

namespace {

using namespace trialtest;
using game::历战副本;

constexpr double kOneHitKill = 1e60;  // kills any boss of the first 180 stages in one hit

// Gives the tests a reader for on-screen text, addressed by a node path relative to the run panel.
class TrialBattle : public RunTest {
  protected:
    // A missing node fails the test by its path but does not stop it: the empty string comes back,
    // so the caller's comparison fails as well. A node without a text part also reads as empty,
    // without a failure of its own here.
    std::string textOf(game::LiZhan& z, const std::string& path) {
        plat::Node* n = z.node().find(path);
        EXPECT_NE(n, nullptr) << path;
        return n && n->text() ? n->text()->text() : std::string();
    }
};

TEST_F(TrialBattle, StartCopiesThePartyPoolsAndBonuses) {
    roster(200, 4);
    // Each piece is worth one percent. The first entry scales the attack (200 × 1.5 = 300), the
    // second the vulnerability stacks (10 × 1.2 = 12), the third the pools (100 × 1.1 = 110 and 7
    // × 1.1 = 7.7).
    r().奇物 = {50, 20, 10, 0, 0, 0};
    r().凡品混沌之气 = 100;
    r().混沌之气 = 7;
    r().BOSS易伤 = 10;
    game::全局属性加成::攻击力 = 3;
    game::全局属性加成::伤害加成 = 0.25;
    game::全局属性加成::攻击速度加成 = 40;
    // The order of the indices is the order of the slots, so hero 4 stands in slot 0. The shuffled
    // order would expose a run that sorted or ignored the list.
    game::LiZhan& z = start({4, 2, 0, 1, 3});

    // Fatal on purpose: the lines below index into the party.
    ASSERT_EQ(历战副本::角色.size(), 5u);
    EXPECT_EQ(历战副本::角色[0].名字, "英雄4");
    EXPECT_EQ(历战副本::角色[1].名字, "英雄2");
    EXPECT_DOUBLE_EQ(历战副本::角色[0].攻击力, 300);  // 200 × (1 + 0.01 × 50)
    EXPECT_EQ(z.传入角色下标, (std::vector<int>{4, 2, 0, 1, 3}));
    EXPECT_DOUBLE_EQ(历战副本::凡品混沌之气, 110);
    EXPECT_DOUBLE_EQ(历战副本::混沌之气, 7.7);
    EXPECT_DOUBLE_EQ(历战副本::BOSS易伤, 12);
    EXPECT_EQ(z.攻击力加成, 3);
    EXPECT_EQ(z.伤害加成, 0.25);
    EXPECT_EQ(z.攻击速度加成, 40);
    EXPECT_EQ(历战副本::BOSS最大血量, 1e10 + 100000);
    EXPECT_EQ(历战副本::BOSS当前血量, 1e10 + 100000);
    EXPECT_TRUE(z.是否战斗);
    EXPECT_EQ(z.奖励选项.size(), 3u);

    steps(1);  // the redraw timer's first run
    EXPECT_EQ(textOf(z, "顶栏/当前关卡文本"), "当前关卡1");
    EXPECT_EQ(textOf(z, "顶栏/计时/BOSS剩余时间文本"), "30");
    EXPECT_EQ(textOf(z, "BOSS血量文本"), "10000100000/10000100000");
    EXPECT_EQ(textOf(z, "BOSS易伤层数文本"), "易伤层数:12");
    EXPECT_EQ(textOf(z, "副本属性/攻击力加成文本"), "攻击力加成:3");
    EXPECT_EQ(textOf(z, "副本属性/伤害加成文本"), "伤害加成:25%");
    EXPECT_EQ(textOf(z, "副本属性/攻击速度加成文本"), "攻击速度加成:40%");
    EXPECT_EQ(textOf(z, "副本属性/清源之气掉落数量文本"), "副本清源之气掉落数量:2000");
    EXPECT_EQ(textOf(z, "副本属性/技能丹掉落概率文本"), "副本技能丹掉落概率:60%");
    EXPECT_EQ(textOf(z, "副本属性/BOSS时间限制文本"), "副本BOSS突破时间:30");
    EXPECT_EQ(textOf(z, "混沌之气/池0/凡品混沌之气文本"), "110");
    EXPECT_EQ(textOf(z, "停止战斗/暂停开始文本"), "暂停战斗");
    // The labels are numbered from 1 and the offers from 0, hence b - 1.
    for (int b = 1; b <= 3; ++b)
        EXPECT_EQ(textOf(z, "奖励组件/奖励面板/奖励获得" + std::to_string(b) + "/奖励文本"),
                  game::LiZhan::奖励文本返回(z.奖励选项[size_t(b - 1)]));

    // The copies grow in the run; the roster keeps its figures.
    steps(600);
    EXPECT_EQ(r().角色[4].攻击力, 200);
    // Shows that attacks did land in those 12 seconds, so the unchanged roster figure above means
    // something.
    EXPECT_LT(历战副本::BOSS当前血量, 历战副本::BOSS最大血量);
}

TEST_F(TrialBattle, AttackAndHitFollowTheRunsBonusesAndVulnerability) {
    roster(100, 1);
    r().奇物[1] = 50;
    // Multiplied by 1 + 0.01 × 50, the 10 stacks of the record become the 15 the hit is worked out
    // with.
    r().BOSS易伤 = 10;  // the run's stacks: 15
    game::全局属性加成::易伤伤害加成 = 1;
    game::LiZhan& z = start({0});
    // Set on the run after the start, so these two count for this attack without passing through
    // the global bonuses.
    z.攻击伤害加成 = 1;
    z.伤害加成 = 0.5;
    const double before = 历战副本::BOSS当前血量;
    // Called directly with no step in between, so no timer can add a second hit to the difference
    // measured below.
    z.攻击(0);
    // d = R(100 × 2 × 1.5) = 300; the hit adds R(15 × 1.5 × 2 × 1 × 1.5) = 67.5 → R(367.5) = 368.
    EXPECT_EQ(before - 历战副本::BOSS当前血量, 368);
}

TEST_F(TrialBattle, KillPaysIntoTheRecordAndOffersTheNextStage) {
    roster(kOneHitKill, 1);
    game::LiZhan& z = start({0});
    // At 100 percent the pill drop is certain, which lets the test expect exactly one.
    z.技能丹掉落概率 = 100;
    const double qi = r().清源之气;
    const int pills = r().技能丹;
    // stepUntil gives back the number of steps it took. At 0.02 s a step, 50 steps are the hero's
    // interval of one second; the 200 is the cap.
    const int n = stepUntil([&] { return shown(z.奖励组件); }, 200);
    EXPECT_EQ(n, 50) << "the first attack comes after the interval";
    EXPECT_FALSE(z.是否战斗);
    // The stage moves on with the kill and not with the choice, and the next boss's health is
    // already loaded while the reward panel is open.
    EXPECT_EQ(z.当前关卡, 2);
    EXPECT_EQ(r().清源之气, qi + 2000);
    EXPECT_EQ(r().技能丹, pills + 1);
    EXPECT_EQ(z.清源之气累计掉落数量, 2000);
    EXPECT_EQ(z.技能丹累计掉落, 1);
    EXPECT_EQ(历战副本::BOSS当前血量, 2e10 + 320000);
    EXPECT_EQ(textOf(z, "顶栏/当前关卡文本"), "当前关卡2");

    // The clock stands while the reward is chosen; nothing more is paid.
    const double left = z.BOSS剩余时间;
    // Six seconds, or six attack intervals: a timer left running would have killed the stage 2
    // boss and paid again.
    steps(300);
    EXPECT_EQ(z.BOSS剩余时间, left);
    EXPECT_EQ(r().清源之气, qi + 2000);

    z.奖励获得(2);
    EXPECT_FALSE(shown(z.奖励组件));
    EXPECT_TRUE(z.是否战斗);
    // Making the choice winds the clock back to the full limit; the time left over from the killed
    // stage is not carried along.
    EXPECT_EQ(z.BOSS剩余时间, 30);
    EXPECT_EQ(z.奖励选项.size(), 3u);
}

// Applies each reward id by itself to a new run and compares one figure with its known start, for
// example 100 to 110 attack for id 7 or 30 to 35 seconds for id 6.
TEST_F(TrialBattle, EachRewardAppliesItsEffect) {
    struct Case {
        int id;
        std::function<void(game::LiZhan&)> check;
    };
    const Case cases[] = {
        {1, [](game::LiZhan& z) { EXPECT_EQ(z.伤害加成, 1.0); }},
        {2, [](game::LiZhan& z) { EXPECT_EQ(z.攻击伤害加成, 1.0); }},
        {3, [](game::LiZhan&) { EXPECT_DOUBLE_EQ(历战副本::BOSS易伤, 12); }},
        {4, [](game::LiZhan& z) { EXPECT_EQ(z.清源之气掉落数量, 2100); }},
        {5, [](game::LiZhan& z) { EXPECT_EQ(z.技能丹掉落概率, 62); }},
        {6, [](game::LiZhan& z) { EXPECT_EQ(z.BOSS剩余时间, 35); }},
        {7, [](game::LiZhan&) { EXPECT_DOUBLE_EQ(历战副本::角色[0].攻击力, 110); }},
        {8, [](game::LiZhan&) { EXPECT_DOUBLE_EQ(历战副本::神品混沌之气, 22); }},
    };
    // Every pass builds a new roster and a new run, so effects cannot add up from one id to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        roster(100, 4);
        r().BOSS易伤 = 10;
        r().神品混沌之气 = 20;
        game::LiZhan& z = start({0});
        // Opens the panel by hand, as a kill would, so the choice can be made without fighting for
        // it.
        z.奖励组件->setActive(true);
        // With a single id in the list, slot 1 is sure to hold the reward under test instead of a
        // drawn one.
        z.奖励选项 = {c.id};
        z.奖励获得(1);
        c.check(z);
        // Nothing else moved: the other damage bonuses stay at their start.
        EXPECT_EQ(z.伤害加成, c.id == 1 ? 1.0 : 0.0);
        EXPECT_EQ(z.攻击伤害加成, c.id == 2 ? 1.0 : 0.0);
        // The run is left and given a step before the next pass starts its own, since the party
        // and the boss are static and shared between runs.
        z.退出副本();
        steps(1);
    }
}

TEST_F(TrialBattle, OffersAreDistinctIdsFromOneToEight) {
    roster(100, 4);
    game::LiZhan& z = start({0});
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        z.奖励选项.clear();
        // The upper bound is exclusive: 1 and 9 allow the ids 1 to 8, and the last argument is how
        // many to draw.
        z.刷新奖励数据(1, 9, 3);
        ASSERT_EQ(z.奖励选项.size(), 3u);
        // A set drops duplicates, so it keeps the size of three only when the ids differ.
        EXPECT_EQ(std::set<int>(z.奖励选项.begin(), z.奖励选项.end()).size(), 3u);
        seen.insert(z.奖励选项.begin(), z.奖励选项.end());
    }
    // Checks both ends of the range at once: a 0 or a 9 would make the set differ just as a never
    // drawn id would.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // A range too small for the count leaves the list as it is instead of drawing for ever.
    z.奖励选项.clear();
    // The range from 1 up to but not including 3 has two ids, one fewer than the three distinct
    // ones asked for.
    z.刷新奖励数据(1, 3, 3);
    EXPECT_TRUE(z.奖励选项.empty());
}

TEST_F(TrialBattle, TimeLimitTwiceRaisedGivesLaterStagesFortySeconds) {
    roster(kOneHitKill, 1);
    game::LiZhan& z = start({0});
    // The first two choices take id 6 and the third takes id 1. The limit goes 30, 35, 40, and the
    // last choice shows that a reward which adds no time still winds the clock to 40.
    for (int kill = 0; kill < 3; ++kill) {
        stepUntil([&] { return shown(z.奖励组件); }, 200);
        ASSERT_TRUE(shown(z.奖励组件));
        // Replaces the drawn offers while the panel is open, so that the slot numbers below stand
        // for known ids.
        z.奖励选项 = {6, 1, 2};
        z.奖励获得(kill < 2 ? 1 : 2);
    }
    EXPECT_EQ(z.BOSS突破时间, 40);
    EXPECT_EQ(z.BOSS剩余时间, 40);
    // No step follows the last choice, yet the label is right: the limit was already 40 throughout
    // the stage before it.
    EXPECT_EQ(textOf(z, "副本属性/BOSS时间限制文本"), "副本BOSS突破时间:40");
}

TEST_F(TrialBattle, StageClockEndsTheRunOnStep1501) {
    roster(10, 4);
    game::LiZhan& z = start();
    const double qi = r().清源之气;
    // 1500 steps of 0.02 s make up the 30 seconds, but the clock is still above zero after them;
    // the step that follows ends the run.
    steps(1500);
    EXPECT_FALSE(z.已结束());
    EXPECT_FALSE(shown(z.结束组件));
    EXPECT_GT(z.BOSS剩余时间, 0);
    EXPECT_EQ(r().历战副本最大通关, 0);
    steps(1);
    EXPECT_TRUE(z.已结束());
    EXPECT_TRUE(shown(z.结束组件));
    // The record takes the stage reached and not the stages beaten: a run that fails on stage 1
    // without a kill counts as 1.
    EXPECT_EQ(r().历战副本最大通关, 1);
    EXPECT_EQ(r().清源之气, qi) << "no kill, no skill: nothing paid";
    EXPECT_EQ(textOf(z, "结束组件/结束面板/战斗结束累计获得文本"), "累计获得清源之气:0\n累计获得技能丹:0");
    EXPECT_EQ(textOf(z, "顶栏/计时/BOSS剩余时间文本"), "0");
    // Nothing resumes a finished run.
    z.停止战斗();
    steps(100);
    EXPECT_FALSE(z.是否战斗);
    EXPECT_EQ(r().历战副本最大通关, 1);
}

// This run ends on stage 1, below the 7 already recorded, so the end has to keep the larger of the
// two.
TEST_F(TrialBattle, BestStageKeepsTheDaysHighest) {
    roster(10, 4);
    r().历战副本最大通关 = 7;
    game::LiZhan& z = start();
    steps(1501);
    EXPECT_TRUE(z.已结束());
    EXPECT_EQ(r().历战副本最大通关, 7);
}

TEST_F(TrialBattle, KillingStage179LeadsToStage180WhoseFirstHitEnds) {
    roster(kOneHitKill, 1);
    game::LiZhan& z = start({0});
    z.当前关卡 = 179;
    // Setting the stage number alone leaves the stage 1 boss in place; this call loads the health
    // that belongs to stage 179 and has to come after the assignment.
    z.刷新BOSS血量();
    stepUntil([&] { return shown(z.奖励组件); }, 200);
    EXPECT_EQ(z.当前关卡, 180);
    EXPECT_FALSE(z.已结束());
    z.奖励获得(1);
    // The fight on stage 180 ends the run itself, where the stages before it lead to a reward
    // choice.
    stepUntil([&] { return z.已结束(); }, 200);
    EXPECT_TRUE(shown(z.结束组件));
    EXPECT_EQ(r().历战副本最大通关, 180);
}

TEST_F(TrialBattle, ExtraHitRightAfterTheStage179KillEndsTheRunAndTheRewardCannotRestartIt) {
    roster(kOneHitKill, 1, 3);  // 附加伤害 always fires: an extra hit follows the killing blow
    game::LiZhan& z = start({0});
    z.当前关卡 = 179;
    z.刷新BOSS血量();
    // The killing blow moves the run to stage 180, and the extra hit of the same attack then lands
    // on that boss. That is the first hit which ends the run, so no choice comes between.
    stepUntil([&] { return z.已结束(); }, 200);
    EXPECT_EQ(r().历战副本最大通关, 180);
    EXPECT_TRUE(shown(z.结束组件));
    EXPECT_FALSE(shown(z.奖励组件)) << "the end panel replaces the reward choice";
    z.奖励获得(1);
    EXPECT_FALSE(z.是否战斗);
    // Four seconds give a fight restarted by mistake the time to show itself.
    steps(200);
    EXPECT_FALSE(z.是否战斗);
}

TEST_F(TrialBattle, RestartingTheFightKeepsOneSetOfTimers) {
    roster(100, 1);
    game::LiZhan& z = start({0});
    // The fight is already running after the start. Two more sets of timers would give three
    // attacks a second and about 3000 damage instead of 1000.
    z.开始战斗();
    z.开始战斗();
    const double full = 历战副本::BOSS当前血量;
    // The odd half second puts the check midway between the tenth and the eleventh attack, so a
    // step more or less does not change the count.
    steps(525);  // 10.5 s: ten attacks of 100 from one set of timers
    EXPECT_EQ(full - 历战副本::BOSS当前血量, 1000);
}

TEST_F(TrialBattle, PauseStopsTheClockAndIsIgnoredWhileARewardOrTheEndShows) {
    roster(kOneHitKill, 4);
    game::LiZhan& z = start({0});
    // Two seconds in, halfway to the first attack at four, so the pause falls in a running stage
    // without a kill.
    steps(100);
    z.停止战斗();
    EXPECT_FALSE(z.是否战斗);
    EXPECT_EQ(textOf(z, "停止战斗/暂停开始文本"), "开始战斗");
    const double left = z.BOSS剩余时间;
    // Eight seconds cover two whole intervals; one attack in that time would have killed the boss
    // and raised the stage.
    steps(400);
    EXPECT_EQ(z.BOSS剩余时间, left) << "paused: the clock stands and nobody attacks";
    EXPECT_EQ(z.当前关卡, 1);
    z.停止战斗();
    EXPECT_TRUE(z.是否战斗);
    EXPECT_EQ(z.BOSS剩余时间, left) << "resuming does not reset the clock";

    stepUntil([&] { return shown(z.奖励组件); }, 400);
    ASSERT_TRUE(shown(z.奖励组件));
    z.停止战斗();
    EXPECT_FALSE(z.是否战斗) << "pause cannot start the fight past the reward choice";
    const double reward = z.BOSS剩余时间;
    steps(400);
    EXPECT_EQ(z.当前关卡, 2);
    EXPECT_EQ(z.BOSS剩余时间, reward);

    // After the choice, one set of timers: one kill per interval again.
    z.奖励获得(1);
    stepUntil([&] { return shown(z.奖励组件); }, 400);
    // From 2 to 3 is exactly one kill, so the ignored pause left no second set of timers behind.
    EXPECT_EQ(z.当前关卡, 3);
}

// Fires each skill directly at a new run and checks where its effect lands: in the run's own
// party, stacks and pools, or, for the clear qi and the gold, in the player's record.
TEST_F(TrialBattle, SkillVariantsRaiseThePartyTheRunAndOnlyTwoRecordFields) {
    struct Case {
        const char* name;
        int id;
        int level;
        std::function<void(game::LiZhan&)> check;
    };
    const Case cases[] = {
        {"天选之人 on the copy", 20, 0,
         [this](game::LiZhan&) {
             EXPECT_DOUBLE_EQ(历战副本::角色[0].攻击力, 101);
             // The roster hero keeps 100, which shows that the skill raised the run's copy.
             EXPECT_EQ(r().角色[0].攻击力, 100);
         }},
        {"天选之人 level 10", 20, 10, [](game::LiZhan&) { EXPECT_DOUBLE_EQ(历战副本::角色[0].攻击力, 102); }},
        {"集训 raises the whole party", 18, 0,
         [](game::LiZhan&) {
             for (const auto& h : 历战副本::角色) EXPECT_DOUBLE_EQ(h.攻击力, 100.5);  // level 5 × 0.1
         }},
        {"凡级聚灵 fills the run pool", 11, 0,
         [this](game::LiZhan&) {
             EXPECT_DOUBLE_EQ(历战副本::凡品混沌之气, 4);
             EXPECT_EQ(r().凡品混沌之气, 0);
         }},
        {"圣级聚灵 in its product form", 13, 10,
         [](game::LiZhan&) { EXPECT_DOUBLE_EQ(历战副本::圣品混沌之气, 2); }},
        {"易伤加深聚 without a draw", 30, 0, [](game::LiZhan&) { EXPECT_DOUBLE_EQ(历战副本::BOSS易伤, 6); }},
        {"脆弱 on the run's stacks", 21, 0,
         [this](game::LiZhan&) {
             EXPECT_DOUBLE_EQ(历战副本::BOSS易伤, 1);
             // The stack goes to the run, so the record's own count stays at zero.
             EXPECT_EQ(r().BOSS易伤, 0);
         }},
        {"清源聚气 pays the record", 28, 0, [this](game::LiZhan&) { EXPECT_EQ(r().清源之气, 1); }},
        {"财迷 pays the record", 25, 0, [this](game::LiZhan&) { EXPECT_DOUBLE_EQ(r().金币, 1000 + 1000); }},
        {"附加伤害 hits the trial boss", 3, 0,
         [](game::LiZhan&) { EXPECT_EQ(历战副本::BOSS最大血量 - 历战副本::BOSS当前血量, 150); }},
        {"凡级之力 does nothing with an empty pool", 5, 0,
         [](game::LiZhan&) { EXPECT_EQ(历战副本::BOSS最大血量, 历战副本::BOSS当前血量); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        roster(100, 4);
        // Feeds the party-wide case, whose gain grows with this level.
        for (auto& h : r().角色) h.攻击力等级 = 5;
        r().金币 = 1000;
        r().清源之气 = 0;
        // Average growth times the count at index 26 gives the 6 stacks of the case for skill 30:
        // 2 × 3.
        game::属性加成::上阵平均成长值 = 2;
        game::属性加成::上阵技能数量.assign(37, 0);
        game::属性加成::上阵技能数量[26] = 3;
        game::LiZhan& z = start();
        // The skill is called for slot 0 with a damage of 100, and no step runs before the check,
        // so ordinary attacks cannot blur the figures.
        z.技能触发(0, c.id, 100, c.level);
        c.check(z);
        z.退出副本();
        steps(1);
    }
}

// Here the skill fires through the attack timer: growth 1 times count 2 gives 2 stacks an attack,
// and ten attacks in 10.5 seconds make 20.
TEST_F(TrialBattle, GroupSkillRaisesTheVulnerabilityOnEveryAttack) {
    roster(100, 1, 30);  // 易伤加深聚
    game::属性加成::上阵平均成长值 = 1;
    game::属性加成::上阵技能数量.assign(37, 0);
    game::属性加成::上阵技能数量[26] = 2;
    start({0});
    steps(525);
    EXPECT_DOUBLE_EQ(历战副本::BOSS易伤, 20) << "ten attacks of +2";
}

TEST_F(TrialBattle, SkillNumbersPastTheCatalogueAreEmptySlots) {
    roster(100, 1);
    // Numbers 40 and 37 must neither crash nor add damage; the third slot holds a real skill to
    // show that the slots after them still work.
    r().角色[0].技能一 = 40;
    r().角色[0].技能二 = 37;
    r().角色[0].技能三 = 3;
    r().角色[0].技能三等级 = 5;
    game::LiZhan& z = start({0});
    steps(525);
    // Each attack deals 100 plus the extra hit of 100 × 150% × 1.5 = 225, so ten attacks take
    // 3250.
    EXPECT_EQ(历战副本::BOSS最大血量 - 历战副本::BOSS当前血量, 10 * (100 + 225)) << "only slot 3 hits again";
    z.显示角色属性();
    EXPECT_TRUE(shown(z.角色属性组件));
    const std::string card = "角色属性组件/角色属性面板/角色组件0/";
    EXPECT_EQ(textOf(z, card + "技能一"), "你好菜啊，连技能都没有。");
    // The second slot's text ends in two full stops where the first has one; the comparison is
    // exact, so keep the difference.
    EXPECT_EQ(textOf(z, card + "技能二"), "你好菜啊，连技能都没有。。");
    EXPECT_EQ(textOf(z, card + "技能三"), "附加伤害LV5:攻击时造成【伤害150%*1.5】的额外伤害");
    EXPECT_EQ(textOf(z, card + "角色名"), "名字:英雄0");
    EXPECT_EQ(textOf(z, card + "成长值"), "成长值:1.00");
    EXPECT_EQ(textOf(z, card + "攻击力"), "攻击力:100");
    EXPECT_EQ(textOf(z, card + "攻击速度"), "攻击速度:1.00");
    EXPECT_FALSE(z.角色组件[1]->activeSelf()) << "a party of one leaves the other cards out";
    z.关闭角色属性();
    EXPECT_FALSE(shown(z.角色属性组件));
}

TEST_F(TrialBattle, FloatingNumbersStayInTheirRangeEvenNearTheLeftEdge) {
    roster(100, 4);
    game::LiZhan& z = start({0});
    plat::Node& anchor = background().addChild("近左边");
    // The bounds run from half the anchor's coordinate to twice it minus 50. Across, they come out
    // in reverse order, 10 and -10, and must be swapped; down, they are 50 and 150 as usual.
    anchor.setRect({20, 100, 0, 0});  // 0.5 · 20 = 10 lies above 2 · 20 − 50 = −10
    // No step runs during the loop, so none of the 200 numbers has expired when they are counted.
    for (int i = 0; i < 200; ++i) z.伤害飘字(12345, &anchor, 0);
    ASSERT_EQ(anchor.children().size(), 200u);
    for (const auto& n : anchor.children()) {
        const plat::Rect& rc = n->rect();
        // A child's position is relative to its anchor, so the anchor's own offset and half the
        // child's size are added to get the centre the bounds apply to.
        const float cx = anchor.rect().x + rc.x + rc.w / 2, cy = anchor.rect().y + rc.y + rc.h / 2;
        EXPECT_GE(cx, -10.0f);
        EXPECT_LE(cx, 10.0f);
        EXPECT_GE(cy, 50.0f);
        EXPECT_LE(cy, 150.0f);
        // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
        IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
        EXPECT_EQ(n->text()->text(), "-" + game::数值转换(12345, 3));
        IDLE_GCC_FALSE_WARNING_END
        EXPECT_EQ(n->text()->color(), game::颜色::红色);
    }
    // The last argument picks the kind: 0 gives the red minus numbers scattered above, 1 a green
    // plus number at a fixed place 100 left of the anchor.
    z.伤害飘字(7, &anchor, 1);
    // A reference into the anchor's children, valid only until the steps below remove them.
    const plat::Node& green = *anchor.children().back();
    EXPECT_EQ(green.text()->text(), "+7");
    EXPECT_EQ(green.text()->color(), game::颜色::绿色);
    EXPECT_FLOAT_EQ(green.rect().x + green.rect().w / 2, -100.0f);
    // They rise and go after a second.
    steps(50);
    steps(2);
    EXPECT_TRUE(anchor.children().empty());
}

TEST_F(TrialBattle, LowPowerModeHitsWithoutNumbers) {
    roster(100, 1);
    r().低损耗模式 = true;
    game::LiZhan& z = start({0});
    // 1.2 seconds cover the first attack at 1.0. A floating number lives about a second, so one
    // would still be there to be seen.
    steps(60);
    EXPECT_LT(历战副本::BOSS当前血量, 历战副本::BOSS最大血量);
    EXPECT_TRUE(z.BOSS图片组件->children().empty());
}

}  // namespace
