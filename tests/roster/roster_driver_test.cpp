// The roster in the real game, played through the headless driver with a fixed seed and clock: a
// recruitment and its release, a dismissal from a roster card, the refusals, the line toggle and a
// rename typed into the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/game_process.h"

namespace {

using nlohmann::json;

constexpr const char* kPanel = "背景/yongbing/面板/";
constexpr const char* kDialog = "背景/chushouyongbing/面板/";

std::string row(int i) {
    return "背景/zhandou/角色列表/juese" + std::to_string(i) + "/";
}

class RosterThroughDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(IDLE_GAME_BIN)) GTEST_SKIP() << "idle-game is not built";
        game = std::make_unique<apptest::GameProcess>(apptest::headlessArgs(dir.path));
        step(1);
    }
    void step(int n) { ok({{"op", "step"}, {"n", n}}); }
    json ok(const json& req) {
        json reply = game->request(req);
        EXPECT_EQ(reply["ok"], true) << req.dump() << " → " << reply.dump();
        return reply;
    }
    json refused(const json& req) {
        json reply = game->request(req);
        EXPECT_EQ(reply["ok"], false) << req.dump() << " → " << reply.dump();
        return reply;
    }
    std::string recordText() { return ok({{"op", "record"}})["record"].get<std::string>(); }
    json record() { return json::parse(recordText()); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    void click(const std::string& path) { ok({{"op", "click"}, {"path", path}}); }
    // The hero tab of the main screen, which opens from best stage 5.
    void openRecruit() {
        set("通关最大关卡数", 5);
        ok({{"op", "toggle"}, {"path", "背景/底部按钮/英雄按钮"}, {"on", true}});
    }
    std::string text(const std::string& path) {
        return ok({{"op", "text"}, {"path", path}})["text"].get<std::string>();
    }
    std::string tip() { return text("文本提示文本"); }
    std::string changed(const std::string& before) {
        std::string now = recordText();
        if (now == before) return {};
        size_t at = std::mismatch(now.begin(), now.end(), before.begin(), before.end()).first - now.begin();
        size_t from = at > 60 ? at - 60 : 0;
        return "was …" + before.substr(from, 120) + "… now …" + now.substr(from, 120) + "…";
    }
    // The roster as the main hero followed by copies of it under these names, off the line.
    void heroes(std::initializer_list<const char*> names, bool lockSecond = false) {
        json r = record()["角色"];
        json main = r[0];
        json list = json::array({main});
        for (const char* n : names) {
            json h = main;
            h["名字"] = n;
            h["是否上阵"] = false;
            h["技能一"] = -1;
            list.push_back(h);
        }
        if (lockSecond && list.size() > 1) list[1]["是否锁定"] = true;
        set("角色", list);
        step(1);  // the rows show their heroes
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        const json r = record();
        for (const json& h : r["角色"]) out.push_back(h["名字"].get<std::string>());
        return out;
    }

    apptest::TempDir dir;
    std::unique_ptr<apptest::GameProcess> game;
};

TEST_F(RosterThroughDriver, RecruitThenReleaseTheNewHero) {
    set("兽肉", 30);
    openRecruit();
    step(1);
    EXPECT_EQ(text(std::string(kPanel) + "招募等级文本"), "招募等级:1(5)");
    EXPECT_EQ(text(std::string(kPanel) + "价格/需要的兽肉"), "10");
    click(std::string(kPanel) + "英雄");
    click("背景/yongbing/购买提示/面板/确定购买");
    json r = record();
    ASSERT_EQ(r["角色"].size(), 2u);
    EXPECT_EQ(r["兽肉"], 20.0);
    const json h = r["角色"][1];
    EXPECT_EQ(text("背景/yongbingxianshi/面板/属性/角色名"), "角色名:" + h["名字"].get<std::string>());
    EXPECT_GE(h["成长值"].get<double>(), 0.2);
    EXPECT_LE(h["成长值"].get<double>(), 3.0);

    // Let it go again: meat back, 1 for a growth below 1, else growth / 10 rounded (0 below 5).
    const double growth = h["成长值"].get<double>();
    click("背景/yongbingxianshi/面板/出售");
    step(1);
    r = record();
    EXPECT_EQ(r["角色"].size(), 1u);
    EXPECT_EQ(r["兽肉"], 20.0 + (growth < 1 ? 1 : 0));
    EXPECT_EQ(ok({{"op", "find"}, {"name", "yongbingxianshi"}})["paths"], json::array());
}

