// The dream fight's arithmetic on a small table of combatants: attack timers, defence and damage
// reduction, poison ticks, skills and treasures at set-up, the guards of the damage rule, and how a
// fight ends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "dream/catalogue.h"
#include "dream/fight.h"
#include "platform/engine.h"
#include "state/registries.h"
#include "tests/platform/temp_dir.h"

namespace {

using game::副本角色;

副本角色 combatant(double attack, double defence, double life, double interval, int side) {
    副本角色 c;
    c.名字 = side == 0 ? "无名" : "喽啰";
    c.角色下标 = side;
    c.攻击力 = attack;
    c.防御力 = defence;
    c.最大生命值 = c.当前生命值 = life;
    c.攻击速度 = interval;
    c.攻击增幅 = 1.0;
    return c;
}

// The fight alone in a scene: no run around it, so the one-time treasures and the victory page stay out.
class DreamFight : public ::testing::Test {
  protected:
    void SetUp() override {
        game::重置注册表();
        game::技能初始化每秒类();
        game::技能初始化防御触发类();
        game::技能初始化攻击触发类();
        game::技能初始化被动属性类();
        game::梦境宝物类();
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{tmp.path(), 7, 0});
        engine->registerScene(
            "战斗", [this](plat::Node& root) { z = &game::ZhanDou::创建(root.addChild("ZhanDou")); });
        engine->loadScene("战斗");
        step();
    }
    void TearDown() override {
        engine.reset();
        game::重置注册表();
    }
    void step(int n = 1) { engine->loop().advanceSteps(n); }
    void 开始(const 副本角色& hero, const 副本角色& enemy) { z->开始战斗(hero, enemy); }

    testutil::TempDir tmp;
    std::unique_ptr<plat::Engine> engine;
    game::ZhanDou* z = nullptr;
};

TEST_F(DreamFight, AttackTimersFireStrictlyAboveTheIntervalThenStartAgain) {
    struct Case {
        double interval, speedBonus;
        int period;  // fixed steps between attacks
    };
    // The counter adds 0.02 per step and fires once it is above the interval (never below 0.1).
    const Case cases[] = {{4.0, 0, 201},  {1.0, 0, 51},  {0.1, 0, 7},
                          {2.0, 1.0, 51}, {0.2, 1.2, 7}, {3.0, -0.5, 189}};
    for (const Case& c : cases) {
        // The enemy's 生命叠加 adds 10 to its own maximum life per attack: its attack count. No side
        // deals damage: attack 0 does nothing.
        副本角色 hero = combatant(0, 0, 1000, 100, 0);
        副本角色 enemy = combatant(0, 0, 1000, c.interval, -1);
        enemy.增加攻击速度百分比 = c.speedBonus;
        enemy.攻击触发技能->加一(6);
        开始(hero, enemy);
        step(c.period - 1);
        EXPECT_EQ(z->敌人.最大生命值, 1000) << c.interval << " no attack before step " << c.period;
        step(1);
        EXPECT_EQ(z->敌人.最大生命值, 1010) << c.interval << " first attack on step " << c.period;
        step(c.period * 3);
        EXPECT_EQ(z->敌人.最大生命值, 1040) << c.interval;
        EXPECT_EQ(z->角色.当前生命值, 1000);
        // Hits of nothing show no numbers either.
        EXPECT_TRUE(z->角色伤害文本父组件->children().empty());
    }
}

TEST_F(DreamFight, DamageAfterDefenceAndReduction) {
    struct Case {
        double hit, defence, defenceBonus, reduction;
        double lost;
    };
    const Case cases[] = {
        {100, 0, 0, 0, 100},    // no defence: the whole hit
        {100, 100, 0, 0, 50},   // defence equal to the hit halves it
        {300, 150, 0, 0, 200},  // 300² / 450
        {100, 50, 1.0, 0, 50},  // the defence bonus counts: 100 effective
        {100, 0, 0, 0.95, 10},  // at most 90 % removed
        {100, 0, 0, 0.2, 80},   //
        {100, -50, 0, 0, 100},  // defence below 0 counts as 0
        {100, 50, -2, 0, 100},  // and so does a bonus that drives it below 0
        {0, 0, 0, 0, 0},        // no attack, no damage
        {-40, 10, 0, 0, 0},     // nor from a negative one
    };
    for (const Case& c : cases) {
        副本角色 x = combatant(0, c.defence, 1e6, 100, -1);
        x.增加防御力百分比 = c.defenceBonus;
        x.减伤百分比 = c.reduction;
        EXPECT_DOUBLE_EQ(game::实际伤害(x, c.hit), c.lost) << c.hit << " vs " << c.defence;
    }
    // Through an attack: the hero's attack with its bonus and amplifier.
    副本角色 hero = combatant(200, 0, 1000, 100, 0);
    hero.增加攻击力百分比 = 0.5;
    hero.攻击增幅 = 1.5;
    开始(hero, combatant(0, 450, 1e6, 100, -1));
    z->角色攻击();
    EXPECT_DOUBLE_EQ(z->敌人.当前生命值, 1e6 - 450.0 * 450 / 900);
}

