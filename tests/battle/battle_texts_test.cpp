// What the battle screen shows: read-outs, roster rows and the damage-per-second panel, at very large
// values and at rounding halves, through the game's number formats.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/damage_panel.h"
#include "battle/number_cache.h"
#include "battle/number_format.h"
#include "platform/random.h"
#include "tests/battle/battle_fixture.h"

namespace battletest {
namespace {

class BattleTexts : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        step(1);  // past the start: the first refresh has run
    }
};

TEST_F(BattleTexts, ReadOuts) {
    auto& r = rec();
    struct Case {
        double gold;
        const char* shown;
    };
    const Case golds[] = {
        {1e21, "10.0000垓"},
        {123455000, "1.2346亿"},  // the half of the 15-digit form goes up
        {9999.5, "10000"},        // below 10^4 a whole number, half away from zero
        {0, "0"},
        {1e40, "10000.0000涧"},
    };
    for (const Case& c : golds) {
        r.金币 = c.gold;
        z->加成计算();
        EXPECT_EQ(text("jinbibiaoqian"), c.shown) << c.gold;
    }
    r.钻石 = 7;
    r.关卡 = 12;
    r.通关最大关卡数 = 30;
    r.BOSS易伤 = 1.5e36;
    r.奇物[1] = 10;
    r.BOSS最大血量 = game::zhandou::BOSS血量(180);
    r.BOSS当前血量 = 1.23455e24;
    for (int i = 1; i < 8; ++i) r.角色.push_back(英雄("庚", 1, 4));
    z->加成计算();
    EXPECT_EQ(text("钻石显示文本"), "7");
    EXPECT_EQ(text("guankabiaoqian"), "关卡: 12");
    EXPECT_EQ(text("金币减免文本"), "最大通关数:30关");
    EXPECT_EQ(text("伤害减免文本"), "伤害减免:0%") << "the reduction is computed after the read-outs";
    EXPECT_EQ(text("BOSS减伤文本"), "BOSS减伤:0%");
    EXPECT_EQ(text("BOSS易伤文本"), "BOSS易伤:1.6500涧<color=#00FF01FF>(10%)</color>");
    EXPECT_EQ(text("血量显示"), "1.2346秭 / 596.4965涧");
    EXPECT_FLOAT_EQ(z->血量百分比->value(), float(1.23455e24 / r.BOSS最大血量));
    z->加成计算();
    EXPECT_EQ(text("伤害减免文本"), "伤害减免:30%") << "0.30000000000000004 × 100 in 15 digits";
}

TEST_F(BattleTexts, RosterRows) {
    auto& r = rec();
    r.角色[0].攻击力 = 12345;  // 1.2345万: binary just below the half
    r.角色[0].攻击速度 = 0.1235;
    r.角色[0].成长值 = 2.345;
    r.角色[0].等级 = 3;
    r.角色.push_back(英雄("辛", 2.5e20, 4, false));
    r.奇物[0] = 10;
    step();
    EXPECT_EQ(text("角色列表/juese0/名称"), "主角");
    EXPECT_EQ(text("角色列表/juese0/等级"), "等级: 3");
    EXPECT_EQ(text("角色列表/juese0/攻击力"), "攻击力: 1.358万<color=#00FF01FF>(10%)</color>");
    EXPECT_EQ(text("角色列表/juese0/攻击速度"), "攻击速度: 0.124");
    EXPECT_EQ(text("角色列表/juese0/成长值"), "成长值:2.35");
    EXPECT_EQ(text("角色列表/juese0/上下阵按钮/上阵"), "已上阵");
    EXPECT_EQ(node("角色列表/juese0/上下阵按钮/上阵")->text()->color(), (plat::Color{0, 135, 255, 255}));
    EXPECT_EQ(text("角色列表/juese1/攻击力"), "攻击力: 2.750垓<color=#00FF01FF>(10%)</color>");
    EXPECT_EQ(text("角色列表/juese1/上下阵按钮/上阵"), "未上阵");
    EXPECT_EQ(node("角色列表/juese1/上下阵按钮/上阵")->text()->color(), game::颜色::青色);

    r.奇物[0] = 0;
    step();
    EXPECT_EQ(text("角色列表/juese0/攻击力"), "攻击力: 1.235万<color=#00FF01FF>(0%)</color>")
        << "the half of 1.2345 rounds up";
    // A row past the end of the roster is empty and offers no dismissal.
    EXPECT_TRUE(node("角色列表/juese1/出售按钮")->activeSelf());
    r.角色.pop_back();
    step();
    for (const char* t : {"名称", "等级", "攻击力", "攻击速度", "成长值", "上下阵按钮/上阵"})
        EXPECT_EQ(text(std::string("角色列表/juese1/") + t), "") << t;
    EXPECT_FALSE(node("角色列表/juese1/出售按钮")->activeSelf());
    EXPECT_EQ(row(19).当前角色, 19) << "each row reads its index from its name";
}

