// The catalogues, the dream hero and the run controller's operations: level-ups, skills, starting and
// drawn treasures, the hero panel's texts, leaving the run, and the viewer.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "dream/viewer.h"
#include "dream_fixture.h"
#include "platform/random.h"

namespace {

using namespace dreamtest;
using game::副本角色;

TEST(DreamCatalogue, RowsByPositionAndNumber) {
    game::技能初始化每秒类();
    game::技能初始化防御触发类();
    game::技能初始化攻击触发类();
    game::技能初始化被动属性类();
    game::梦境宝物类();
    struct Case {
        int type;
        size_t rows;
    };
    for (Case c : {Case{1, 9}, Case{2, 6}, Case{3, 11}, Case{4, 6}}) {
        const auto* list = game::梦境技能目录(c.type);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), c.rows) << c.type;
        for (size_t i = 0; i < list->size(); ++i) EXPECT_EQ((*list)[i].技能编号, int(i));
    }
    EXPECT_EQ(game::梦境技能目录(5), nullptr);
    // Key 10 exists only among the attack skills.
    EXPECT_EQ(game::梦境技能(3, 10)->技能名称, "生命吸血");
    EXPECT_EQ(game::梦境技能(1, 10), nullptr);
    EXPECT_EQ(game::梦境技能(3, 0)->触发几率, 10);
    EXPECT_FALSE(game::梦境技能(3, 9)->是否触发类);
    EXPECT_EQ(game::梦境技能(1, 8)->技能描述,
              "战斗中每秒减少敌方【技能等级x20】的最大生命值，并且造成同等伤害。");

    ASSERT_EQ(game::梦境宝物::宝物.size(), 17u);
    EXPECT_EQ(game::梦境宝物行(2)->宝物名称, "冥想");
    EXPECT_EQ(game::梦境宝物行(2)->宝物编号, 3);
    EXPECT_EQ(game::梦境宝物行(16)->宝物编号, 17);
    for (const auto& row : game::梦境宝物::宝物) EXPECT_NE(row.宝物编号, 2);

    // A rebuild restores every one-time mark.
    game::梦境宝物行(5)->触发一次 = false;
    game::梦境宝物类();
    for (const auto& row : game::梦境宝物::宝物) EXPECT_TRUE(row.触发一次);
}

TEST(DreamCatalogue, DictionariesKeepTheOrderSkillsWereFirstGained) {
    game::技能字典 d;
    d.加一(7);
    d.加一(2);
    d.加一(7);
    std::vector<std::pair<int, int>> seen(d.begin(), d.end());
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{7, 2}, {2, 1}}));
    EXPECT_EQ(d.等级(3), 0);
}

TEST(DreamHero, LevelUpGainsAndTheIntervalFloor) {
    副本角色 h;
    h.成长值 = 300;
    h.攻击力 = 300;
    h.最大生命值 = h.当前生命值 = 1500;
    h.防御力 = 150;
    h.攻击速度 = 4.0;
    h.攻击速度成长 = 0.1;
    h.等级 = 1;
    EXPECT_EQ(game::英雄升级(h),
              "等级提升获得以下属性\n生命值提升:150点\n攻击力提升:30点\n防御力提升:15点\n攻击间隔减少:0.1");
    EXPECT_EQ(h.攻击力, 330);
    EXPECT_EQ(h.最大生命值, 1650);
    EXPECT_EQ(h.当前生命值, 1650);
    EXPECT_EQ(h.防御力, 165);
    EXPECT_DOUBLE_EQ(h.攻击速度, 3.9);
    EXPECT_EQ(h.等级, 2);
    EXPECT_EQ(h.成长值, 300);

    // Halves round to even: growth 25 gives 2 (2.5), 12 (12.5) and 1 (1.25).
    h.成长值 = 25;
    h.攻击速度 = 0.3;
    const std::string capped =
        "等级提升获得以下属性\n生命值提升:12点+\n攻击力提升:2点\n防御力提升:1点\n攻击速度已达到上限";
    EXPECT_EQ(game::英雄升级(h), capped);
    EXPECT_EQ(h.攻击速度, 0.2);
    EXPECT_EQ(game::英雄升级(h), capped);
    EXPECT_EQ(h.攻击速度, 0.2);
}

TEST(DreamHero, TreasureDrawsTakeOnlyUnownedPositionsAndNothingOnceAllAreOwned) {
    game::梦境宝物类();
    plat::Random random(99);
    副本角色 h;
    std::set<int> drawn;
    for (int k = 0; k < 14; ++k) {
        const int p = game::抽取未拥有宝物(random, h);
        ASSERT_GE(p, 3);
        ASSERT_LT(p, 17);
        EXPECT_FALSE(h.拥有宝物(p));
        h.宝物->push_back(p);
        drawn.insert(p);
    }
    EXPECT_EQ(drawn.size(), 14u);
    EXPECT_EQ(game::抽取未拥有宝物(random, h), -1);
}

class DreamRun : public DreamTest {};

