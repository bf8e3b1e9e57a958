// The arithmetic of attack levels and speed levels, apart from the panel.
#include "growth/upgrade_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "state/record.h"

namespace {

using game::攻击力升级价格;

// The price is round(1.06^n) + 100 × n + 100, where n counts the levels already bought in that
// currency. Only gold, currency 0, adds the attack gain and takes the reduction.
TEST(UpgradePrice, FollowsTheCurrencyAndTheLevelsBoughtInIt) {
    struct Case {
        int currency, n;
        double gain, reduction, price;
    } cases[] = {
        {0, 0, 10, 0, 111},                 // round(1.06^0) + 0 + 100 + 10
        {0, 10, 10, 0, 1112},               // round(1.7908…) = 2: 2 + 1000 + 100, + 10
        {0, 0, 10, 0.5, 55.5},              // the reduction takes its share of the whole price
        {0, 0, 10, 0.9, 111 - 99.9},        // the largest reduction there is
        {1, 0, 10, 0, 101},                 // chaos qi: no attack term, whatever the growth
        {6, 0, 1e9, 0.9, 101},              // ... and no reduction
        {3, 12, 0, 0, 2 + 1200 + 100},      // round(1.06^12 = 2.0122) = 2
        {2, 100, 0, 0, 339 + 10000 + 100},  // round(1.06^100 = 339.30)
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(攻击力升级价格(c.currency, c.n, c.gain, c.reduction), c.price)
            << "currency " << c.currency << " n " << c.n << " reduction " << c.reduction;
}

TEST(UpgradePrice, AttackGainRoundsHalfToEven) {
    game::角色 h = game::新建主角();
    // The gain is growth × (level + 1), rounded. Three rows land on 2.5 (2.5 × 1, 1.25 × 2 and 0.5
    // × 5) and must give 2, where rounding halves up would give 3. 3.5 goes to 4, its even
    // neighbour.
    struct Case {
        double growth;
        int level;
        double gain;
    } cases[] = {{10, 0, 10}, {2.5, 0, 2}, {3.5, 0, 4}, {1.25, 1, 2}, {0.5, 4, 2}, {1.7, 2, 5}};
    for (const Case& c : cases) {
        h.成长值 = c.growth;
        h.攻击力等级 = c.level;
        EXPECT_EQ(game::升级增加攻击力(h), c.gain) << c.growth << " × " << c.level + 1;
    }
}

TEST(AttackLevel, OneLevelRaisesAttackLevelsAndTheCurrencysCounter) {
    game::角色 h = game::新建主角();
    h.成长值 = 3;
    h.当前升级 = 2;
    // The first call adds 3 × 1 and raises the attack level, so the second adds 3 × 2. Both count
    // in slot 2, the currency chosen above.
    game::提升一级(h);
    game::提升一级(h);
    EXPECT_EQ(h.攻击力, 10 + 3 + 6);  // each level's gain grows with the attack level
    EXPECT_EQ(h.攻击力等级, 2);
    EXPECT_EQ(h.等级, 2);
    EXPECT_EQ(h.升级次数, (std::vector<int>{0, 0, 2, 0, 0, 0, 0}));
}

TEST(SpeedLevel, NeverTakesTheIntervalBelowTwoTenths) {
    game::角色 h = game::新建主角();
    // In the last row 0.3333 - 0.0004 = 0.3329, which is stored as 0.333.
    struct Case {
        double interval, growth, step, after;
    } cases[] = {
        {4, 0.1, 0.1, 3.9},
        {0.25, 0.1, 0.25 - 0.2, 0.2},
        {0.2, 0.1, 0, 0.2},
        {0.3333, 0.0004, 0.0004, 0.333},  // kept to three decimals
    };
    for (const Case& c : cases) {
        h.攻击速度 = c.interval;
        h.攻击速度成长 = c.growth;
        double step = game::升级增加攻击速度(h);
        EXPECT_DOUBLE_EQ(step, c.step) << c.interval;
        game::提升攻速一级(h, step);
        EXPECT_DOUBLE_EQ(h.攻击速度, c.after) << c.interval;
    }
    // One hero goes through all four rows, and the row with a step of 0 counts as a level too:
    // 提升攻速一级 does not refuse at the limit, so its caller has to.
    EXPECT_EQ(h.攻击速度等级, 4);
    EXPECT_EQ(h.等级, 4);
}

TEST(CurrencyTable, PoolsFollowTheGradesAndNothingOutsideThem) {
    game::基础 r;
    double* pools[] = {&r.金币,         &r.凡品混沌之气, &r.灵品混沌之气, &r.圣品混沌之气,
                       &r.仙品混沌之气, &r.神品混沌之气, &r.混沌之气};
    // Compares addresses, not amounts: each index must lead to the record's own field, so that a
    // payment through the pointer reaches the record.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(game::货币池(r, i), pools[i]) << i;
    for (int bad : {-1, 7, 100}) {
        EXPECT_EQ(game::货币池(r, bad), nullptr) << bad;
        EXPECT_FALSE(game::有效货币(bad));
    }
    game::角色 h = game::新建主角();
    h.当前升级 = 7;
    EXPECT_EQ(game::当前货币升级次数(h), nullptr);
    r.金币 = 1e9;
    // With gold for many levels, the 0 comes from the invalid currency 7 alone, and the gold must
    // stay exactly as it was.
    EXPECT_EQ(game::一键升级(r, h, 10, 0), 0);
    EXPECT_EQ(r.金币, 1e9);
}

}  // namespace