TEST_F(DreamFight, PoisonTicksEverySecondAndStays) {
    // The hero stacks 3 poison per attack (attack 0: no hit of its own), one attack every 51 steps; the
    // per-second tick deals the stacks. Ticks at 1 s and 2 s and 3 s see 0, 3 and 6 stacks.
    副本角色 hero = combatant(0, 0, 1000, 1.0, 0);
    hero.攻击触发技能->加一(3);
    开始(hero, combatant(0, 0, 1e6, 100, -1));
    step(50);
    EXPECT_EQ(z->敌人.毒层数, 0);
    EXPECT_EQ(z->敌人.当前生命值, 1e6);
    step(1);
    EXPECT_EQ(z->敌人.毒层数, 3);
    step(50);
    EXPECT_EQ(z->敌人.当前生命值, 1e6 - 3);
    step(50);
    EXPECT_EQ(z->敌人.当前生命值, 1e6 - 3 - 6);
    EXPECT_EQ(z->敌人.毒层数, 6);

    // Poison on the hero is reduced by the resistance before defence: 10 stacks at 0.5 hit for 5.
    副本角色 weak = combatant(0, 0, 1000, 100, 0);
    weak.毒层数 = 10;
    weak.毒免疫百分比 = 0.5;
    开始(weak, combatant(0, 0, 1e6, 100, -1));
    z->每秒技能调用();
    EXPECT_EQ(z->角色.当前生命值, 995);
    EXPECT_EQ(z->角色.毒层数, 10);
}

TEST_F(DreamFight, FirstStrikeRunsBeforeTheFightIsMarkedRunning) {
    // 先发制人 with 双生毒牙 at level 1: the enemy starts poisoned and at full life.
    副本角色 hero = combatant(500, 0, 1000, 4, 0);
    hero.宝物->push_back(0);
    hero.攻击触发技能->加一(3);
    开始(hero, combatant(10, 0, 800, 4, -1));
    EXPECT_EQ(z->敌人.毒层数, 3);
    EXPECT_EQ(z->敌人.当前生命值, 800);
    EXPECT_TRUE(z->战斗是否开启);
}

TEST_F(DreamFight, PassiveSkillsAtSetUp) {
    副本角色 hero = combatant(100, 10, 1000, 4, 0);
    hero.增加攻击力百分比 = 1.0;
    for (int key : {0, 1, 1, 1, 2, 3, 4, 5}) hero.被动触发技能->加一(key);
    开始(hero, combatant(0, 0, 1000, 100, -1));
    EXPECT_EQ(z->角色.治疗加成, 20);
    // 2 × (3 / 100) in single precision, not 0.06 and not an integer division.
    EXPECT_EQ(z->角色.减伤百分比, double(2.0f * (3.0f / 100.0f)));
    EXPECT_NE(z->角色.减伤百分比, 0.06);
    EXPECT_EQ(z->角色.攻击力, 130);
    EXPECT_EQ(z->角色.防御力, 25);
    // 生命增加 150, then 攻守兼备 with the attack as it stands then: 130 × 2 × 0.5.
    EXPECT_EQ(z->角色.最大生命值, 1000 + 150 + 130);
    EXPECT_EQ(z->角色.当前生命值, 1000 + 150 + 130);
}

TEST_F(DreamFight, SmallHitsAndLifeDrainDoNotEndTheFight) {
    副本角色 hero = combatant(0.8, 0, 1000, 100, 0);
    开始(hero, combatant(0, 0, 0.5, 100, -1));
    z->角色攻击();
    EXPECT_DOUBLE_EQ(z->敌人.当前生命值, 0.5 - 0.8);
    EXPECT_TRUE(z->战斗是否开启);
    // 生命侵蚀 takes life directly: below zero, still running; the next shown hit ends it.
    副本角色 drain = combatant(10, 0, 1000, 100, 0);
    drain.每秒触发技能->加一(8);
    开始(drain, combatant(0, 0, 10, 100, -1));
    z->每秒技能调用();
    EXPECT_EQ(z->敌人.当前生命值, -5);
    EXPECT_TRUE(z->战斗是否开启);
    z->角色攻击();
    EXPECT_FALSE(z->战斗是否开启);
    EXPECT_TRUE(z->计时已停());
    EXPECT_EQ(z->角色速度, 0);
    EXPECT_EQ(z->敌人速度, 0);
}

