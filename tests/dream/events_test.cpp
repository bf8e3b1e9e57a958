// The map's events inside a run: fights won and lost with the victory page's soul, cards and boss
// treasure, the clear of the last big stage, the shop, the random event and the rest stop.
#include <gtest/gtest.h>

#include <cmath>

#include "dream_fixture.h"
#include "platform/number_text.h"
#include "state/record_json.h"
#include "state/save_codec.h"
#include "tests/common/notation.h"

namespace {

using namespace dreamtest;

constexpr const char* kPage = "背景/FuBen/战斗成功页面/ZhanDouChengGong";
constexpr const char* kShop = "背景/FuBen/商店事件/ShanDian";
constexpr const char* kRandom = "背景/FuBen/随机事件/SuiJi";
constexpr const char* kRest = "背景/FuBen/休息事件/XiuXI";

class DreamEvents : public DreamTest {
  protected:
    // Enters the first node as if it held this event.
    void 进入节点(const std::string& key) {
        game::anniu* first = 地图().节点(0, 0);
        first->触发事件 = key;
        ASSERT_TRUE(点击(节点(0, 0)));
    }
    void 变强() {
        run().角色.攻击力 = 1e7;
        run().角色.最大生命值 = run().角色.当前生命值 = 1e9;
    }
    // Steps until the victory page has dealt its cards.
    void 等胜利() {
        for (int i = 0; i < 3000 && !(显示(kPage) && game::ZhanDouChengGong::instance->发牌完成()); ++i)
            step();
        ASSERT_TRUE(显示(kPage));
        step(2);
    }
    std::string card(int i) {
        return std::string(kPage) + "/技能列表/内容/ZhandouJiNeng" + std::to_string(i);
    }
    int 技能总等级() {
        int n = 0;
        for (int type = 1; type <= 4; ++type)
            for (const auto& [k, v] : *run().角色.技能表(type)) n += v;
        return n;
    }
};

TEST_F(DreamEvents, AMinionWinPaysSoulLevelsUpAndDealsCards) {
    game::FuBen& f = 进入();
    变强();
    f.角色.魂力获取加成百分百 = 0.5;
    const double attack = f.角色.攻击力;
    进入节点("喽啰事件");
    EXPECT_TRUE(显示("背景/FuBen/战斗事件/ZhanDou"));
    EXPECT_EQ(fight().敌人.名字, "喽啰");
    EXPECT_EQ(fight().敌人.最大生命值, 100);  // B 1 × T 1 × 100
    等胜利();
    EXPECT_FALSE(显示("背景/FuBen/战斗事件"));
    const double S = game::ZhanDouChengGong::instance->获得魂力;
    // (0.5 + 1) × R with R in [30, 50): the page shows S, the hero keeps it rounded half to even.
    EXPECT_EQ(std::fmod(S / 1.5, 1.0), 0);
    EXPECT_GE(S / 1.5, 30);
    EXPECT_LT(S / 1.5, 50);
    EXPECT_EQ(f.角色.魂力, plat::roundHalfEven(S));
    EXPECT_EQ(text(std::string(kPage) + "/结果/结果底板/战斗成功文本"),
              "战斗胜利！\n等级提升一级\n获得魂力:<color=#401c44>" + plat::formatGeneral(S) + "</color>");
    EXPECT_EQ(f.角色.等级, 2);
    EXPECT_EQ(f.角色.攻击力, attack + 30);
    EXPECT_EQ(text(std::string(kPage) + "/结果/技能选择次数文本"), "可选择次数3");

    // Nine cards; three picks; a taken card and a fourth pick change nothing.
    EXPECT_NE(node(card(8)), nullptr);
    EXPECT_EQ(node(card(9)), nullptr);
    const std::string leave = std::string(kPage) + "/底栏/战斗成功退出事件";
    ASSERT_TRUE(点击(leave));
    EXPECT_EQ(text(std::string(kPage) + "/底栏/提示文本"), "尚有技能未选择，无法退出！");
    EXPECT_TRUE(显示(kPage));
    const int before = 技能总等级();
    ASSERT_TRUE(点击(card(0) + "/选择技能"));
    EXPECT_FALSE(点击(card(0) + "/选择技能"));
    ASSERT_TRUE(点击(card(1) + "/选择技能"));
    ASSERT_TRUE(点击(card(2) + "/选择技能"));
    game::ZhandouJiNeng* fourth = node(card(3))->getComponent<game::ZhandouJiNeng>();
    fourth->选择技能();
    EXPECT_FALSE(fourth->是否选择);
    EXPECT_EQ(技能总等级(), before + 3);
    EXPECT_EQ(text(std::string(kPage) + "/结果/技能选择次数文本"), "可选择次数0");

    ASSERT_TRUE(点击(leave));
    step();
    EXPECT_FALSE(显示(kPage));
    EXPECT_TRUE(显示("背景/FuBen/地图"));
    EXPECT_FALSE(f.事件触发中);
    EXPECT_EQ(f.大关卡数, 1);
    EXPECT_EQ(node(card(0)), nullptr);
    EXPECT_TRUE(fight().计时已停());
}

TEST_F(DreamEvents, ABossWinGivesATreasureAndTheNextMap) {
    game::FuBen& f = 进入();
    变强();
    game::anniu* oldFirst = 地图().节点(0, 0);
    进入节点("boss事件");
    EXPECT_EQ(fight().敌人.名字, "BOSS");
    等胜利();
    ASSERT_EQ(f.角色.宝物->size(), 2u);
    const int treasure = f.角色.宝物->back();
    EXPECT_GE(treasure, 3);
    EXPECT_LT(treasure, 17);
    const auto& row = game::梦境宝物::宝物[size_t(treasure)];
    EXPECT_EQ(text(std::string(kPage) + "/结果/宝物名称"), "击败首领额外获得宝物:" + row.宝物名称);
    EXPECT_EQ(text(std::string(kPage) + "/结果/宝物说明"), "宝物说明:" + row.宝物描述);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(点击(card(i) + "/选择技能"));
    ASSERT_TRUE(点击(std::string(kPage) + "/底栏/战斗成功退出事件"));
    // One exit: the big stage rises once, and a new map is built.
    EXPECT_EQ(f.大关卡数, 2);
    EXPECT_EQ(f.小关卡数, 0);
    EXPECT_EQ(f.总关卡数, 1);
    等地图();
    EXPECT_NE(地图().节点(0, 0), oldFirst);
    EXPECT_TRUE(地图().节点(0, 0)->可点击());
    EXPECT_EQ(text("背景/FuBen/角色面板/当前大关卡文本").substr(0, 3), "当");
}

TEST_F(DreamEvents, ClearingTheSixthBigStagePaysTheRewardsAndSaves) {
    rec().通关最大关卡数 = 95;
    rec().梦境副本进入次数 = 3;
    game::FuBen& f = 进入();
    变强();
    f.大关卡数 = 6;
    进入节点("boss事件");
    等胜利();
    // Paid before leaving, with picks still left.
    EXPECT_EQ(text(std::string(kPage) + "/结果/结果底板/战斗成功文本"),
              "恭喜你已经通关梦境副本！通关奖励已经发放！");
    EXPECT_EQ(rec().梦境副本进入次数, 2);
    EXPECT_TRUE(rec().梦境副本是否通关);
    EXPECT_EQ(rec().潜力丹, 60);
    EXPECT_EQ(rec().中级潜力丹, 10);
    EXPECT_EQ(rec().高级潜力丹, 10);
    EXPECT_EQ(rec().装备强化石, 10);
    EXPECT_EQ(rec().装备点化石, 0);
    EXPECT_EQ(rec().超级潜力丹, 0);
    EXPECT_EQ(rec().角色[0].成长值, 1 + 95);
    // The save file already holds them.
    std::string why;
    auto saved = game::decodeSave(*engine->storage().read(game::k存档文件), &why);
    ASSERT_TRUE(saved) << why;
    EXPECT_EQ(saved->潜力丹, 60);
    EXPECT_EQ(saved->梦境副本进入次数, 2);
    // Leaving is allowed with picks left, and ends the run.
    ASSERT_TRUE(点击(std::string(kPage) + "/底栏/战斗成功退出事件"));
    step();
    EXPECT_EQ(game::FuBen::instance, nullptr);
    EXPECT_EQ(node("背景/FuBen"), nullptr);
    EXPECT_EQ(rec().潜力丹, 60);
}

TEST_F(DreamEvents, ADefeatShowsItsPageAndLeadsOutOfTheRun) {
    game::FuBen& f = 进入();
    f.角色.攻击力 = 0;
    f.角色.最大生命值 = f.角色.当前生命值 = 1;
    f.角色.防御力 = 0;
    进入节点("喽啰事件");
    for (int i = 0; i < 1000 && fight().战斗是否开启; ++i) step();
    EXPECT_FALSE(fight().战斗是否开启);
    EXPECT_TRUE(fight().计时已停());
    EXPECT_TRUE(显示("背景/FuBen/战斗失败页面"));
    EXPECT_FALSE(显示("背景/FuBen/战斗事件"));
    ASSERT_TRUE(点击("背景/FuBen/战斗失败页面/面板/战斗失败退出事件"));
    step();
    EXPECT_EQ(node("背景/FuBen"), nullptr);
}

TEST_F(DreamEvents, ShopPricesPurchasesAndRefusals) {
    game::FuBen& f = 进入();
    进入节点("商店事件");
    ASSERT_TRUE(显示(kShop));
    game::ShanDian& s = *game::ShanDian::instance;
    for (const auto& row : {s.出售的技能, s.额外出售的技能})
        for (const auto& e : row) {
            EXPECT_GE(e.商品价格, 51);
            EXPECT_LE(e.商品价格, 100);
            EXPECT_NE(game::梦境技能(e.商品类型, e.商品ID), nullptr);
        }
    const std::string info = std::string(kShop) + "/说明框/商品说明文本";
    EXPECT_EQ(text(info), "商品说明:\n" + s.出售的技能[0].商品名字 + "\n" + s.出售的技能[0].商品描述);
    EXPECT_EQ(text(std::string(kShop) + "/魂力文本"), "魂力：0");
    EXPECT_EQ(text(std::string(kShop) + "/出售技能一/技能价格"),
              "价格:" + std::to_string(s.出售的技能[0].商品价格));
    EXPECT_EQ(text(std::string(kShop) + "/神秘礼包/礼包名字"), "神秘礼包");
    EXPECT_EQ(text(std::string(kShop) + "/额外神秘礼包/礼包价格"), "价格:0");

    // Short of soul: refused, nothing changes.
    ASSERT_TRUE(点击(std::string(kShop) + "/出售技能二"));
    ASSERT_TRUE(点击(std::string(kShop) + "/确定购买"));
    EXPECT_EQ(text(info), "没钱看什么看，一边去！");
    EXPECT_EQ(技能总等级(), 0);
    EXPECT_EQ(s.出售的技能[1].商品名字 == "暂无商品", false);

    // Enough soul: the skill is gained, the slot empties, buying it again does nothing at all.
    f.角色.魂力 = 300;
    const auto bought = s.出售的技能[1];
    ASSERT_TRUE(点击(std::string(kShop) + "/确定购买"));
    EXPECT_EQ(text(info), bought.商品名字 + "购买成功！");
    EXPECT_EQ(f.角色.魂力, 300 - bought.商品价格);
    EXPECT_EQ(f.角色.技能表(bought.商品类型)->等级(bought.商品ID), 1);
    EXPECT_EQ(text(std::string(kShop) + "/出售技能二/技能名字"), "暂无商品");
    EXPECT_EQ(text(std::string(kShop) + "/出售技能二/技能价格"), "价格:0");
    ASSERT_TRUE(点击(std::string(kShop) + "/确定购买"));
    EXPECT_EQ(text(info), bought.商品名字 + "购买成功！");
    EXPECT_EQ(f.角色.魂力, 300 - bought.商品价格);

    // The interval swap costs 100, then 200; a third (300) is refused with 0 soul left.
    f.角色.魂力 = 300;
    ASSERT_TRUE(点击(std::string(kShop) + "/增加攻击速度物体"));
    ASSERT_TRUE(点击(std::string(kShop) + "/确定购买"));
    EXPECT_EQ(text(info), "购买成功，攻击间隔减少0.1！");
    EXPECT_EQ(text(std::string(kShop) + "/增加攻击速度物体/价格"), "价格:200");
    ASSERT_TRUE(点击(std::string(kShop) + "/确定购买"));
    EXPECT_EQ(f.角色.魂力, 0);
    EXPECT_DOUBLE_EQ(f.角色.攻击速度, 3.8);
    ASSERT_TRUE(点击(std::string(kShop) + "/确定购买"));
    EXPECT_EQ(text(info), "没钱看什么看，一边去！");
    EXPECT_DOUBLE_EQ(f.角色.攻击速度, 3.8);

    // At 0.3 the reduction is refused and costs nothing.
    f.角色.魂力 = 1000;
    f.角色.攻击速度 = 0.3;
    ASSERT_TRUE(点击(std::string(kShop) + "/确定购买"));
    EXPECT_EQ(text(info), "攻击速度已达到上限。");
    EXPECT_EQ(f.角色.魂力, 1000);

    // The other swaps.
    struct Swap {
        const char* slot;
        const char* result;
    };
    for (Swap w :
         {Swap{"攻击力物体", "购买成功，攻击力增加10点！"}, Swap{"生命值物体", "购买成功，生命值增加50点！"},
          Swap{"减少攻击速度物体", "购买成功，攻击间隔增加0.1！"}}) {
        ASSERT_TRUE(点击(std::string(kShop) + "/" + w.slot));
        ASSERT_TRUE(点击(std::string(kShop) + "/确定购买"));
        EXPECT_EQ(text(info), w.result);
    }
    EXPECT_EQ(f.角色.魂力, 1000 - 300);
    EXPECT_EQ(f.角色.攻击力, 310);
    EXPECT_EQ(f.角色.最大生命值, 1550);
    // The mystery pack has nothing to buy.
    ASSERT_TRUE(点击(std::string(kShop) + "/神秘礼包"));
    ASSERT_TRUE(点击(std::string(kShop) + "/确定购买"));
    EXPECT_EQ(f.角色.魂力, 700);

    ASSERT_TRUE(点击(std::string(kShop) + "/退出"));
    EXPECT_FALSE(显示(kShop));
    EXPECT_FALSE(f.事件触发中);
    // The next visit starts the counters again: the reduction costs 100.
    f.事件触发中 = true;
    s.商店商品载入();
    s.商店神秘大礼包载入();
    s.技能文本刷新();
    EXPECT_EQ(text(std::string(kShop) + "/增加攻击速度物体/价格"), "价格:100");
}

TEST_F(DreamEvents, ShopPricesAndSoulReadInTheChosenNotation) {
    game::FuBen& f = 进入();
    进入节点("商店事件");
    ASSERT_TRUE(显示(kShop));
    game::ShanDian& s = *game::ShanDian::instance;
    s.出售的技能[0].商品价格 = 12345;
    s.额外出售的技能[3].商品价格 = 9999;
    s.出售属性[3] = 150;
    f.角色.魂力 = 123456;
    const std::string shop = std::string(kShop) + "/";
    const std::vector<std::string> paths = {"出售技能一/技能价格", "额外出售技能四/技能价格",
                                            "增加攻击速度物体/价格", "攻击力物体/价格", "魂力文本"};
    struct Case {
        game::记法 notation;
        std::vector<std::string> texts;
    } cases[] = {
        {game::记法::标准, {"价格:12345", "价格:9999", "价格:15000", "价格:100", "魂力：123456"}},
        {game::记法::简洁, {"价格:1.23万", "价格:9999", "价格:1.50万", "价格:100", "魂力：12.3万"}},
        {game::记法::科学, {"价格:1.23e4", "价格:9999", "价格:1.50e4", "价格:100", "魂力：1.23e5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.notation));
        drivertest::记法之下 n(c.notation);
        s.技能文本刷新();
        std::vector<std::string> shown;
        for (const std::string& p : paths) shown.push_back(text(shop + p));
        EXPECT_EQ(shown, c.texts);
    }
}

TEST_F(DreamEvents, ARandomEventIsTakenOnce) {
    game::FuBen& f = 进入();
    进入节点("随机事件");
    game::SuiJi& s = *game::SuiJi::instance;
    const std::string one = std::string(kRandom) + "/随机事件一按钮";
    EXPECT_FALSE(s.随机事件一触发事件.empty());
    EXPECT_FALSE(text(one + "/Text").empty());
    // Force a known offer, as if it had been drawn.
    s.随机事件一触发事件 = "增攻速减生命";
    ASSERT_TRUE(点击(one));
    EXPECT_EQ(text(std::string(kRandom) + "/结果框/触发事件"), "增加10%的攻击速度，减少15%的生命值增幅");
    EXPECT_DOUBLE_EQ(f.角色.增加攻击速度百分比, 0.1);
    EXPECT_DOUBLE_EQ(f.角色.增加生命值百分比, -0.15);
    EXPECT_FALSE(点击(one));
    EXPECT_FALSE(点击(std::string(kRandom) + "/随机事件二按钮"));
    ASSERT_TRUE(点击(std::string(kRandom) + "/退出事件"));
    EXPECT_FALSE(f.事件触发中);
    EXPECT_TRUE(s.随机事件一触发事件.empty());

    // Bonuses are not bounded below: two slower offers take the speed bonus to -0.2.
    f.随机事件->setActive(true);
    f.角色.增加攻击速度百分比 = 0;
    for (int k = 0; k < 2; ++k) {
        s.随机事件初始化();
        s.随机事件二触发事件 = "增防御减攻速";
        ASSERT_TRUE(点击(std::string(kRandom) + "/随机事件二按钮"));
    }
    EXPECT_DOUBLE_EQ(f.角色.增加攻击速度百分比, -0.2);

    // Two level-ups; the second report stays.
    s.随机事件初始化();
    s.随机事件一触发事件 = "英雄升级";
    ASSERT_TRUE(点击(one));
    EXPECT_EQ(f.角色.等级, 3);
    EXPECT_EQ(text(std::string(kRandom) + "/结果框/触发事件"),
              "等级提升获得以下属性\n生命值提升:150点\n攻击力提升:30点\n防御力提升:15点\n攻击间隔减少:0.1");

    // The elite fight: the fight opens, this panel goes, the event stays open until the fight ends.
    s.随机事件初始化();
    s.随机事件二触发事件 = "精英战";
    f.事件触发中 = true;
    ASSERT_TRUE(点击(std::string(kRandom) + "/随机事件二按钮"));
    EXPECT_FALSE(显示(kRandom));
    EXPECT_TRUE(显示("背景/FuBen/战斗事件/ZhanDou"));
    EXPECT_EQ(fight().敌人.名字, "精英");
    EXPECT_TRUE(f.事件触发中);
    EXPECT_TRUE(s.随机事件二触发事件.empty());
}

TEST_F(DreamEvents, RestHealsOrRaisesOneStat) {
    game::FuBen& f = 进入();
    f.角色.当前生命值 = 800;
    进入节点("休息事件");
    const std::string result = std::string(kRest) + "/结果框/触发事件";
    for (const char* b : {"增加攻击力按钮", "增加生命值按钮", "增加防御力按钮", "恢复生命值按钮"})
        EXPECT_TRUE(可点击(std::string(kRest) + "/" + b)) << b;
    ASSERT_TRUE(点击(std::string(kRest) + "/恢复生命值按钮"));
    EXPECT_EQ(f.角色.当前生命值, 1200);  // × 1.5
    EXPECT_EQ(text(result), "恢复生命值成功！");
    ASSERT_TRUE(点击(std::string(kRest) + "/恢复生命值按钮"));
    EXPECT_EQ(f.角色.当前生命值, 1500);  // capped at the maximum
    // The heal took the three increases away; the heal itself stays.
    EXPECT_FALSE(可点击(std::string(kRest) + "/增加攻击力按钮"));
    EXPECT_TRUE(可点击(std::string(kRest) + "/恢复生命值按钮"));

    game::XiuXI& x = *game::XiuXI::instance;
    x.按钮禁用(true);
    ASSERT_TRUE(点击(std::string(kRest) + "/增加生命值按钮"));
    EXPECT_EQ(f.角色.最大生命值, 1800);
    EXPECT_EQ(f.角色.当前生命值, 1800);
    EXPECT_EQ(text(result), "成功增加20%生命值！");
    for (const char* b : {"增加攻击力按钮", "增加生命值按钮", "增加防御力按钮"})
        EXPECT_FALSE(可点击(std::string(kRest) + "/" + b)) << b;
    x.按钮禁用(true);
    ASSERT_TRUE(点击(std::string(kRest) + "/增加攻击力按钮"));
    EXPECT_EQ(f.角色.攻击力, 330);
    x.按钮禁用(true);
    ASSERT_TRUE(点击(std::string(kRest) + "/增加防御力按钮"));
    EXPECT_EQ(f.角色.防御力, 165);
    EXPECT_EQ(text(result), "成功增加10%防御力！");
    ASSERT_TRUE(点击(std::string(kRest) + "/退出事件"));
    EXPECT_EQ(text(result), "");
    EXPECT_TRUE(显示("背景/FuBen/地图"));
}

// The enemy only wears the hero's attack below zero and cannot hit itself: no win and no loss ever
// comes. The run's exit on the map lies under the fight, so the fight offers the same exit, and leaving
// through it costs nothing the run had not already cost.
TEST_F(DreamEvents, AFightNeitherSideCanWinIsLeftThroughTheRunsExit) {
    进入();
    const std::string record = game::recordJson(rec());
    进入节点("喽啰事件");
    ASSERT_TRUE(显示("背景/FuBen/战斗事件/ZhanDou"));
    game::副本角色& enemy = fight().敌人;
    for (int type = 1; type <= 4; ++type) enemy.技能表(type)->清空();
    for (int i = 0; i < 200; ++i) enemy.每秒触发技能->加一(4);  // 攻击削弱: 400 attack a second
    enemy.攻击力 = 0;
    enemy.最大生命值 = enemy.当前生命值 = 1e6;
    step(50 * 400);
    ASSERT_TRUE(fight().战斗是否开启) << "no rule ends such a fight";
    EXPECT_LT(fight().角色.攻击力, 0);
    EXPECT_EQ(fight().敌人.当前生命值, 1e6);

    // Changing one's mind goes back to the fight as it was.
    ASSERT_TRUE(点击("背景/FuBen/战斗事件/ZhanDou/中途退出副本"));
    ASSERT_TRUE(显示("背景/FuBen/退出副本按钮事件"));
    ASSERT_TRUE(点击("背景/FuBen/退出副本按钮事件/面板/中途退出副本"));
    EXPECT_FALSE(显示("背景/FuBen/退出副本按钮事件"));
    EXPECT_TRUE(显示("背景/FuBen/战斗事件/ZhanDou"));
    EXPECT_TRUE(fight().战斗是否开启);

    ASSERT_TRUE(点击("背景/FuBen/战斗事件/ZhanDou/中途退出副本"));
    ASSERT_TRUE(点击("背景/FuBen/退出副本按钮事件/面板/退出事件"));
    step(5);
    EXPECT_EQ(node("背景/FuBen"), nullptr);
    EXPECT_EQ(game::FuBen::instance, nullptr);
    EXPECT_EQ(game::ZhanDou::instance, nullptr);
    EXPECT_EQ(game::预制体::预制体词典.count("梦境副本"), 0u);
    EXPECT_EQ(game::recordJson(rec()), record) << "nothing paid, nothing lost";
}

}  // namespace