TEST_F(RosterThroughDriver, RecruitRefusalsLeaveTheRecordUnchanged) {
    set("兽肉", 9);
    openRecruit();
    click(std::string(kPanel) + "英雄");
    std::string before = recordText();
    click("背景/yongbing/购买提示/面板/确定购买");
    EXPECT_EQ(tip(), "购买失败！兽肉不足！");
    EXPECT_EQ(changed(before), "");

    heroes({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18",
            "19"});
    set("兽肉", 1000);
    click(std::string(kPanel) + "英雄");
    before = recordText();
    click("背景/yongbing/购买提示/面板/确定购买");
    EXPECT_EQ(tip(), "英雄数量已达上限，请出售多余的英雄！");
    EXPECT_EQ(changed(before), "");
}

TEST_F(RosterThroughDriver, DismissFromACardAndTheRefusals) {
    heroes({"甲", "乙", "丙"}, true);
    set("兽肉", 0);
    set("技能丹", 0);

    // The locked 甲 is refused at once, without a dialog.
    std::string before = recordText();
    click(row(1) + "出售按钮");
    EXPECT_EQ(tip(), "角色已锁定，无法遣散！请解锁后遣散。");
    EXPECT_EQ(ok({{"op", "find"}, {"name", "chushouyongbing"}})["paths"], json::array());
    EXPECT_EQ(changed(before), "");
    // The main hero's card has no dismissal and no line button.
    refused({{"op", "click"}, {"path", row(0) + "出售按钮"}});
    refused({{"op", "click"}, {"path", row(0) + "上下阵按钮"}});
    EXPECT_EQ(changed(before), "");

    click(row(2) + "出售按钮");
    EXPECT_EQ(text(std::string(kDialog) + "返还/技能秘典"), "+0");
    EXPECT_EQ(text(std::string(kDialog) + "返还/获得的技能丹文本"), "+0");
    refused({{"op", "click"}, {"path", row(3) + "出售按钮"}});  // the overview is blocked meanwhile
    click(std::string(kDialog) + "确定出售");
    EXPECT_EQ(tip(), "出售成功");
    EXPECT_EQ(names(), (std::vector<std::string>{"主角", "甲", "丙"}));
}

TEST_F(RosterThroughDriver, LineToggleAndRename) {
    heroes({"甲", "乙", "丙"});
    click(row(3) + "上下阵按钮");
    EXPECT_EQ(names(), (std::vector<std::string>{"主角", "丙", "乙", "甲"}));
    step(1);
    EXPECT_EQ(text(row(1) + "上下阵按钮/上阵"), "已上阵");
    EXPECT_EQ(text(row(3) + "上下阵按钮/上阵"), "未上阵");

    // Rename 丙 from its upgrade panel: an emoji pair is four UTF-16 units and fits.
    click(row(1) + "升级");
    click("背景/shengji/面板/改名");
    json paths = ok({{"op", "find"}, {"name", "改名"}})["paths"];
    std::string dialog;
    for (const json& p : paths)
        if (p.get<std::string>().find("/面板/") == std::string::npos) dialog = p.get<std::string>();
    ASSERT_FALSE(dialog.empty()) << paths.dump();
    const std::string before = recordText();
    ok({{"op", "input"}, {"path", dialog + "/面板/角色名文本"}, {"text", "太长的名字啊"}});
    click(dialog + "/面板/确定改名");
    EXPECT_EQ(tip(), "请勿输入过长或者空白的角色名");
    EXPECT_EQ(changed(before), "");
    ok({{"op", "input"}, {"path", dialog + "/面板/角色名文本"}, {"text", "龙\xF0\x9F\x90\x89龙"}});
    click(dialog + "/面板/确定改名");
    EXPECT_EQ(tip(), "角色名称修改成功！");
    EXPECT_EQ(names()[1], "龙\xF0\x9F\x90\x89龙");
    step(1);
    EXPECT_EQ(text(row(1) + "名称"), "龙\xF0\x9F\x90\x89龙");
}

}  // namespace
