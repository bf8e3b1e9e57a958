// Reincarnation: its rewards, the reset of the record, the confirmation by hand and the stage-180 kill.
#include "battle/reincarnation.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/reward_panel.h"
#include "state/record_json.h"
#include "tests/battle/battle_fixture.h"

namespace {

using battletest::BattleTest;

// Checks reincarnation from the inside out: first the reward figures for a stage, then the
// settlement on a bare record, then the whole flow in a running battle. The settlement changes the
// record in place and returns what it paid, so those tests keep a copy or known starting values to
// compare with. In the flow tests the reincarnation hooks are attached after the battle is built
// and detached before it is torn down. Both ways in, the button with its dialog and the stage-180
// kill, end in the same reset and the same filled but hidden panel.
TEST(ReincarnationRewards, GrowWithTheStage) {
    struct Case {
        int stage;
        game::轮回奖励 paid;  // diamonds, meat, crystals
    } cases[] = {
        {1, {0, 1, 10}},       // 1 / 5 = 0.2 rounds to 0; t = 0
        {10, {2, 650, 550}},   // 10 × 20 + 10 × 10 × 9 / 2
        {12, {2, 924, 780}},   // 2.4 → 2
        {13, {3, 1079, 910}},  // 2.6 → 3
        {15, {3, 1425, 1200}},
        {18, {4, 2034, 1710}},  // 3.6 → 4
        {180, {36, 2964600, 162900}},
    };
    for (const Case& c : cases) EXPECT_EQ(game::计算轮回奖励(c.stage), c.paid) << "stage " << c.stage;
}

// Adds the series up term by term as a check on the reward figures for each stage from 1 to 180.
// At stage 15, t is 10 and the meat is 25 + 35 + ... + 165 = 1425, while the crystals are 10 × (1
// + ... + 15) = 1200.
TEST(ReincarnationRewards, MeatIsTheSumOfTheStageSeries) {
    for (int n = 1; n <= 180; ++n) {
        // Integer division drops the units digit, so t grows only at every tenth stage: 19 gives
        // 10, 20 gives 20.
        int t = 10 * (n / 10);
        long sum = 0;
        for (int i = 0; i < n; ++i) sum += n + t + i * t;
        long crystals = 0;
        for (int i = 1; i <= n; ++i) crystals += 10 * i;
        game::轮回奖励 paid = game::计算轮回奖励(n);
        // ASSERT stops at the first stage that differs instead of reporting the later ones as
        // well.
        ASSERT_EQ(paid.兽肉, sum) << n;
        ASSERT_EQ(paid.魂晶, crystals) << n;
    }
}

TEST(ReincarnationRewards, ConfirmationTextNamesTheRequirement) {
    EXPECT_EQ(game::轮回确认正文(15),
              "当前轮回所需关卡:15\n轮回后以后,你再次轮回所需关卡+1(上限180) \n轮回所需的关卡每日-10关\n"
              "你的金币将清零\n你的英雄等级清零\n英雄各项属性恢复初始值\n英雄成长值,技能保留,技能等级保留\n"
              "你的兽肉、魂晶、钻石将保留,阵法等级,丹药保留\n并且你的所有角色技能等级上限 + 1\n"
              "并且你额外获得以下物资。");
}

// The record's side, on a record with two heroes who have bought levels.
class ReincarnationReset : public ::testing::Test {
  protected:
    // Gives every field that the reset clears a value other than its reset value, so that a field
    // left alone shows up in the tests.
    ReincarnationReset() {
        r = game::新建记录(*plat::DateTime::fromFields(2026, 1, 1));
        r.关卡 = 15;
        r.通关最大关卡数 = 40;
        r.金币 = 12345;
        r.钻石 = 7;
        r.兽肉 = 100;
        r.魂晶 = 50;
        r.凡品混沌之气 = r.混沌之气 = 200;
        r.BOSS易伤 = 80;
        r.精魄 = 9;
        r.清源之气 = 4;
        r.技能丹 = 3;
        r.疾风丹 = 2;
        game::角色& main = r.角色[0];
        main.升级次数 = {5, 1, 0, 0, 0, 0, 2};
        main.等级 = 12;
        main.攻击力 = 987654;
        main.攻击速度 = 2.5;
        main.攻击速度经验 = 33;
        main.攻击力等级 = 8;
        main.攻击速度等级 = 4;
        main.技能二 = 20;
        main.技能二等级 = 6;
        // The second hero copies the first one's levels and skills but has its own growth and base
        // interval, so a reset that used the main hero's figures for both would be caught.
        game::角色 other = main;
        other.名字 = "青云";
        other.成长值 = 2.5;
        other.基础攻击速度 = 3;
        // These flags differ from a hero who is on the line and unlocked, so keeping them can be
        // told from setting them afresh.
        other.是否上阵 = false;
        other.是否锁定 = true;
        r.角色.push_back(other);
    }
    game::基础 r;
};

TEST_F(ReincarnationReset, ResetsTheHeroesAndPaysTheStagesRewards) {
    // A copy, because the settlement overwrites the record it is given.
    game::基础 before = r;
    game::轮回奖励 paid = game::轮回结算(r);
    EXPECT_EQ(paid, (game::轮回奖励{3, 1425, 1200}));
    EXPECT_EQ(r.关卡, 1);
    EXPECT_EQ(r.轮回所需关卡, 16);
    EXPECT_EQ(r.角色技能等级上限, 1);
    EXPECT_EQ(r.金币, 0);
    EXPECT_EQ(r.钻石, 7 + 3);
    EXPECT_EQ(r.兽肉, 100 + 1425);
    EXPECT_EQ(r.魂晶, 50 + 1200);
    EXPECT_EQ(r.BOSS血条, r.周目);
    // No refining levels: nothing of the chaos qi or the vulnerability stays.
    EXPECT_EQ(r.凡品混沌之气, 0);
    EXPECT_EQ(r.混沌之气, 0);
    EXPECT_EQ(r.BOSS易伤, 0);

    // The main hero has growth 1 at this point and restarts at 1000; were the +1 applied first, it
    // would be 2000.
    const double attacks[] = {1000, 2500};  // round(growth × 1000), before the main hero's +1
    // The interval returns to each hero's base interval, not to the 2.5 set above.
    const double intervals[] = {4, 3};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const game::角色& h = r.角色[i];
        const game::角色& was = before.角色[i];
        EXPECT_EQ(h.升级次数, std::vector<int>(7, 0));
        EXPECT_EQ(h.等级, 0);
        EXPECT_EQ(h.攻击力, attacks[i]);
        EXPECT_EQ(h.攻击速度, intervals[i]);
        EXPECT_EQ(h.攻击速度经验, 0);
        EXPECT_EQ(h.攻击力等级, 0);
        EXPECT_EQ(h.攻击速度等级, 0);
        // Kept: skills and their levels, lock and line flags, growth (the main hero's +1 aside).
        EXPECT_EQ(h.技能二, was.技能二);
        EXPECT_EQ(h.技能二等级, was.技能二等级);
        EXPECT_EQ(h.是否锁定, was.是否锁定);
        EXPECT_EQ(h.是否上阵, was.是否上阵);
        EXPECT_EQ(h.成长值, was.成长值 + (i == 0 ? 1 : 0));
    }
    // Progress and these materials are outside the reset and keep the constructor's values.
    EXPECT_EQ(r.通关最大关卡数, 40);
    EXPECT_EQ(r.精魄, 9);
    EXPECT_EQ(r.清源之气, 4);
    EXPECT_EQ(r.技能丹, 3);
    EXPECT_EQ(r.疾风丹, 2);
}