TEST_F(DreamRun, StartsWithTheFixedHeroAndOneStartingTreasure) {
    game::FuBen& f = 进入(false);
    EXPECT_EQ(f.大关卡数, 1);
    EXPECT_EQ(f.总关卡数, 0);
    EXPECT_EQ(f.角色.名字, "无名");
    EXPECT_EQ(f.角色.最大生命值, 1500);
    EXPECT_EQ(f.角色.战斗结算生成技能数量, 9);
    EXPECT_EQ(f.角色.战斗结算技能选择次数, 3);
    EXPECT_EQ(text("背景/FuBen/送宝物/面板/宝物选择同归于尽卡片/宝物名称"), "同归于尽");
    ASSERT_TRUE(点击("背景/FuBen/送宝物/面板/宝物选择同归于尽卡片/宝物选择同归于尽"));
    EXPECT_EQ(*f.角色.宝物, std::vector<int>{1});
    // The panel is gone: a second choice is impossible.
    EXPECT_EQ(node("背景/FuBen/送宝物"), nullptr);
    f.宝物选择同归于尽();
    EXPECT_EQ(*f.角色.宝物, std::vector<int>{1});
}

TEST_F(DreamRun, HeroPanelTexts) {
    game::FuBen& f = 进入();
    f.角色.增加生命值百分比 = 0.2;
    f.角色.增加攻击力百分比 = 0.125;
    f.角色.增加攻击速度百分比 = -0.2;
    f.角色.魂力 = 46;
    f.角色.魂力获取加成百分百 = 0.5;
    f.大关卡数 = 3;
    step(50);
    const std::string head = "背景/FuBen/角色面板/";
    EXPECT_EQ(text(head + "角色名文本"), "角色名:无名");
    EXPECT_EQ(text(head + "等级文本"), "等级:1");
    EXPECT_EQ(text(head + "成长值文本"), "成长值:300.00");
    EXPECT_EQ(text(head + "生命值文本"), "生命值:1800<color=#00FF01FF>(20%)</color>");
    EXPECT_EQ(text(head + "攻击力文本"), "攻击力:338<color=#00FF01FF>(12%)</color>");  // 337.5, 12.5 to even
    EXPECT_EQ(text(head + "防御力文本"), "防御力:150<color=#00FF01FF>(0%)</color>");
    EXPECT_EQ(text(head + "攻击速度文本"), "攻击速度:4.40<color=#00FF01FF>(-20%)</color>");
    EXPECT_EQ(text(head + "魂力文本"), "魂力:46<color=#00FF01FF>(50%)</color>");
    EXPECT_EQ(text(head + "当前大关卡文本"), "当前进度:梦境三");
}

TEST_F(DreamRun, GainingSkillsByTypeAndTheViewer) {
    game::FuBen& f = 进入();
    f.获得技能(3, 10);
    f.获得技能(3, 10);
    f.获得技能(1, 2);
    f.获得技能(5, 0);   // no such type
    f.获得技能(1, 99);  // no such row
    EXPECT_EQ(f.角色.攻击触发技能->等级(10), 2);
    EXPECT_EQ(f.角色.每秒触发技能->等级(2), 1);
    EXPECT_EQ(f.角色.每秒触发技能->size(), 1u);

    ASSERT_TRUE(点击("背景/FuBen/角色面板/查看技能"));
    // Per-second skills first, then the attack skills; a skill gained twice shows once with its level.
    EXPECT_EQ(text("背景/FuBen/ChaKan/列表/内容/ChaKanAssts0/技能名称文本"), "休养生息");
    EXPECT_EQ(text("背景/FuBen/ChaKan/列表/内容/ChaKanAssts1/技能名称文本"), "生命吸血");
    EXPECT_EQ(text("背景/FuBen/ChaKan/列表/内容/ChaKanAssts1/技能等级文本"), "LV2");
    EXPECT_EQ(node("背景/FuBen/ChaKan/列表/内容/ChaKanAssts2"), nullptr);

    // Opening again replaces the viewer; the treasure list has one row per treasure, no level.
    ASSERT_TRUE(点击("背景/FuBen/角色面板/查看宝物"));
    step();
    int viewers = 0;
    for (const auto& c : node("背景/FuBen")->children()) viewers += c->name() == "ChaKan";
    EXPECT_EQ(viewers, 1);
    EXPECT_EQ(text("背景/FuBen/ChaKan/列表/内容/ChaKanAssts0/技能名称文本"), "先发制人");
    EXPECT_EQ(text("背景/FuBen/ChaKan/列表/内容/ChaKanAssts0/技能等级文本"), "");
    ASSERT_TRUE(点击("背景/FuBen/ChaKan/底栏/退出"));
    step();
    EXPECT_EQ(node("背景/FuBen/ChaKan"), nullptr);
    // The viewer it remembered is gone; the next one opens cleanly.
    ASSERT_TRUE(点击("背景/FuBen/角色面板/查看技能"));
    EXPECT_NE(node("背景/FuBen/ChaKan"), nullptr);
}

