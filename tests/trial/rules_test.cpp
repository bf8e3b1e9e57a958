// The trial's arithmetic in the precision its rules give: boss health with the 10^10 term in double,
// the single-precision attack interval and sweep share, and the double stage clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "trial/trial_rules.h"

namespace {

namespace rules = game::历战规则;

TEST(TrialRules, BossHealthCarriesTheStageTermPastThe32BitRange) {
    struct Case {
        int stage;
        double health;
    };
    const Case cases[] = {
        {1, 1e10 + 100000},
        {2, 2e10 + 320000},
        {10, 1e11 + 68719477},  // 1.6^9 · 10^6 = 68719476.736
        {3, 3e10 + 768000},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::BOSS血量(c.stage), c.health) << c.stage;
    // Stage 180: the exponential term dominates, and the sum stays finite.
    const double last = rules::BOSS血量(180);
    EXPECT_TRUE(std::isfinite(last));
    EXPECT_EQ(last, std::round(std::pow(1.6, 179) * 100000 * 180) + 180 * 1e10);
}

TEST(TrialRules, FloatAndDoubleArithmeticAsTheRulesGiveIt) {
    // Attack interval in single precision, raised to 0.1.
    struct Interval {
        double speed, bonus;
        float expected;
    };
    const Interval intervals[] = {
        {4, 100, 2.0f}, {4, 0, 4.0f}, {0.15, 100, 0.1f}, {3, 50, 2.25f}, {0.2, 0, 0.2f},
    };
    for (const Interval& c : intervals)
        EXPECT_EQ(rules::攻击间隔(c.speed, c.bonus), c.expected) << c.speed << " " << c.bonus;
    EXPECT_DOUBLE_EQ(rules::攻击间隔显示(0.15, 100), 0.1);
    EXPECT_DOUBLE_EQ(rules::攻击间隔显示(4, 100), 2.0);

    // Sweep pills: the whole part of a float product; where the double product lands just below the
    // integer, the float one reaches it.
    struct Sweep {
        int r, best, pills, doublePills;
    };
    const Sweep sweeps[] = {
        {70, 90, 63, 62},  // 0.7f · 90 rounds to 63.0f; 0.7 · 90 = 62.99999999999999
        {70, 50, 35, 35}, {100, 50, 50, 50}, {100, 1, 1, 1}, {99, 1, 0, 0}, {85, 180, 153, 153},
    };
    for (const Sweep& c : sweeps) {
        EXPECT_EQ(rules::扫荡技能丹(c.r, c.best), c.pills) << c.r << " × " << c.best;
        EXPECT_EQ(int(c.r / 100.0 * c.best), c.doublePills) << "double: " << c.r << " × " << c.best;
    }
    // A best stage from an edited save far past 180 still gives a count, not an overflow.
    EXPECT_EQ(rules::扫荡技能丹(100, std::numeric_limits<int>::max()), std::numeric_limits<int>::max());

    // The stage clock: 0.02 subtracted in double until it reads zero or less.
    struct Clock {
        double seconds;
        int steps;
    };
    const Clock clocks[] = {{30, 1501}, {0.02, 1}, {0.04, 2}};
    for (const Clock& c : clocks) EXPECT_EQ(rules::时钟步数(c.seconds), c.steps) << c.seconds;
    double left = 30;
    for (int i = 0; i < 1500; ++i) left -= 0.02;
    EXPECT_GT(left, 0) << "1500 steps leave a little time";
}

TEST(TrialRules, RewardTextsAndSkillSlots) {
    EXPECT_EQ(rules::奖励文本(1), "伤害加成\n+100%");
    EXPECT_EQ(rules::奖励文本(6), "BOSS突破时间\n+5秒");
    EXPECT_EQ(rules::奖励文本(8), "所有混沌之气\n+10%");
    EXPECT_EQ(rules::奖励文本(0), "");
    EXPECT_EQ(rules::奖励文本(9), "");
    EXPECT_TRUE(rules::有效技能(0));
    EXPECT_TRUE(rules::有效技能(36));
    EXPECT_FALSE(rules::有效技能(37));
    EXPECT_FALSE(rules::有效技能(-1));
}

}  // namespace