// The refining levels are percentages to keep, capped at 95: level 120 keeps 200 × 0.95 of the
// chaos qi, and level 50 keeps 80 × 0.5 = 40 of the vulnerability.
TEST_F(ReincarnationReset, RefiningKeepsAtMostNinetyFivePercent) {
    struct Case {
        int keepQi, keepVulnerability;
        float qi, vulnerability;  // the factors, in single precision (30 × 0.01f is not 0.3f)
    } cases[] = {{120, 50, 0.95f, 0.5f}, {30, 95, 30 * 0.01f, 0.95f}, {0, 200, 0, 0.95f}};
    for (const Case& c : cases) {
        // Each case settles its own copy, since a settled record has already lost its qi and
        // vulnerability.
        game::基础 t = r;
        t.灵魂加成数组[6] = c.keepQi;
        t.灵魂加成数组[5] = c.keepVulnerability;
        game::轮回结算(t);
        // The factor is widened from float before multiplying. A double 0.95 differs from 0.95f in
        // its last digits and would fail this exact comparison.
        EXPECT_EQ(t.凡品混沌之气, 200 * double(c.qi)) << c.keepQi;
        EXPECT_EQ(t.混沌之气, 200 * double(c.qi)) << c.keepQi;
        EXPECT_EQ(t.BOSS易伤, 80 * double(c.vulnerability)) << c.keepVulnerability;
    }
}