TEST_F(DreamFight, AWinAndADefeatBothStopTheRepeatingCalls) {
    struct Case {
        double heroAttack, enemyAttack;
        bool heroWins;
        int steps;  // the deciding attack
    };
    // Hero: interval 1 (every 51 steps); enemy: interval 2 (every 101). 300 life each, no defence.
    for (const Case& c : {Case{100, 1, true, 153}, Case{1, 150, false, 202}}) {
        开始(combatant(c.heroAttack, 0, 300, 1.0, 0), combatant(c.enemyAttack, 0, 300, 2.0, -1));
        step(c.steps - 1);
        ASSERT_TRUE(z->战斗是否开启) << c.heroWins;
        step(1);
        EXPECT_FALSE(z->战斗是否开启) << c.heroWins;
        EXPECT_TRUE(z->计时已停()) << c.heroWins;
        EXPECT_EQ(z->敌人.当前生命值 <= 0, c.heroWins);
        EXPECT_EQ(z->角色.当前生命值 <= 0, !c.heroWins);
        const double enemyLife = z->敌人.当前生命值, heroLife = z->角色.当前生命值;
        step(300);
        EXPECT_EQ(z->敌人.当前生命值, enemyLife);
        EXPECT_EQ(z->角色.当前生命值, heroLife);
        engine->find("ZhanDou")->setActive(true);
    }
}

TEST_F(DreamFight, LifeBarsStayInRangeWhateverTheLife) {
    副本角色 enemy = combatant(0, 0, 100, 100, -1);
    开始(combatant(0, 0, 100, 100, 0), enemy);
    struct Case {
        double current, maximum;
        float bar;
    };
    for (Case c : {Case{50, 100, 0.5f}, Case{-20, 100, 0}, Case{150, 100, 1}, Case{10, 0, 0}, Case{10, -5, 0},
                   Case{std::numeric_limits<double>::quiet_NaN(), 100, 0}}) {
        z->敌人.当前生命值 = c.current;
        z->敌人.最大生命值 = c.maximum;
        z->更新UI();
        EXPECT_EQ(z->敌人面板.血条->value(), c.bar) << c.current << "/" << c.maximum;
    }
}

TEST_F(DreamFight, PanelTexts) {
    副本角色 hero = combatant(300, 150, 1500, 4.0, 0);
    hero.增加攻击力百分比 = 0.15;
    hero.增加防御力百分比 = -0.05;
    hero.增加攻击速度百分比 = 0.1;
    hero.治疗加成 = 300;
    hero.等级 = 3;
    开始(hero, combatant(10, 5, 100, 2.5, -1));
    EXPECT_EQ(z->角色面板.生命->text(), "1500/1500");
    EXPECT_EQ(z->角色面板.攻击力->text(), "攻击力:345<color=#00FF01FF>(15%)</color>");
    EXPECT_EQ(z->角色面板.防御力->text(), "防御力:142<color=#00FF01FF>(-5%)</color>");  // 142.5 to even
    EXPECT_EQ(z->角色面板.攻击速度->text(), "攻击速度:3.80<color=#00FF01FF>(10%)</color>");
    EXPECT_EQ(z->角色面板.治疗加成->text(), "治疗加成:300");
    EXPECT_EQ(z->角色面板.毒层数->text(), "0");
    EXPECT_EQ(z->敌人面板.攻击速度->text(), "攻击速度:2.50<color=#00FF01FF>(0%)</color>");
}

TEST(DreamEnemy, StatsByKindStageAndNodes) {
    game::技能初始化每秒类();
    game::技能初始化防御触发类();
    game::技能初始化攻击触发类();
    game::技能初始化被动属性类();
    plat::Random random(3);
    struct Case {
        const char* kind;
        int B, T;
        double life, attack, defence, soul;
        float lo, hi;
        int skills;
    };
    const Case cases[] = {
        {"喽啰", 1, 1, 100, 10, 5, 10, 2.7f, 3.5f, 1},
        {"喽啰", 2, 7, 1400, 140, 70, 70, 2.2f, 3.0f, 7},
        {"精英", 3, 20, 9000, 600, 300, 200, float(3.4 / 3), 2.5f, 29},
        {"BOSS", 6, 90, 108000, 5400, 2700, 1800, float(0.4 * 0.25), 1.0f, 162},
    };
    for (const Case& c : cases) {
        const 副本角色 e = game::生成敌人(random, c.kind, c.B, c.T);
        EXPECT_EQ(e.名字, c.kind);
        EXPECT_EQ(e.角色下标, -1);
        EXPECT_EQ(e.等级, c.T);
        EXPECT_EQ(e.最大生命值, c.life);
        EXPECT_EQ(e.当前生命值, c.life);
        EXPECT_EQ(e.攻击力, c.attack);
        EXPECT_EQ(e.防御力, c.defence);
        EXPECT_EQ(e.魂力, c.soul);
        EXPECT_EQ(e.成长值, c.T * 10.0);
        EXPECT_GE(e.攻击速度, double(c.lo));
        EXPECT_LE(e.攻击速度, double(c.hi));
        int levels = 0;
        for (int type = 1; type <= 4; ++type)
            for (const auto& [key, level] : *e.技能表(type)) levels += level;
        EXPECT_EQ(levels, c.skills) << c.kind;
    }
}

}  // namespace
