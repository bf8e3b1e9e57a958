// Gift codes, gift packs, the diamond shop and rewarded videos through the headless driver. Every
// refusal leaves the record as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "tests/online/online_fixture.h"

namespace {

using namespace onlinetest;

constexpr const char* kClock = "2026-03-01T10:00:00";
const std::string kShop = "背景/广告/卡片/";
const std::string kAdDialog = "背景/广告播放器/广告确定界面";

class Rewards : public ::testing::Test {
  protected:
    Rewards() : g(dir.path, kClock, withAdSeconds()) {
        // Nobody fights: between two looks at the record only the presence time moves.
        json heroes = g.record()["角色"];
        for (auto& h : heroes) h["是否上阵"] = false;
        g.set("角色", heroes);
        g.step(1);  // every screen has started, as a player's first tap finds them
    }
    static std::vector<std::string> withAdSeconds() {
        std::vector<std::string> a = pointNowhere();
        a.insert(a.end(), {"--set", "online.ad_seconds=1"});
        return a;
    }
    // The tip line's text right after an action.
    std::string tip() { return g.text("文本提示文本"); }
    // Confirms the open ad dialog and lets the video play to its reward.
    void watch() {
        ASSERT_TRUE(g.shown(kAdDialog));
        g.click(kAdDialog + "/对话框/确定观看");
        EXPECT_FALSE(g.shown(kAdDialog));
        g.step(55);
    }
    apptest::TempDir dir;
    Game g;
};

TEST_F(Rewards, GiftCodesOnceEachExactlyAsConfigured) {
    g.click("背景/显示礼包码");
    const std::string page = "背景/CDKudp/卡片/";
    struct Case {
        const char* code;
        const char* message;
        int diamonds;  // gained
    };
    const Case cases[] = {
        {"XIANTU04", "礼包领取成功!", 200},
        {"XIANTU04", "该CDK已使用!", 0},
        {"xiantu04", "CDK错误!", 0},
        {" XIANTU04", "CDK错误!", 0},
        {"", "CDK错误!", 0},
        {"JIAQUN2026", "加群礼包领取成功!", 20},
        {"XIANTU09", "礼包领取成功!", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const json before = g.record();
        g.input(page + "输入框", c.code);
        g.click(page + "CDK领取");
        EXPECT_EQ(g.text(page + "文本提示"), c.message);
        json after = g.record();
        EXPECT_EQ(after["钻石"].get<int>() - before["钻石"].get<int>(), c.diamonds);
        if (c.diamonds == 0) {
            EXPECT_EQ(after, before);
        }
    }
    json r = g.record();
    EXPECT_EQ(r["礼包"][4], true);
    EXPECT_EQ(r["礼包"][9], true);
    EXPECT_EQ(r["角色技能等级上限"], 20 + 50);
    EXPECT_EQ(r["中级疾风丹"], 100 + 100);
    EXPECT_EQ(r["精魄"], 200);
    // The diagnostic code shows where the save lives and grants nothing.
    g.input(page + "输入框", "CUNDANGLUJING");
    g.click(page + "CDK领取");
    EXPECT_EQ(g.text(page + "文本提示"), dir.path + "/Save.data");
    EXPECT_EQ(g.record(), r);
    g.click(page + "退出");
    g.step(1);
    EXPECT_FALSE(g.shown("背景/CDKudp"));
}

TEST_F(Rewards, APackIsFreeOnceThenOnceMoreThroughAVideo) {
    g.set("游戏礼包", json::object({{"新手礼包", {{"是否领取", false}, {"广告领取", false}}}}));
    g.click("背景/显示礼包");
    g.step(1);
    const std::string row = "背景/libao/卡片/礼包1/礼包领取1";
    EXPECT_EQ(g.text(row + "/文本"), "领取礼包");
    EXPECT_EQ(g.record()["游戏礼包"].size(), 4u) << "the page adds the packs an older save lacks";

    json before = g.record();
    g.click(row);
    EXPECT_EQ(tip(), "新手礼包领取成功！");
    json r = g.record();
    EXPECT_EQ(r["钻石"], before["钻石"].get<int>() + 10);
    EXPECT_EQ(r["兽肉"], before["兽肉"].get<double>() + 100);
    EXPECT_EQ(r["魂晶"], before["魂晶"].get<double>() + 200);
    EXPECT_EQ(g.text(row + "/文本"), "看广告再领一次");

    g.click(row);
    EXPECT_EQ(g.record(), r) << "the second press only opens the ad";
    watch();
    json paid = g.record();
    EXPECT_EQ(paid["钻石"], r["钻石"].get<int>() + 10);
    EXPECT_EQ(paid["游戏礼包"]["新手礼包"]["广告领取"], true);
    g.click("背景/libao/卡片/退出");
    g.step(1);
    g.click("背景/显示礼包");
    g.step(1);
    EXPECT_EQ(g.text(row + "/文本"), "已领取");
    EXPECT_TRUE(g.clickRefused(row));
}

TEST_F(Rewards, APackAdRewardIsGrantedOnlyWhileThePackIsStillUnclaimed) {
    g.click("背景/显示礼包");
    g.step(1);
    g.click("背景/libao/卡片/礼包3/礼包领取3");
    g.click("背景/libao/卡片/礼包3/礼包领取3");
    ASSERT_TRUE(g.shown(kAdDialog));
    // Claimed by other means while the video plays: the reward finds nothing due.
    json packs = g.record()["游戏礼包"];
    packs["BUG补偿礼包一"]["广告领取"] = true;
    g.set("游戏礼包", packs);
    const json before = withoutPresence(g.record());
    watch();
    EXPECT_EQ(withoutPresence(g.record()), before);
}

TEST_F(Rewards, DiamondAdsPayByTheBestStageUpToTenADayWithACooldown) {
    g.set("通关最大关卡数", 35);
    g.click("背景/显示商城");
    g.step(1);
    const std::string button = kShop + "广告区/播放广告";
    EXPECT_EQ(g.text(button + "/文本"), "支持作者\n0/10");
    g.click(button);
    const int diamonds = g.record()["钻石"];
    watch();
    EXPECT_EQ(tip(), "视频播放成功，获得:26钻石");
    json r = g.record();
    EXPECT_EQ(r["钻石"], diamonds + 26);
    EXPECT_EQ(r["钻石广告观看次数"], 1);
    EXPECT_EQ(r["技能丹"], 10);
    EXPECT_EQ(r["轮回所需关卡"], 13);
    const double cooldown = r["广告冷却时间"];
    EXPECT_GE(cooldown, 29.0);
    EXPECT_LE(cooldown, 60.0);
    EXPECT_TRUE(g.clickRefused(button)) << "disabled while it cools down";

    g.set("广告冷却时间", 45.3);
    g.step(1);
    EXPECT_EQ(g.text(button + "/文本"), "45");
    g.set("广告冷却时间", 0.4);
    g.step(1);
    EXPECT_EQ(g.text(button + "/文本"), "0");
    g.set("广告冷却时间", 0);
    g.step(1);
    g.click(button);
    watch();
    EXPECT_EQ(tip(), "视频播放成功，获得:28钻石");

    // A reward arriving after the day's limit was reached grants nothing.
    g.set("广告冷却时间", 0);
    g.step(1);
    g.click(button);
    g.click(kAdDialog + "/对话框/确定观看");
    g.set("钻石广告观看次数", 10);
    const json before = withoutPresence(g.record());
    g.step(55);
    EXPECT_EQ(withoutPresence(g.record()), before);
    EXPECT_EQ(g.text(button + "/文本"), "广告观看已达到上限！");
    EXPECT_TRUE(g.clickRefused(button));
}

TEST_F(Rewards, TheDiamondAdsRewardReadsInTheChosenNotation) {
    // Ten thousand tens of stages: 20020 diamonds a video, two more for each one watched.
    g.set("通关最大关卡数", 100000);
    const std::string notation = "背景/设置/面板/数字记法行/数字记法";
    struct Case {
        const char *offer, *tip;
    } cases[] = {
        {"观看一段广告视频可以获得<color=#00D0F8FF>20020钻石</color>", "视频播放成功，获得:20020钻石"},
        {"观看一段广告视频可以获得<color=#00D0F8FF>2.00万钻石</color>", "视频播放成功，获得:2.00万钻石"},
        {"观看一段广告视频可以获得<color=#00D0F8FF>2.00e4钻石</color>", "视频播放成功，获得:2.00e4钻石"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        g.set("广告冷却时间", 0);
        g.click("背景/显示商城");
        g.step(1);
        EXPECT_EQ(g.text(kShop + "广告区/广告描述").rfind(c.offer, 0), 0u)
            << g.text(kShop + "广告区/广告描述");
        g.click(kShop + "广告区/播放广告");
        watch();
        EXPECT_EQ(tip(), c.tip);
        g.click(kShop + "关闭按钮");
        // The settings' notation button steps to the next form: compact, then scientific.
        g.click("背景/载入设置面板");
        g.click(notation);
        g.click("背景/设置/面板/关闭按钮");
    }
}

TEST_F(Rewards, TheShopChargesBeforeItGivesAndRefusalsChangeNothing) {
    json hero = g.record()["角色"][0];
    hero["攻击力"] = 100.0;
    hero["攻击速度"] = 2.0;
    hero["技能一"] = -1;
    hero["是否上阵"] = false;  // no fighting between the purchases
    g.set("角色", json::array({hero}));
    g.click("背景/显示商城");
    g.step(1);
    struct Case {
        const char* name;
        json setup;  // fields set first
        int id;
        const char* tip;
        json changes;  // expected field values afterwards; empty for a refusal
    };
    const Case cases[] = {
        {"spirit essence short", {{"钻石", 1}}, 5, "钻石不够！购买失败！", {}},
        {"spirit essence", {{"钻石", 2}, {"精魄", 0}}, 5, "精魄购买成功！", {{"钻石", 0}, {"精魄", 1}}},
        {"skill pill short", {{"钻石", 4}}, 6, "钻石不够！购买失败！", {}},
        {"skill pill", {{"钻石", 5}, {"技能丹", 0}}, 6, "技能丹购买成功！", {{"钻石", 0}, {"技能丹", 1}}},
        {"choice book", {{"钻石", 200}}, 4, "技能自选书购买成功！", {{"钻石", 100}, {"技能自选书", 1}}},
        {"choice book again today", {}, 4, "购买失败,钻石不足或购买次数不足!", {}},
        {"cap below stage 100",
         {{"钻石", 1000}, {"通关最大关卡数", 99}},
         7,
         "最大通关层数不足！无法购买！",
         {}},
        {"cap short of diamonds", {{"钻石", 49}, {"通关最大关卡数", 100}}, 7, "钻石不够！购买失败！", {}},
        {"cap",
         {{"钻石", 50}, {"角色技能等级上限", 0}},
         7,
         "购买成功！所有角色增加一级技能等级上限！",
         {{"钻石", 0}, {"角色技能等级上限", 1}}},
        // One hero of attack 100 at interval 2: 3600 hits of 100, times 1000.
        {"two hours",
         {{"钻石", 1}, {"金币", 0.0}},
         1,
         "购买成功！",
         {{"钻石", 0}, {"金币", 360000000.0}, {"离线奖励广告观看次数", 1}}},
        {"two hours, second price", {{"钻石", 1}}, 1, "钻石不够！购买失败！", {}},
        {"chest without diamonds", {{"钻石", 0}}, 3, "钻石不够或装备栏不足！购买失败！", {}},
        {"hero without diamonds", {{"钻石", 0}}, 2, "钻石不够,或英雄数量已达上限！购买失败！", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& [k, v] : c.setup.items()) g.set(k, v);
        const json before = g.record();
        g.click(kShop + "商品" + std::to_string(c.id) + "/钻石购买" + std::to_string(c.id));
        EXPECT_EQ(tip(), c.tip);
        json after = g.record();
        if (c.changes.empty()) {
            EXPECT_EQ(after, before);
            continue;
        }
        for (auto& [k, v] : c.changes.items()) EXPECT_EQ(after[k], v) << k;
    }
    // A hero and a chest, each at the day's first price of 1.
    g.set("钻石", 2);
    g.click(kShop + "商品2/钻石购买2");
    g.click(kShop + "商品3/钻石购买3");
    json r = g.record();
    EXPECT_EQ(r["钻石"], 0);
    EXPECT_EQ(r["角色"].size(), 2u);
    EXPECT_EQ(r["英雄广告观看次数"], 1);
    EXPECT_EQ(r["装备广告观看次数"], 1);
    int items = 0;
    for (const char* slot : {"武器", "衣服", "裤子", "鞋子", "手套"}) items += int(r[slot].size());
    EXPECT_EQ(items, 1);
    g.step(1);
    EXPECT_EQ(g.text(kShop + "商品2/英雄需要的钻石文本"), "2");
    // A full roster refuses even with diamonds to spare.
    json full = r["角色"];
    while (full.size() < 20) full.push_back(full[1]);
    g.set("角色", full);
    g.set("钻石", 100);
    const json before = g.record();
    g.click(kShop + "商品2/钻石购买2");
    EXPECT_EQ(tip(), "钻石不够,或英雄数量已达上限！购买失败！");
    EXPECT_EQ(g.record(), before);
}

// A video pays the goods of the dialog that was confirmed, even when another ad dialog was opened while
// it played; the other dialog's kind stays waiting and is paid once its own video is watched.
TEST(AdKinds, AVideoPaysTheKindThatWasConfirmed) {
    struct Kind {
        const char* name;
        std::function<void(Game&)> open;  // shows the ad dialog for this kind
        int diamonds;                     // what its reward adds
        std::function<bool(Game&, const std::string& dir)> paid;
    };
    const Kind diamond{"diamond ad",
                       [](Game& g) {
                           g.click("背景/显示商城");
                           g.step(1);
                           g.click(kShop + "广告区/播放广告");
                       },
                       26,  // (0 + 35 / 10) × 2 + 20
                       [](Game& g, const std::string&) { return g.record()["钻石广告观看次数"] == 1; }};
    const Kind autoTap{"auto-click", [](Game& g) { g.click("背景/自动点击"); }, 0,
                       [](Game&, const std::string& dir) {
                           std::ifstream in(dir + "/settings.json");
                           std::stringstream s;
                           s << in.rdbuf();
                           const json j = json::parse(s.str(), nullptr, false);
                           return j.is_object() && j.value("自动点击", 0) == 1;
                       }};
    const Kind pack{"BUG补偿礼包一 pack",
                    [](Game& g) {
                        g.click("背景/显示礼包");
                        g.step(1);
                        // The first press claims it free; the second offers the video.
                        g.click("背景/libao/卡片/礼包3/礼包领取3");
                        g.click("背景/libao/卡片/礼包3/礼包领取3");
                    },
                    50,
                    [](Game& g, const std::string&) {
                        return g.record()["游戏礼包"]["BUG补偿礼包一"]["广告领取"] == true;
                    }};
    struct Case {
        const Kind& confirmed;
        const Kind& opened;  // opened after the confirmation, before the reward
    };
    const Case cases[] = {{diamond, autoTap}, {autoTap, diamond}, {pack, diamond}, {diamond, pack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.confirmed.name) + " confirmed, then " + c.opened.name + " opened");
        apptest::TempDir dir;
        std::vector<std::string> args = pointNowhere();
        args.insert(args.end(), {"--set", "online.ad_seconds=1"});
        Game g(dir.path, kClock, args);
        json heroes = g.record()["角色"];
        for (auto& h : heroes) h["是否上阵"] = false;
        g.set("角色", heroes);
        g.set("通关最大关卡数", 35);
        g.step(1);
        c.confirmed.open(g);
        ASSERT_TRUE(g.shown(kAdDialog));
        g.click(kAdDialog + "/对话框/确定观看");
        c.opened.open(g);
        ASSERT_TRUE(g.shown(kAdDialog));
        const int diamonds = g.record()["钻石"];
        g.step(55);  // the video ends and its reward arrives
        EXPECT_TRUE(c.confirmed.paid(g, dir.path));
        EXPECT_FALSE(c.opened.paid(g, dir.path));
        EXPECT_EQ(g.record()["钻石"].get<int>() - diamonds, c.confirmed.diamonds);
        // The dialog opened meanwhile still waits for its own video.
        ASSERT_TRUE(g.shown(kAdDialog));
        g.click(kAdDialog + "/对话框/确定观看");
        g.step(55);
        EXPECT_TRUE(c.opened.paid(g, dir.path));
        EXPECT_EQ(g.record()["钻石"].get<int>() - diamonds, c.confirmed.diamonds + c.opened.diamonds);
    }
}

}  // namespace