// The first value tells half to even from half away from zero, which would give 1; the second
// rules out cutting the fraction off, which would also give 1.
TEST_F(ReincarnationReset, AttackRestartsFromGrowthRoundedHalfToEven) {
    r.角色[1].成长值 = 0.0005;
    r.角色.push_back(r.角色[1]);
    r.角色[2].成长值 = 0.0015;
    game::轮回结算(r);
    EXPECT_EQ(r.角色[1].攻击力, 0);  // 0.5 → 0
    EXPECT_EQ(r.角色[2].攻击力, 2);  // 1.5 → 2
}

// One settlement takes 179 to the limit, the next must leave it there.
TEST_F(ReincarnationReset, RequirementStopsAt180) {
    r.轮回所需关卡 = 179;
    game::轮回结算(r);
    EXPECT_EQ(r.轮回所需关卡, 180);
    game::轮回结算(r);
    EXPECT_EQ(r.轮回所需关卡, 180);
    EXPECT_EQ(r.角色技能等级上限, 2) << "the skill cap grows with every reincarnation";
}

// By hand and at stage 180, in the battle.
class ReincarnationFlow : public BattleTest {
  protected:
    // The battle has to exist before the step, which gets it past its start before a test shapes
    // the record.
    void SetUp() override {
        BattleTest::SetUp();
        game::接入轮回();
        step(1);
    }
    void TearDown() override {
        // Detached first, while the engine and the battle are still alive; the base TearDown
        // destroys them.
        game::断开轮回();
        BattleTest::TearDown();
    }
    // The dialog is found even while closed, so its state and texts can be checked then too.
    plat::Node* dialog() { return node("功能性提示"); }
    std::string dialogText(const std::string& name) {
        plat::Node* n = dialog()->findDeep(name);
        return n && n->text() ? n->text()->text() : "<missing " + name + ">";
    }
    // The name must belong to a button inside the dialog, as the lookups are used without a null
    // check.
    void clickDialog(const std::string& name) { dialog()->findDeep(name)->button()->click(); }
};

TEST_F(ReincarnationFlow, ButtonBelowTheRequirementDoesNothing) {
    rec().关卡 = 14;
    // Comparing the whole record as JSON catches a change in any saved field, not just the stage.
    const std::string before = game::recordJson(rec());
    // Calls the handler directly, so the stage check is tested without relying on the button's
    // visibility.
    game::轮回点击();
    EXPECT_FALSE(dialog()->activeSelf());
    EXPECT_EQ(game::recordJson(rec()), before);
}

