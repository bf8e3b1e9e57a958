// Every catalogue skill against its row: a trigger through the seeded generator, then exactly the
// change the row names and nothing else.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "battle/attribute_bonus.h"
#include "battle/skills.h"
#include "platform/random.h"
#include "tests/battle/battle_fixture.h"

namespace {

using battletest::BattleTest;

// What skills change, read from the record.
struct Snapshot {
    double 主角攻击力, 队友攻击力, 易伤, 金币, 清源之气, 血量;
    std::array<double, 6> 混沌之气;
};

enum class 目标 { 主角攻击, 全体攻击, 易伤, 混沌之气, 金币, 清源之气, 伤害, 波动伤害 };

class SkillEffect : public BattleTest {
  protected:
    static constexpr int kLevel = 10;  // level factor 2
    static constexpr double kHit = 1000;

    void SetUp() override {
        BattleTest::SetUp();
        game::基础& r = rec();
        game::角色& h = r.角色[0];
        h.攻击力 = 100;
        h.成长值 = 2;
        h.攻击力等级 = 3;
        h.攻击速度等级 = 4;
        h.攻击速度 = 1.5;
        h.技能一 = -1;
        // A second hero off the line: the roster-wide skills raise it too.
        r.角色.push_back(battletest::英雄("队友", 50, 4, false));
        r.凡品混沌之气 = 10;
        r.灵品混沌之气 = 20;
        r.圣品混沌之气 = 30;
        r.仙品混沌之气 = 40;
        r.神品混沌之气 = 50;
        r.混沌之气 = 60;
        r.奇物[2] = 100;  // chaos-qi power ×2
        r.伤害减免 = 0;
        r.金币 = 0;
        r.BOSS当前血量 = r.BOSS最大血量 = 1e12;
        // Bonus totals and battle-line figures as a refresh would leave them; nothing steps the engine
        // afterwards, so no refresh overwrites them.
        game::全局属性加成::攻击力 = 20;
        game::全局属性加成::攻击伤害加成 = 0.5;
        game::全局属性加成::伤害加成 = 0.25;
        game::全局属性加成::技能加成.assign(game::k技能数, 5);  // equipment factor 1.5
        game::属性加成::上阵平均成长值 = 3;
        game::属性加成::上阵平均攻击力等级 = 5;
        game::属性加成::上阵技能数量.assign(game::k技能数, 2);
    }