// The run remembers the viewer it opened. Once the viewer is closed and freed, nodes made at once after
// it (one may take the freed address) are never taken for it: reopening leaves them all standing.
TEST_F(DreamRun, ReopeningTheViewerAfterItClosedLeavesNodesMadeSinceAlone) {
    进入();
    ASSERT_TRUE(点击("背景/FuBen/角色面板/查看技能"));
    const auto oldViewer = reinterpret_cast<uintptr_t>(node("背景/FuBen/ChaKan"));
    ASSERT_TRUE(点击("背景/FuBen/ChaKan/底栏/退出"));
    step();
    ASSERT_EQ(node("背景/FuBen/ChaKan"), nullptr);

    std::vector<plat::Node*> made;
    for (int i = 0; i < 64; ++i) {
        made.push_back(&node("背景")->addChild("后来的" + std::to_string(i)));
        if (reinterpret_cast<uintptr_t>(made.back()) == oldViewer) break;
    }
    for (const char* button : {"背景/FuBen/角色面板/查看技能", "背景/FuBen/角色面板/查看宝物"}) {
        ASSERT_TRUE(点击(button));
        step();
    }
    for (plat::Node* n : made) EXPECT_FALSE(n->destroyed()) << n->name();
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(node("背景/后来的" + std::to_string(i)), made[i]);
    int viewers = 0;
    for (const auto& c : node("背景/FuBen")->children()) viewers += c->name() == "ChaKan";
    EXPECT_EQ(viewers, 1);
}

TEST_F(DreamRun, AHeroWithNoSkillsGetsAnEmptyList) {
    进入();
    ASSERT_TRUE(点击("背景/FuBen/角色面板/查看技能"));
    EXPECT_EQ(node("背景/FuBen/ChaKan/列表/内容/ChaKanAssts0"), nullptr);
    EXPECT_EQ(text("背景/FuBen/ChaKan/空列表"), "还没有任何技能");
}

TEST_F(DreamRun, SimulatedTreasuresStopWhenAllAreOwned) {
    game::FuBen& f = 进入();
    for (int k = 0; k < 20; ++k) f.模拟获得宝物();
    std::set<int> owned(f.角色.宝物->begin(), f.角色.宝物->end());
    EXPECT_EQ(f.角色.宝物->size(), 15u);  // the starting one and the 14 that can be drawn
    EXPECT_EQ(owned.size(), 15u);
    EXPECT_FALSE(owned.count(1) || owned.count(2));
}

TEST_F(DreamRun, LeavingInsideTheMainSceneDestroysTheRunAndSavesNothing) {
    进入();
    const auto before = engine->storage().read(game::k存档文件);
    ASSERT_TRUE(点击("背景/FuBen/角色面板/中途退出副本"));
    EXPECT_TRUE(显示("背景/FuBen/退出副本按钮事件"));
    ASSERT_TRUE(点击("背景/FuBen/退出副本按钮事件/面板/中途退出副本"));
    EXPECT_FALSE(显示("背景/FuBen/退出副本按钮事件"));
    ASSERT_TRUE(点击("背景/FuBen/角色面板/中途退出副本"));
    ASSERT_TRUE(点击("背景/FuBen/退出副本按钮事件/面板/退出事件"));
    EXPECT_EQ(node("背景/FuBen"), nullptr);
    EXPECT_EQ(game::预制体::预制体词典.count("梦境副本"), 0u);
    EXPECT_EQ(game::FuBen::instance, nullptr);
    EXPECT_EQ(engine->storage().read(game::k存档文件), before);
}

}  // namespace

namespace {

using namespace dreamtest;

// Every dream screen on the portrait canvas with readable text: each text at least 28 units, and each
// node inside 1080 × 1920 (what scrolls inside a list or the map is checked against its content).
class DreamLayout : public DreamTest {};

TEST_F(DreamLayout, ScreensFitThePortraitCanvasWithReadableText) {
    game::梦境入口(*node("背景"));
    rec().通关最大关卡数 = 40;
    ASSERT_TRUE(点击("背景/载入梦境副本"));
    std::vector<std::string> problems;
    std::function<void(const plat::Node&, float, float, bool)> walk = [&](const plat::Node& n, float x,
                                                                          float y, bool scrolled) {
        const float ax = x + n.rect().x, ay = y + n.rect().y;
        const bool inside = scrolled || n.name() == "内容" ||
                            (ax >= 0 && ay >= 0 && ax + n.rect().w <= 1080 && ay + n.rect().h <= 1920);
        if (!inside) problems.push_back("outside the canvas: " + n.path());
        if (n.text() && n.text()->fontSize() < 28) problems.push_back("small text: " + n.path());
        for (const auto& c : n.children()) walk(*c, ax, ay, scrolled || n.name() == "内容");
    };
    walk(*node("背景/FuBenZaiRu"), 0, 0, false);
    ASSERT_TRUE(点击("背景/FuBenZaiRu/面板/进入副本"));
    step();
    等地图();
    // Open the panels a run shows, then the viewer.
    for (const char* panel :
         {"休息事件", "随机事件", "商店事件", "战斗事件", "战斗成功页面", "战斗失败页面", "退出副本按钮事件"})
        node(std::string("背景/FuBen/") + panel)->setActive(true);
    run().查看技能();
    step();
    walk(*node("背景/FuBen"), 0, 0, false);
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
}

}  // namespace