TEST_F(ReincarnationFlow, ConfirmedByHandAtTheRequiredStage) {
    rec().关卡 = 15;
    // 25 steps are the half second between two refreshes.
    step(25);  // the bonus refresh shows the button
    plat::Node* button = node("轮回按钮");
    ASSERT_TRUE(button->activeSelf());
    button->button()->click();
    ASSERT_TRUE(dialog()->activeSelf());
    EXPECT_EQ(dialogText("文本标题"), "是否确定轮回？");
    EXPECT_EQ(dialogText("文本组件"), game::轮回确认正文(15));
    EXPECT_EQ(dialogText("兽肉文本"), "1425");
    EXPECT_EQ(dialogText("魂晶文本"), "1200");
    EXPECT_EQ(dialogText("钻石文本"), "3");
    ASSERT_TRUE(dialog()->findDeep("确定轮回")->activeSelf());
    EXPECT_EQ(rec().关卡, 15) << "opening the dialog changes nothing";

    // Read just before confirming, so the check covers only what the reincarnation pays.
    int diamonds = rec().钻石;
    clickDialog("确定轮回");
    EXPECT_FALSE(dialog()->activeSelf());
    EXPECT_EQ(rec().关卡, 1);
    EXPECT_EQ(rec().钻石, diamonds + 3);
    EXPECT_EQ(rec().轮回所需关卡, 16);
    EXPECT_EQ(rec().BOSS最大血量, 100000);
    EXPECT_EQ(rec().BOSS当前血量, 100000);
    EXPECT_EQ(dialogText("文本标题"), "轮回成功") << "the panel is filled, not shown";
    EXPECT_EQ(dialogText("文本组件"), "恭喜你通过轮回\n并获得了以下资源");
}

// Stage 20 meets the requirement of 15 when the dialog opens, but stage 1 does not when it is
// confirmed. The confirmation must then close the dialog and pay nothing, or one opening could
// reincarnate twice.
TEST_F(ReincarnationFlow, ConfirmChecksTheStageAgain) {
    rec().关卡 = 20;
    game::轮回点击();
    ASSERT_TRUE(dialog()->activeSelf());
    // A stage-180 reincarnation ran while the dialog stood open.
    rec().关卡 = 1;
    const std::string before = game::recordJson(rec());
    clickDialog("确定轮回");
    EXPECT_EQ(game::recordJson(rec()), before);
    EXPECT_FALSE(dialog()->activeSelf());
}

TEST_F(ReincarnationFlow, KillingTheStage180BossReincarnatesWithoutAsking) {
    game::基础& r = rec();
    r.关卡 = 180;
    r.通关最大关卡数 = 180;
    // Already at the limit, so the requirement must read 180 afterwards and not 181.
    r.轮回所需关卡 = 180;
    r.兽肉 = r.魂晶 = 0;
    r.角色[0].攻击速度 = 1000;
    const game::基础 before = r;
    // The kill taps without advancing a step, so the differences below come from the tap alone.
    击杀();
    EXPECT_EQ(r.关卡, 1);
    EXPECT_EQ(r.轮回所需关卡, 180);
    // This is the full health of the stage 1 boss, so the next fight is ready at once.
    EXPECT_EQ(r.BOSS当前血量, 100000);
    // The kill's own meat and crystals (180 × 10 × 18 and 180 × 10), then the reincarnation's.
    EXPECT_EQ(r.兽肉, 32400 + 2964600);
    EXPECT_EQ(r.魂晶, 1800 + 162900);
    EXPECT_EQ(r.钻石, before.钻石 + 36);
    EXPECT_EQ(r.角色技能等级上限, before.角色技能等级上限 + 1);
    // No stage drops and no stage-clear panel.
    EXPECT_EQ(r.攻击丹制作材料, before.攻击丹制作材料);
    EXPECT_EQ(r.装备点化石, before.装备点化石);
    EXPECT_EQ(r.奇物石, before.奇物石);
    EXPECT_FALSE(dialog()->activeSelf());
    // The result text is written even though the dialog stays closed.
    EXPECT_EQ(dialogText("文本标题"), "轮回成功");
}

}  // namespace