    Snapshot snap() {
        const game::基础& r = rec();
        return {r.角色[0].攻击力,
                r.角色[1].攻击力,
                r.BOSS易伤,
                r.金币,
                r.清源之气,
                r.BOSS当前血量,
                {r.凡品混沌之气, r.灵品混沌之气, r.圣品混沌之气, r.仙品混沌之气, r.神品混沌之气, r.混沌之气}};
    }
};

struct Row {
    int k;
    目标 what;
    double amount;   // with level factor 2 and equipment factor 1.5 (F × Q = 3)
    int grade = -1;  // chaos-qi pool, for 目标::混沌之气
};

// The catalogue rows worked by hand: A 100, growth 2, attack level 3, speed level 4, interval 1.5; flat
// attack 20, auto-attack bonus 0.5, damage bonus 0.25; pools 10 … 60; group growth 3, group level 5,
// two carriers of every skill; hit 1000.
const Row kRows[] = {
    {0, 目标::主角攻击, 0},  // growth and all eight group effects: checked on its own below
    {1, 目标::主角攻击, 2 * 3 * 1.5},
    {2, 目标::伤害, 1000 * 15 * 2 * 1.5},
    {3, 目标::伤害, 1000 * 1.5 * 2 * 1.5},
    {4, 目标::主角攻击, 2 * (4 * 10) * 1.5},
    // chaos damage: F × (P × 2 × K) × 1.5 × 1.25 × Q, rounded half to even by the hit
    {5, 目标::伤害, 112},     // 112.5
    {6, 目标::伤害, 675},     // 675
    {7, 目标::伤害, 3375},    // 3375
    {8, 目标::伤害, 9000},    // 9000
    {9, 目标::伤害, 19688},   // 19687.5
    {10, 目标::伤害, 33750},  // 33750
    {11, 目标::混沌之气, 2 * (2 * 4) * 1.5, 0},
    {12, 目标::混沌之气, 2 * (2 * 2) * 1.5, 1},
    {13, 目标::混沌之气, 2 * (2 * 1) * 1.5, 2},
    {14, 目标::混沌之气, 2 * (2 * 0.5) * 1.5, 3},
    {15, 目标::混沌之气, 2 * (2 * 0.4) * 1.5, 4},
    {16, 目标::混沌之气, 2 * (2 * 0.3) * 1.5, 5},
    {17, 目标::主角攻击, 2 * (1.5 * 3) * 1.5},
    {18, 目标::全体攻击, 2 * (3 * 0.1) * 1.5},
    {19, 目标::全体攻击, 2 * (2 * 0.1) * 1.5},
    {20, 目标::主角攻击, 2 * 2 * 1.5},
    {21, 目标::易伤, 2 * (3 * 0.2) * 1.5},
    {22, 目标::波动伤害, 2 * 1000 / 100.0 * 1.5},  // × the draw from 50 to 249
    {23, 目标::主角攻击, 2 * (2 * 1.5) * 1.5},
    {24, 目标::易伤, 2 * 3 * 1.5},
    {25, 目标::金币, 2 * ((180 + 0.25 * 180) * 10) * 1.5},  // x = (100 + 20) × 1.5
    {26, 目标::易伤, 2 * 2 * 1.5},
    {27, 目标::易伤, 2 * (2 * 0.2) * 1.5},
    {28, 目标::清源之气, 3},
    {29, 目标::易伤, 2 * (3 * 0.6 * 2) * 1.5},
    {30, 目标::易伤, 2 * (3 * 2) * 1.5},
    {31, 目标::易伤, 2 * (5 * 2) * 1.5},
    {32, 目标::易伤, 2 * (5 * 0.6 * 2) * 1.5},
    {33, 目标::主角攻击, 2 * (3 * 2) * 1.5},
    {34, 目标::主角攻击, 2 * (5 * 2) * 1.5},
    {35, 目标::全体攻击, 2 * (5 * 0.1 * 2) * 1.5},
    {36, 目标::全体攻击, 2 * (3 * 0.1 * 2) * 1.5},
};

TEST_F(SkillEffect, EverySkillChangesWhatItsRowSaysAndNothingElse) {
    ASSERT_EQ(std::size(kRows), size_t(game::k技能数));
    int triggered = 0;
    const game::基础 start = rec();
    for (const Row& row : kRows) {
        if (row.k == 0) continue;
        rec() = start;  // each row from the same figures; only the generator runs on
        const game::技能类型& entry = game::全局技能::技能.at(size_t(row.k));
        SCOPED_TRACE(std::to_string(row.k) + " " + entry.技能名称);
        ASSERT_EQ(entry.技能编号, row.k);
        // The draws this trigger will take, foreseen on a copy of the generator.
        plat::Random foresee = engine->random();
        bool fires = row.k == 28 || entry.触发几率 >= foresee.range(1, 101);
        int wave = row.k == 22 && fires ? foresee.range(50, 250) : 0;

        Snapshot before = snap();
        game::jineng::技能触发(0, row.k, kHit, kLevel);
        Snapshot after = snap();
        if (!fires) {
            EXPECT_EQ(after.主角攻击力, before.主角攻击力);
            EXPECT_EQ(after.易伤, before.易伤);
            EXPECT_EQ(after.血量, before.血量);
            continue;
        }
        ++triggered;
        double 主角 = 0, 队友 = 0, 易伤 = 0, 金币 = 0, 清源 = 0, 伤害 = 0;
        std::array<double, 6> pools{};
        switch (row.what) {
            case 目标::主角攻击:
                主角 = row.amount;
                break;
            case 目标::全体攻击:
                主角 = 队友 = row.amount;
                break;
            case 目标::易伤:
                易伤 = row.amount;
                break;
            case 目标::混沌之气:
                pools[size_t(row.grade)] = row.amount;
                break;
            case 目标::金币:
                金币 = row.amount;
                break;
            case 目标::清源之气:
                清源 = row.amount;
                break;
            case 目标::伤害:
                伤害 = row.amount;
                break;
            case 目标::波动伤害:
                伤害 = std::round(row.amount * wave);
                break;
        }
        // A damage skill is a normal hit: the boss loses it and the same amount is paid in gold.
        if (伤害 != 0) 金币 = 伤害;
        EXPECT_DOUBLE_EQ(after.主角攻击力, before.主角攻击力 + 主角);
        EXPECT_DOUBLE_EQ(after.队友攻击力, before.队友攻击力 + 队友);
        EXPECT_DOUBLE_EQ(after.易伤, before.易伤 + 易伤);
        EXPECT_DOUBLE_EQ(after.金币, before.金币 + 金币);
        EXPECT_DOUBLE_EQ(after.清源之气, before.清源之气 + 清源);
        EXPECT_DOUBLE_EQ(after.血量, before.血量 - 伤害);
        for (size_t g = 0; g < 6; ++g)
            EXPECT_DOUBLE_EQ(after.混沌之气[g], before.混沌之气[g] + pools[g]) << "pool " << g;
    }
    EXPECT_GE(triggered, 30) << "the skills of 100 % fire on every draw";
}

TEST_F(SkillEffect, TalentCarriesItsGrowthAndEveryGroupEffectWithoutTheirDraws) {
    Snapshot before = snap();
    plat::Random after = engine->random();
    after.range(1, 101);  // the talent's own draw, and no other
    game::jineng::技能触发(0, 0, kHit, kLevel);
    Snapshot now = snap();
    // growth 6, then 29 … 36: vulnerability 10.8 + 18 + 30 + 18, own attack 18 + 30, everyone 3 + 1.8
    EXPECT_DOUBLE_EQ(now.主角攻击力, before.主角攻击力 + 6 + 18 + 30 + 3 + 1.8);
    EXPECT_DOUBLE_EQ(now.队友攻击力, before.队友攻击力 + 3 + 1.8);
    EXPECT_DOUBLE_EQ(now.易伤, before.易伤 + 10.8 + 18 + 30 + 18);
    EXPECT_EQ(now.血量, before.血量);
    EXPECT_EQ(engine->random().next(), after.next()) << "the 60 % group effects draw nothing here";
}

TEST_F(SkillEffect, ClearQiTakesNoDrawAndChaosDamageNeedsAPool) {
    plat::Random untouched = engine->random();
    game::jineng::技能触发(0, 28, kHit, 0);
    EXPECT_EQ(rec().清源之气, 2) << "level 0 with the equipment factor: round(1.5) = 2";
    EXPECT_EQ(engine->random().next(), untouched.next());

    rec().凡品混沌之气 = 0;
    double health = rec().BOSS当前血量;
    game::jineng::技能效果(5, 0, kHit, kLevel);
    EXPECT_EQ(rec().BOSS当前血量, health);
    rec().凡品混沌之气 = -5;
    game::jineng::技能效果(5, 0, kHit, kLevel);
    EXPECT_EQ(rec().BOSS当前血量, health);
}

}  // namespace
