// Bonus aggregation: equipment sums, refining totals, equipment skill levels, the battle-line counts,
// the crowding reduction and the automatic speed levels and wind pills of the half-second refresh.
#include <gtest/gtest.h>

#include "tests/battle/battle_fixture.h"

namespace battletest {
namespace {

using game::全局属性加成;
using game::属性加成;

// Each line is a {type, value} pair. By default the item is worn and unenhanced, so a test spells
// out only what differs.
game::装备 物品(std::vector<game::装备属性> lines, bool equipped = true, int enhancement = 0) {
    game::装备 e;
    e.是否装备 = equipped;
    e.装备强化等级 = enhancement;
    e.装备属性 = std::move(lines);
    return e;
}

TEST_F(BattleTest, EquipmentSumsEveryTypeOverTheFiveSlots) {
    auto& r = rec();
    // The unworn 100 is skipped. The two type 0 lines of the worn weapon add up to 15, and
    // enhancement level 2 multiplies every line of the item by 1.2, giving 18 attack and 0.12
    // damage.
    r.武器 = {物品({{0, 100}}, false), 物品({{0, 10}, {0, 5}, {1, 0.1}}, true, 2)};  // the second is worn
    r.衣服 = {物品({{2, 0.25}, {6, 0.5}})};
    // The speed lines of trousers and shoes are summed together: 0.5 + 1.0 = 1.5. The second worn
    // pair's 9 must stay out of it.
    r.裤子 = {物品({{3, 0.5}}), 物品({{3, 9}})};  // only the first worn item counts
    r.鞋子 = {物品({{3, 1.0}, {4, 0.4}})};
    r.手套 = {物品({{5, 0.3}}, false)};  // nothing worn
    r.灵魂加成数组 = {10, 20, 30, 200, 0, 0, 0};
    属性加成& b = *属性加成::instance;
    b.装备计算();
    EXPECT_EQ(r.已装备, (std::vector<int>{1, 0, 0, 0, -1}));
    EXPECT_DOUBLE_EQ(b.装备攻击力, 15 * 1.2);
    EXPECT_DOUBLE_EQ(b.装备伤害加深, 0.1 * 1.2);
    EXPECT_EQ(b.装备攻击速度, 100) << "1.5 summed is capped at 100";
    EXPECT_EQ(b.装备金币加成, 0);
    EXPECT_EQ(全局属性加成::攻击力, b.装备攻击力);
    // Equipment and soul levels meet in one total: 0.12 from the weapon plus 10 levels at 0.02
    // each, so 0.32.
    EXPECT_DOUBLE_EQ(全局属性加成::伤害加成, 0.12 + 10 * 0.02);
    EXPECT_EQ(全局属性加成::攻击伤害加成, 0.25);
    EXPECT_EQ(全局属性加成::点击伤害加成, 0.4);
    EXPECT_EQ(全局属性加成::攻击速度加成, 100);
    EXPECT_DOUBLE_EQ(全局属性加成::金币获得加成, 20 * 0.02);
    EXPECT_DOUBLE_EQ(全局属性加成::灵气获得加成, 30 * 0.02);
    EXPECT_EQ(全局属性加成::金币消耗减少, 0.9) << "200 levels would be 2.0";
    EXPECT_EQ(全局属性加成::易伤伤害加成, 0.5);

    // The sum is now exactly 1.0, the edge at which the result is already the cap of 100.
    r.鞋子[0].装备属性[0].属性数值 = 0.5;
    b.装备计算();
    EXPECT_EQ(全局属性加成::攻击速度加成, 100) << "0.5 + 0.5";
    r.裤子.clear();
    r.鞋子.clear();
    b.装备计算();
    EXPECT_EQ(全局属性加成::攻击速度加成, 0);
    EXPECT_EQ(r.已装备[2], -1);
}

TEST_F(BattleTest, EquipmentRefreshesEverySecond) {
    auto& r = rec();
    // The one-second period counts from this first sum, so the new weapon is still unseen at 0.9 s
    // and counted by 1.1 s.
    step(1);  // started: the first sum ran at once
    r.武器 = {物品({{0, 7}})};
    engine->loop().advanceSeconds(0.9);
    EXPECT_EQ(全局属性加成::攻击力, 0);
    engine->loop().advanceSeconds(0.2);
    EXPECT_EQ(全局属性加成::攻击力, 7);
}

TEST_F(BattleTest, OnlyTheFirstSkillLineOfAnItemCounts) {
    auto& r = rec();
    game::装备 ring = 物品({});
    // The ring gives skill 20 three levels and the coat two, 5 in all; the ring's second line,
    // five levels of skill 1, is ignored.
    ring.装备技能属性 = {{20, 3}, {1, 5}};
    game::装备 coat = 物品({});
    coat.装备技能属性 = {{20, 2}};
    r.武器 = {ring};
    r.衣服 = {coat};
    属性加成::instance->装备计算();
    ASSERT_EQ(全局属性加成::技能加成.size(), 37u);
    EXPECT_EQ(全局属性加成::技能加成[20], 5);
    EXPECT_EQ(全局属性加成::技能加成[1], 0);
}

TEST_F(BattleTest, BattleLineFiguresForTheGroupSkills) {
    auto& r = rec();
    struct Case {
        std::vector<double> growths;  // heroes on the line
        double average;
    };
    // Halves round to the even neighbour: 1.5 and 2.5 both become 2, while 3.5 becomes 4.
    const Case cases[] = {{{1, 2}, 2}, {{1, 4}, 2}, {{1, 2, 3, 4}, 2}, {{3, 4}, 4}};  // 1.5, 2.5, 2.5, 3.5
    for (const Case& c : cases) {
        r.角色.clear();
        for (double g : c.growths) {
            game::角色 h = 英雄("甲", 1, 4);
            h.成长值 = g;
            h.攻击力等级 = int(g) * 3;
            r.角色.push_back(h);
        }
        r.角色.push_back(英雄("替补", 1, 4, false));  // off the line: not counted
        r.角色.back().成长值 = 100;
        属性加成::instance->技能计算();
        EXPECT_EQ(属性加成::上阵平均成长值, c.average) << c.growths.size() << " heroes";
    }
    // Uses the heroes left by the last case above, with levels 9 and 12; the integer division
    // drops the half, 21 / 2 = 10.
    EXPECT_EQ(属性加成::上阵平均攻击力等级, (9 + 12) / 2);

    // Six heroes carrying the same skill count as five; a hero carrying it twice counts twice.
    r.角色.clear();
    for (int i = 0; i < 6; ++i) {
        game::角色 h = 英雄("乙", 1, 4);
        h.技能一 = 26;
        r.角色.push_back(h);
    }
    r.角色[0].技能二 = 27;
    r.角色[0].技能三 = 27;
    属性加成::instance->技能计算();
    EXPECT_EQ(属性加成::上阵技能数量[26], 5);
    EXPECT_EQ(属性加成::上阵技能数量[27], 2);
    EXPECT_EQ(属性加成::上阵技能数量[0], 0);

    r.角色 = {英雄("丙", 1, 4, false)};
    属性加成::instance->技能计算();
    EXPECT_EQ(属性加成::上阵平均成长值, 0);
    EXPECT_EQ(属性加成::上阵平均攻击力等级, 0);
}

TEST_F(BattleTest, CrowdingTheLineReducesDamage) {
    auto& r = rec();
    struct Case {
        int onLine;
        double reduction;
    };
    // Each hero beyond five costs a tenth, up to 0.9. The products are written out because the
    // comparison is exact and 3 * 0.1 is not the same double as 0.3.
    const Case cases[] = {{1, 0}, {5, 0}, {6, 0.1}, {8, 3 * 0.1}, {14, 9 * 0.1}, {15, 0.9}, {20, 0.9}};
    for (const Case& c : cases) {
        // Keeps the fixture's first hero, who counts as one on the line; hence the loop below
        // starts at 1.
        r.角色.resize(1);
        for (int i = 1; i < c.onLine; ++i) r.角色.push_back(英雄("丁", 1, 4));
        r.角色.push_back(英雄("戊", 1, 4, false));
        z->加成计算();
        EXPECT_EQ(r.伤害减免, c.reduction) << c.onLine << " on the line";
    }
}

TEST_F(BattleTest, RefreshRunsAtOnceThenEveryHalfSecond) {
    // The first refresh ran when the battle started; each adds half a second to the tally's clock.
    step(1);
    EXPECT_EQ(game::zhandou::每秒伤害, 0.5f);
    // Four more refreshes in two seconds: 0.5 + 4 * 0.5 = 2.5, exact in a float.
    engine->loop().advanceSeconds(2);
    EXPECT_EQ(game::zhandou::每秒伤害, 2.5f);
}

TEST_F(BattleTest, ReincarnationButtonFollowsTheRequiredStage) {
    auto& r = rec();
    r.轮回所需关卡 = 15;
    r.关卡 = 14;
    z->加成计算();
    EXPECT_FALSE(z->轮回按钮->activeSelf());
    r.关卡 = 15;
    z->加成计算();
    EXPECT_TRUE(z->轮回按钮->activeSelf());
    r.轮回所需关卡 = 16;
    z->加成计算();
    EXPECT_FALSE(z->轮回按钮->activeSelf());
}

TEST_F(BattleTest, AutomaticSpeedLevelsStopAtTwoTenths) {
    auto& r = rec();
    engine->settings().set("自动升级攻速", 1);
    game::角色& h = r.角色[0];
    // A full step of 0.1 would land on 0.15, so only 0.05 is taken, yet the level still costs its
    // full 10 experience.
    h.攻击速度 = 0.25;
    h.攻击速度成长 = 0.1;
    h.攻击速度经验 = 100;
    z->加成计算();
    EXPECT_EQ(h.攻击速度, 0.2) << "the step shrinks to what is left above 0.2";
    EXPECT_EQ(h.攻击速度经验, 90);
    EXPECT_EQ(h.攻击速度等级, 1);
    EXPECT_EQ(h.等级, 1);
    // The 90 experience left would pay for level 2, so only the speed limit stops it.
    z->加成计算();
    EXPECT_EQ(h.攻击速度等级, 1) << "no level at 0.2";

    // One level per hero and refresh, each paying its own level's price.
    h.攻击速度 = 4;
    h.攻击速度经验 = 19;
    z->加成计算();
    EXPECT_EQ(h.攻击速度等级, 1) << "level 2 needs 20";
    h.攻击速度经验 = 45;
    z->加成计算();
    EXPECT_DOUBLE_EQ(h.攻击速度, 3.9);
    EXPECT_EQ(h.攻击速度经验, 45 - 20);
    EXPECT_EQ(h.攻击速度等级, 2);
    engine->settings().set("自动升级攻速", 0);
    h.攻击速度经验 = 1000;
    z->加成计算();
    EXPECT_EQ(h.攻击速度等级, 2);
}

TEST_F(BattleTest, AutomaticWindPillsGoToTheFirstHeroThatNeedsOne) {
    auto& r = rec();
    engine->settings().set("自动使用疾风丹", 1);
    // The high pill goes first although middle ones are in stock, and adds 1000 to everyone: 5
    // becomes 1005, and the reserve hero gets 1000 too.
    r.角色[0].攻击速度经验 = 5;  // needs 10
    r.角色.push_back(英雄("己", 1, 4, false));
    r.高级疾风丹 = 1;
    r.中级疾风丹 = 2;
    z->加成计算();
    EXPECT_EQ(r.高级疾风丹, 0);
    EXPECT_EQ(r.角色[0].攻击速度经验, 1005);
    EXPECT_EQ(r.角色[1].攻击速度经验, 1000) << "every hero in the roster gains";
    z->加成计算();
    EXPECT_EQ(r.中级疾风丹, 2) << "nobody on the line needs one";
    // With no high pill left, a middle one is spent and gives 100.
    r.角色[0].攻击速度经验 = 0;
    z->加成计算();
    EXPECT_EQ(r.中级疾风丹, 1);
    EXPECT_EQ(r.角色[0].攻击速度经验, 100);
    r.角色[0].攻击速度经验 = 0;
    r.角色[0].攻击速度 = 0.2;  // at its limit: no pill for it
    z->加成计算();
    EXPECT_EQ(r.中级疾风丹, 1);
}

}  // namespace
}  // namespace battletest
