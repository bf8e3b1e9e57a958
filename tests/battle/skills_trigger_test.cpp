// When skills trigger: chances drawn from the engine's seeded generator, reproducible under a seed, and
// triggered by the battle's own hits and taps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "battle/attribute_bonus.h"
#include "battle/skills.h"
#include "state/record_json.h"
#include "tests/battle/battle_fixture.h"

namespace {

using battletest::BattleTest;

class SkillTrigger : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        rec().BOSS当前血量 = rec().BOSS最大血量 = 1e15;
        game::属性加成::上阵平均成长值 = 1;
        game::属性加成::上阵技能数量.assign(game::k技能数, 1);
    }
    // Triggers skill k n times on hero 0 and counts the triggers by the change `seen` reads.
    template <class Seen>
    int count(int k, int n, Seen seen) {
        int fired = 0;
        for (int i = 0; i < n; ++i) {
            double before = seen();
            game::jineng::技能触发(0, k, 100, 0);
            if (seen() != before) ++fired;
        }
        return fired;
    }
};

TEST_F(SkillTrigger, ChancesFollowTheCatalogue) {
    const int n = 4000;
    auto health = [this] { return rec().BOSS当前血量; };
    auto vulnerability = [this] { return rec().BOSS易伤; };
    auto attack = [this] { return rec().角色[0].攻击力; };
    struct Case {
        int k;
        int percent;
        std::function<double()> seen;
    } cases[] = {{2, 10, health},         {24, 20, vulnerability}, {26, 20, vulnerability},
                 {30, 60, vulnerability}, {31, 60, vulnerability}, {20, 100, attack}};
    rec().角色[0].攻击力等级 = 1;  // 薄弱 and 薄弱-聚 need an attack level to show
    game::属性加成::上阵平均攻击力等级 = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(game::全局技能::技能[size_t(c.k)].技能名称);
        EXPECT_EQ(game::全局技能::技能[size_t(c.k)].触发几率, c.percent);
        int fired = count(c.k, n, c.seen);
        // Four standard deviations either side of the expected count.
        double mean = n * c.percent / 100.0;
        double sd = std::sqrt(n * (c.percent / 100.0) * (1 - c.percent / 100.0));
        EXPECT_GE(fired, mean - 4 * sd);
        EXPECT_LE(fired, mean + 4 * sd);
    }
    EXPECT_EQ(count(28, 50, [this] { return rec().清源之气; }), 50) << "清源聚气 fires on every hit";
}

TEST_F(SkillTrigger, ASeedReplaysTheSameTriggers) {
    const game::基础 start = rec();
    auto play = [&](uint64_t seed) {
        rec() = start;
        engine->random().reseed(seed);
        for (int i = 0; i < 300; ++i)
            for (int k : {2, 22, 24, 26, 30, 31}) game::jineng::技能触发(0, k, 1000, 3);
        return game::recordJson(rec());
    };
    std::string first = play(99);
    EXPECT_EQ(play(99), first);
    EXPECT_NE(play(100), first);
}

TEST_F(SkillTrigger, TheChosenOneAddsGrowthTimesItsLevelFactor) {
    game::角色& h = rec().角色[0];
    h.成长值 = 1;
    struct Case {
        int level;
        double gain;
    } cases[] = {{0, 1}, {10, 2}, {3, 1.3}};
    for (const Case& c : cases) {
        double before = h.攻击力;
        game::jineng::技能触发(0, 20, 100, c.level);
        EXPECT_DOUBLE_EQ(h.攻击力, before + c.gain) << "level " << c.level;
    }
}

TEST_F(SkillTrigger, UnknownSkillsAndHeroesDoNothing) {
    const std::string before = game::recordJson(rec());
    for (int k : {-1, 37, 1000}) game::jineng::技能触发(0, k, 100, 0);
    for (int i : {-1, 1, 20}) game::jineng::技能触发(i, 20, 100, 0);
    EXPECT_EQ(game::recordJson(rec()), before);
}

// The battle's own hits let every carried skill try once, after the hit itself.
TEST_F(SkillTrigger, AHeroOnTheLineTriggersItsSkillsWhenItHits) {
    game::角色& h = rec().角色[0];
    h.技能一 = -1;
    h.技能二 = 20;  // 天选之人
    h.技能三 = 28;  // 清源聚气
    h.成长值 = 2;
    h.攻击速度 = 0.2;  // fires on the 12th step
    rec().清源之气 = 0;
    double attack = h.攻击力;
    step(11);
    EXPECT_EQ(rec().角色[0].攻击力, attack);
    step(1);
    EXPECT_DOUBLE_EQ(rec().角色[0].攻击力, attack + 2);
    // One clear qi from the hit itself (interval at the floor), one from the skill.
    EXPECT_EQ(rec().清源之气, 2);
}

TEST_F(SkillTrigger, ATapTriggersTheMainHerosTalent) {
    rec().角色[0].技能一 = 0;       // 天命之人, the new game's talent
    rec().角色[0].攻击速度 = 1000;  // no auto-attack during the test
    刷新加成();
    step(6);
    double attack = rec().角色[0].攻击力;
    z->dianji();
    EXPECT_DOUBLE_EQ(rec().角色[0].攻击力, attack + 1) << "growth 1 at level 0; no group carriers";
}

TEST_F(SkillTrigger, GroupEffectsCountTheCarriersOnTheLine) {
    game::基础& r = rec();
    r.角色[0].技能一 = -1;
    r.角色[0].成长值 = 3;
    r.角色[0].攻击速度 = 1000;
    r.角色.push_back(battletest::英雄("持有者", 10, 1000, false));
    r.角色[1].技能二 = 27;  // 易伤巩固, but off the line
    r.角色[1].成长值 = 3;
    刷新加成();
    r.BOSS易伤 = 0;
    game::jineng::技能触发(0, 29, 100, 0);
    EXPECT_EQ(r.BOSS易伤, 0) << "no carrier of 易伤巩固 on the line";

    r.角色[1].是否上阵 = true;
    刷新加成();
    ASSERT_EQ(game::属性加成::上阵技能数量[27], 1);
    game::jineng::技能触发(0, 29, 100, 0);
    EXPECT_DOUBLE_EQ(r.BOSS易伤, 3 * 0.6 * 1);
}

TEST_F(SkillTrigger, SkillDamageIsANormalHitOfTheHero) {
    game::基础& r = rec();
    r.角色[0].攻击速度 = 1000;
    r.金币 = 0;
    double health = r.BOSS当前血量;
    int exp = r.角色[0].攻击速度经验;
    game::jineng::技能效果(3, 0, 100, 0);  // 附加伤害: 150
    EXPECT_EQ(r.BOSS当前血量, health - 150);
    EXPECT_EQ(r.金币, 150);
    EXPECT_EQ(r.角色[0].攻击速度经验, exp + 1);
    ASSERT_EQ(z->伤害计算.size(), 1u);
    EXPECT_EQ(z->伤害计算[0].名字, "主角");
    EXPECT_EQ(z->伤害计算[0].伤害, 150);
    // The crowding reduction applies to it as to any hit.
    r.伤害减免 = 0.5;
    game::jineng::技能效果(3, 0, 100, 0);
    EXPECT_EQ(r.BOSS当前血量, health - 150 - 75);
}

}  // namespace
