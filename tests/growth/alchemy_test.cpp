// The alchemy page: recipe figures by level, the steps a brew takes, what a finished brew pays and
// makes under a fixed seed, continuous brewing until the qi runs out, and alchemy levels.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "growth/alchemy_rules.h"
#include "growth/liandan.h"
#include "platform/random.h"
#include "tests/growth/pages_fixture.h"

namespace {

using growthtest::PageTest;

// Drives the alchemy page through its buttons and fixed steps, and compares its texts, its fields
// and the record with figures worked out by hand. A brew adds the recipe's speed to a progress bar
// at each step; the attempt that follows a full bar checks and takes the resources, rolls for
// success and gives proficiency. Most tests therefore count steps up to the attempt, using the
// proficiency as the signal, and pick a recipe with the page's right arrow.
class Alchemy : public PageTest {
  protected:
    game::炼丹& open() { return openPage<game::炼丹>(); }
    // Fixed steps from now until the running brew makes its attempt (the proficiency moves), at most `limit`.
    int stepsToAttempt(int limit = 1000) {
        // Proficiency rises on success and on failure alike, so it marks an attempt whatever the
        // roll. A brew stopped by a shortage leaves it unchanged and ends in -1.
        const int before = rec().炼丹经验值;
        for (int n = 1; n <= limit; ++n) {
            steps(1);
            if (rec().炼丹经验值 != before) return n;
        }
        return -1;
    }
    // The recipe must be from 1 to 9. The arrow wraps from 9 to 1, so such a number is reached
    // from any starting recipe, while another would keep the loop running.
    void pick(game::炼丹& p, int recipe) {
        while (p.当前选中丹方 != recipe) click("炼丹/丹方/右边");
    }
};

// Speed is the recipe's base × (1 + level / 10), capped at 0.5: recipe 1 at level 73 gives 0.06 ×
// 8.3 = 0.498, and level 74 would give 0.504. The rate is the recipe's base plus one point per
// level, capped at 100: recipe 8 at level 10 gives 30 + 10 = 40.
TEST(AlchemyRules, SpeedAndRateByLevelWithTheirCaps) {
    const struct {
        int level, recipe;
        float speed;
        int rate;
    } cases[] = {
        {0, 1, 0.06f, 100},   {0, 9, 0.005f, 20},   {40, 2, 0.25f, 100}, {50, 1, 0.36f, 100},
        {50, 2, 0.3f, 100},   {73, 1, 0.498f, 100}, {74, 1, 0.5f, 100},  {500, 9, 0.255f, 100},
        {2000, 9, 0.5f, 100}, {10, 8, 0.02f, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " recipe " << c.recipe);
        EXPECT_FLOAT_EQ(game::炼制速度(c.level, c.recipe), c.speed);
        EXPECT_LE(game::炼制速度(c.level, c.recipe), 0.5f);
        EXPECT_EQ(game::炼制成功率(c.level, c.recipe), c.rate);
    }
    EXPECT_EQ(game::炼制成功率(INT_MAX, 1), 100) << "a huge level must not wrap the rate";
    // The result has to be 64-bit, because level × 100 + 100 does not fit an int at this level.
    EXPECT_EQ(game::升级所需熟练度(INT_MAX), int64_t(INT_MAX) * 100 + 100);
}

TEST_F(Alchemy, PageShowsTheSelectedRecipe) {
    rec().清源之气 = 12345.5;
    rec().钻石 = 321;
    rec().炼丹等级 = 3;
    rec().炼丹经验值 = 77;
    rec().中级疾风丹制作材料 = 4;
    rec().中级疾风丹 = 6;
    game::炼丹& p = open();
    EXPECT_EQ(p.当前选中丹方, 1);
    EXPECT_EQ(text("炼丹/丹方/丹方文本"), "当前选中丹方:<color=#00FF01FF>疾风丹</color>");
    EXPECT_EQ(text("炼丹/资源/材料文本"), "") << "recipe 1 needs qi alone";
    EXPECT_EQ(text("炼丹/资源/数量文本"), "疾风丹数量:<color=#00FF01FF>0</color>");

    click("炼丹/丹方/右边");
    EXPECT_EQ(text("炼丹/资源/清源之气文本"), "清源之气:<color=#00FF01FF>12345.5</color>");
    EXPECT_EQ(text("炼丹/丹方/丹方文本"), "当前选中丹方:<color=#00FF01FF>中级疾风丹</color>");
    EXPECT_EQ(
        text("炼丹/说明/描述文本"),
        "当前炼制:<color=#00FF01FF>中级疾风丹</color>\n消耗清源之气:<color=#00FF01FF>4000</color>\n"
        "以及一份中级疾风丹炼制材料\n中级疾风丹:主要用于提升所有角色100攻击速度经验，目前未发现产出地，其"
        "炼制材料可在击败30关卡以上的BOSS掉落。");
    EXPECT_EQ(text("炼丹/资源/材料文本"), "中级疾风丹制作材料:<color=#00FF01FF>4</color>");
    EXPECT_EQ(text("炼丹/资源/数量文本"), "中级疾风丹数量:<color=#00FF01FF>6</color>");
    EXPECT_EQ(text("炼丹/资源/钻石文本"), "321");
    // Recipe 2 has a base rate of 80, so level 3 gives 83 %, and the speed bonus is 10 % per
    // level.
    EXPECT_EQ(text("炼丹/丹炉/成功率文本"), "成功率:83% 炼丹速度加成:30%");
    EXPECT_EQ(text("炼丹/等级/等级文本"), "炼丹等级:3\n熟练度:77/400");
    EXPECT_EQ(p.需要清源之气, 4000);
    EXPECT_FLOAT_EQ(p.炼制速度, 1.3f * 0.05f);

    // Both ways round, wrapping 1 ↔ 9.
    click("炼丹/丹方/左边");
    // The first click goes from recipe 2 to 1, this one wraps to 9.
    click("炼丹/丹方/左边");
    EXPECT_EQ(p.当前选中丹方, 9);
    EXPECT_EQ(text("炼丹/资源/材料文本"), "顶级潜力丹制作材料:<color=#00FF01FF>0</color>");
    click("炼丹/丹方/右边");
    EXPECT_EQ(p.当前选中丹方, 1);
}

// A bar at exactly 1 is not yet full. At 0.25 a step, four steps reach 1, the fifth passes it and
// the attempt comes in the sixth. At 0.06, 17 steps reach 1.02 and the attempt comes in the
// eighteenth.
TEST_F(Alchemy, BrewTakesTheStepsToFillTheBarAndOneMore) {
    // Progress adds up in single precision: twenty steps of 0.05 come to just above 1.
    const struct {
        int level, recipe, steps;
    } cases[] = {{0, 1, 18}, {0, 9, 202}, {40, 2, 6}, {50, 1, 4}, {74, 1, 4}, {0, 7, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " recipe " << c.recipe);
        rec().炼丹等级 = c.level;
        rec().清源之气 = 1e6;
        rec().中级疾风丹制作材料 = 1;
        rec().攻击丹制作材料 = 1;
        rec().顶级潜力丹制作材料 = 1;
        game::炼丹& p = open();
        pick(p, c.recipe);
        click("炼丹/炼丹一次");
        EXPECT_EQ(stepsToAttempt(), c.steps);
        EXPECT_FALSE(p.是否炼制) << "one brew, then idle";
        EXPECT_EQ(p.炼制次数, 0);
        EXPECT_FLOAT_EQ(p.炼制进度, 0);
        // 300 steps are more than the 202 of the slowest recipe, so a second brew would have shown
        // itself.
        EXPECT_EQ(stepsToAttempt(300), -1) << "no second attempt";
        p.关闭页面();
    }
}

// Twelve brews are paid for to the last unit of qi, with five materials to spare, so the qi is
// what stops the thirteenth.
TEST_F(Alchemy, OutcomesUnderAFixedSeed) {
    // Recipe 9 at level 0 succeeds on a roll of 1..20 out of 1..100: replay the engine's generator.
    constexpr int kBrews = 12;
    rec().清源之气 = 200000.0 * kBrews;
    rec().顶级潜力丹制作材料 = kBrews + 5;
    game::炼丹& p = open();
    pick(p, 9);
    click("炼丹/持续炼制");
    EXPECT_EQ(p.炼制次数, game::炼丹::k持续炼制次数);
    // The replay stays in step as long as the page draws one number per attempt from its generator
    // and nothing else draws from it. An extra draw would shift the later outcomes.
    plat::Random replay(growthtest::kPageSeed);
    int made = 0;
    for (int i = 0; i < kBrews; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(stepsToAttempt(), 202);
        // The upper bound is exclusive, so this rolls 1 to 100 and 20 of the values succeed.
        const bool ok = replay.range(1, 101) <= 20;
        made += ok;
        EXPECT_EQ(tip(), ok ? "炼制成功!，顶级潜力丹+1！" : "炸炉啦，炼制失败！");
        EXPECT_EQ(rec().顶级潜力丹, made);
        EXPECT_EQ(rec().炼丹经验值, 16 * (i + 1)) << "a failed brew gives proficiency too";
        EXPECT_EQ(rec().顶级潜力丹制作材料, kBrews + 5 - (i + 1)) << "and costs its material";
    }
    // Makes sure that this seed produces both outcomes; otherwise one of the two tips would go
    // untested.
    EXPECT_GT(made, 0);
    EXPECT_LT(made, kBrews);
    EXPECT_EQ(rec().清源之气, 0);
    // The thirteenth cannot be paid: brewing stops with the shortage tip and nothing more is taken.
    const std::string before = json();
    EXPECT_EQ(stepsToAttempt(300), -1);
    EXPECT_EQ(tip(), "资源不足，炼制失败！");
    EXPECT_FALSE(p.是否炼制);
    EXPECT_EQ(p.炼制次数, 0);
    EXPECT_EQ(changed(before), "");
}

// Recipe 1 costs 3000 qi and succeeds at 100 %, so the counts are exact. After the second brew the
// page still reports brewing with no qi left: the shortage is noticed when the third bar is full,
// another 18 steps later.
TEST_F(Alchemy, ContinuousBrewingStopsWhenTheQiRunsOut) {
    rec().清源之气 = 6000;  // two brews of recipe 1
    game::炼丹& p = open();
    click("炼丹/持续炼制");
    EXPECT_EQ(stepsToAttempt(), 18);
    EXPECT_EQ(tip(), "炼制成功!，疾风丹+1！");
    EXPECT_EQ(stepsToAttempt(), 18);
    EXPECT_EQ(rec().疾风丹, 2);
    EXPECT_EQ(rec().清源之气, 0);
    EXPECT_EQ(rec().炼丹经验值, 2);
    EXPECT_TRUE(p.是否炼制);
    steps(18);
    EXPECT_EQ(tip(), "资源不足，炼制失败！");
    EXPECT_FALSE(p.是否炼制);
    EXPECT_EQ(p.炼制次数, 0);
    EXPECT_EQ(rec().炼丹经验值, 2);
    EXPECT_EQ(text("炼丹/资源/数量文本"), "疾风丹数量:<color=#00FF01FF>2</color>");
}

// A brew can be started without the means to pay for it. The bar fills first, then the attempt
// fails without taking the resource that was there. The amounts sit just below the prices: 3999 of
// 4000 and 2999.5 of 3000.
TEST_F(Alchemy, ShortagesAreFoundAtTheEndAndChangeNothing) {
    // Qi without material, material without qi, neither.
    const struct {
        int recipe;
        double qi;
        int material;
    } cases[] = {{2, 1e6, 0}, {2, 3999, 3}, {1, 2999.5, 0}, {6, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        rec().清源之气 = c.qi;
        rec().中级疾风丹制作材料 = c.material;
        rec().高级潜力丹制作材料 = c.material;
        game::炼丹& p = open();
        pick(p, c.recipe);
        const std::string before = json();
        click("炼丹/持续炼制");
        // The proficiency does not move on a shortage, so the wait watches the brewing flag
        // instead, with a limit so that a brew that never stops fails the checks below.
        for (int n = 0; n < 300 && p.是否炼制; ++n) steps(1);
        EXPECT_EQ(tip(), "资源不足，炼制失败！");
        EXPECT_FALSE(p.是否炼制);
        EXPECT_EQ(changed(before), "");
        p.关闭页面();
    }
}

// The refused click must not turn the single brew into a continuous one, so the count stays 1. The
// progress is kept as well: 5 steps before and 13 after make the usual 18.
TEST_F(Alchemy, StartingWhileBrewingIsRefusedAndKeepsTheCount) {
    rec().清源之气 = 1e6;
    game::炼丹& p = open();
    click("炼丹/炼丹一次");
    steps(5);
    click("炼丹/持续炼制");
    EXPECT_EQ(tip(), "正在炼制中.....");
    EXPECT_EQ(p.炼制次数, 1);
    click("炼丹/炼丹一次");
    EXPECT_EQ(p.炼制次数, 1);
    EXPECT_EQ(stepsToAttempt(), 13) << "the brew goes on where it was";
}

TEST_F(Alchemy, SwitchingRecipeMidBrewFinishesWithTheNewOne) {
    rec().清源之气 = 1e6;
    rec().攻击丹制作材料 = 2;
    game::炼丹& p = open();
    click("炼丹/炼丹一次");
    steps(10);
    pick(p, 7);  // attack pills, success 70 %, speed 0.05 from here on
    const int n = stepsToAttempt();
    EXPECT_EQ(n, 10) << "progress 0.6 then 0.05 a step: eight more to pass 1, then the attempt";
    // Price, material and proficiency are those of the recipe selected at the attempt, and nothing
    // is charged for the one the brew began with. The attack pill itself is not checked, since the
    // 70 % roll may fail.
    EXPECT_EQ(rec().清源之气, 1e6 - 5000);
    EXPECT_EQ(rec().攻击丹制作材料, 1);
    EXPECT_EQ(rec().疾风丹, 0);
    EXPECT_EQ(rec().炼丹经验值, 2);
}

TEST_F(Alchemy, ClosingMidBrewCostsNothing) {
    rec().清源之气 = 1e6;
    open();
    const std::string before = json();
    click("炼丹/持续炼制");
    // 17 steps fill the bar for recipe 1, so the page closes one step before the attempt that
    // would charge the qi.
    steps(17);
    click("炼丹/关闭页面");
    steps(5);
    EXPECT_EQ(engine->find("背景/炼丹"), nullptr);
    EXPECT_EQ(changed(before), "");
}

// Both amounts must exceed the price, not just equal it. Leaving level L takes L × 100 + 100
// proficiency and L diamonds: from level 7, 5000 and 100 become 4200 and 93. Level 0 costs no
// diamonds but still needs one in hand. A click raises one level, even when the remaining
// proficiency would pay for more.
TEST_F(Alchemy, LevelsNeedMoreProficiencyAndMoreDiamondsThanThePrice) {
    // Level, proficiency, diamonds before; level, proficiency, diamonds after.
    const struct {
        int level, exp, diamonds;
        int levelAfter, expAfter, diamondsAfter;
    } cases[] = {
        {0, 100, 5, 0, 100, 5},     {0, 101, 1, 1, 1, 1}, {0, 101, 0, 0, 101, 0},
        {1, 201, 1, 1, 201, 1},     {1, 201, 2, 2, 1, 1}, {7, 5000, 100, 8, 4200, 93},
        {7, 800, 100, 7, 800, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.exp << " " << c.diamonds);
        rec().炼丹等级 = c.level;
        rec().炼丹经验值 = c.exp;
        rec().钻石 = c.diamonds;
        open();
        // Clears the tip left by an earlier case; otherwise a refusal, which shows none, would
        // read the old success text.
        engine->find("文本提示文本")->text()->setText({});
        const std::string before = json();
        click("炼丹/等级/提升炼丹等级");
        EXPECT_EQ(rec().炼丹等级, c.levelAfter);
        EXPECT_EQ(rec().炼丹经验值, c.expAfter);
        EXPECT_EQ(rec().钻石, c.diamondsAfter);
        const bool up = c.levelAfter != c.level;
        EXPECT_EQ(tip(), up ? "炼丹等级提升成功！" : "") << "a refusal shows no tip";
        if (!up) {
            EXPECT_EQ(changed(before), "");
        }
        EXPECT_EQ(text("炼丹/等级/等级文本"), "炼丹等级:" + std::to_string(c.levelAfter) +
                                                  "\n熟练度:" + std::to_string(c.expAfter) + "/" +
                                                  std::to_string(c.levelAfter * 100 + 100));
        click("炼丹/关闭页面");
    }
}

}  // namespace