TEST_F(BattleTexts, DamagePanelListsTheTallyLargestFirst) {
    // A feature panel of the main background, opened above everything there, once.
    auto panel = [&](const std::string& path = "") { return engine->find("背景/shanghaijisuan" + path); };
    auto panelText = [&](const std::string& path) { return panel("/" + path)->text()->text(); };
    node("载入伤害计算面板")->button()->click();
    node("载入伤害计算面板")->button()->click();
    ASSERT_NE(panel(), nullptr);
    int panels = 0;
    for (auto& ch : engine->find("背景")->children()) panels += ch->name() == "shanghaijisuan";
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(panel()->siblingIndex(), int(engine->find("背景")->children().size()) - 1);

    z->伤害计算 = {{"甲", 10}, {"乙", 30}, {"丙", 1e25}};
    game::zhandou::每秒伤害 = 2;
    step();
    EXPECT_EQ(panelText("伤害文本"), "丙每秒伤害:5.0000秭伤害\n乙每秒伤害:15伤害\n甲每秒伤害:5伤害\n");
    EXPECT_EQ(z->伤害计算[0].名字, "丙");
    EXPECT_EQ(z->伤害计算[2].名字, "甲");

    // Right after clearing the counted seconds are 0: rows show 0 until the next refresh counts one.
    panel("/清空伤害")->button()->click();
    EXPECT_TRUE(z->伤害计算.empty());
    EXPECT_EQ(game::zhandou::每秒伤害, 0);
    z->Bosskouxue(0, 500, false);
    step();
    EXPECT_EQ(panelText("伤害文本"), "主角每秒伤害:0伤害\n");
    engine->loop().advanceSeconds(0.5);
    EXPECT_EQ(panelText("伤害文本"), "主角每秒伤害:1000伤害\n");

    panel("/关闭面板")->button()->click();
    step();
    EXPECT_EQ(panel(), nullptr);
}

// The cache behind the per-step texts must never show what the formatter would not: sweeps of small
// moves, jumps across units and values at the rounding halves.
TEST(NumberTextCache, AlwaysReadsAsTheFormatter) {
    plat::Random random(11);
    for (int fix : {0, 2, 3, 4}) {
        game::数值文本缓存 cache;
        double v = 0;
        for (int i = 0; i < 20000; ++i) {
            const int kind = i % 4;
            if (kind == 0)  // small growth
                v += random.range(0, 50);
            else if (kind == 1)  // a move inside the last digit shown
                v *= 1 + random.range(0.0f, 0.001f);
            else if (kind == 2)  // a jump to any unit
                v = std::pow(10.0, random.range(0.0f, 41.0f));
            else  // a rounding half of the digits shown, in some unit
                v = (random.range(0, 99999) + 0.5) / std::pow(10.0, fix) * std::pow(1e4, random.range(0, 10));
            ASSERT_EQ(cache.转换(v, fix), game::数值转换(v, fix)) << "value " << v << " fix " << fix;
        }
        for (double x : {9999.5, 12344.5, 123455000.0, 1.23455e24, 1e40, -3.5, 0.0})
            EXPECT_EQ(cache.转换(x, fix), game::数值转换(x, fix)) << x;
    }
}

}  // namespace
}  // namespace battletest
