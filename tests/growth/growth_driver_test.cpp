// Growth items, the pill inventory and the spirit arrays in the real game, played through the headless
// driver with a fixed seed and clock: held buttons over a given number of steps, chaos qi paid on its
// step, and the refusals leaving the record unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace {

using nlohmann::json;

constexpr const char* kSheet = "背景/shengji/成长道具/面板/";

class GrowthThroughDriver : public ::testing::Test {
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
    std::string recordText() { return ok({{"op", "record"}})["record"].get<std::string>(); }
    json record() { return json::parse(recordText()); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    void click(const std::string& path) { ok({{"op", "click"}, {"path", path}}); }
    std::string text(const std::string& path) {
        return ok({{"op", "text"}, {"path", path}})["text"].get<std::string>();
    }
    std::string changed(const std::string& before) {
        std::string now = recordText();
        if (now == before) return {};
        size_t at = std::mismatch(now.begin(), now.end(), before.begin(), before.end()).first - now.begin();
        size_t from = at > 60 ? at - 60 : 0;
        return "was …" + before.substr(from, 120) + "… now …" + now.substr(from, 120) + "…";
    }

    apptest::TempDir dir;
    std::unique_ptr<apptest::GameProcess> game;
};

// 60 steps are 360 ticks and so 72 frames of holding: repeats on frames 61, 63, …, 71.
TEST_F(GrowthThroughDriver, HeldPillButtonRepeatsSixTimesInSixtySteps) {
    set("潜力丹", 100);
    click("背景/zhandou/角色列表/juese0/升级");
    click("背景/shengji/打开成长道具");
    const std::string button = std::string(kSheet) + "道具1/潜力丹提高成长值";
    click(button);  // the plain tap uses one
    EXPECT_EQ(record()["潜力丹"], 99);
    ok({{"op", "press"}, {"path", button}});
    step(50);
    EXPECT_EQ(record()["潜力丹"], 99) << "60 frames: not yet";
    step(10);
    EXPECT_EQ(record()["潜力丹"], 93);
    ok({{"op", "release"}, {"path", button}});
    step(100);
    EXPECT_EQ(record()["潜力丹"], 93);
    EXPECT_EQ(text("文本提示文本"), "");  // a second after the last use its tip is gone
}

// The names of the main background's children, in drawing order.
std::vector<std::string> drawOrder(const json& tree) {
    std::vector<std::string> names;
    for (const json& top : tree["children"])
        if (top["name"] == "背景")
            for (const json& ch : top["children"]) names.push_back(ch["name"].get<std::string>());
    return names;
}

long indexOf(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
}

// A stage clear while the player holds a pill button: the notice waits below the open panel.
TEST_F(GrowthThroughDriver, StageClearLeavesTheOpenPanelOnTopAndTheHeldButtonRepeating) {
    set("潜力丹", 1000);
    json heroes = record()["角色"];
    heroes[0]["是否上阵"] = true;  // its own hits clear the stage while the player's finger is on the panel
    set("角色", heroes);
    click("背景/zhandou/角色列表/juese0/升级");
    click("背景/shengji/打开成长道具");
    const std::string button = std::string(kSheet) + "道具1/潜力丹提高成长值";
    const std::vector<std::string> before = drawOrder(ok({{"op", "tree"}})["tree"]);
    set("BOSS当前血量", 1.0);
    ok({{"op", "press"}, {"path", button}});
    for (int i = 0; i < 60 && record()["关卡"] == 1; ++i) step(10);
    ASSERT_EQ(record()["关卡"], 2) << "the main hero's hits cleared the stage";
    EXPECT_EQ(ok({{"op", "find"}, {"name", "功能性提示"}})["paths"], json::array({"背景/功能性提示"}));
    const std::vector<std::string> after = drawOrder(ok({{"op", "tree"}})["tree"]);
    EXPECT_EQ(indexOf(after, "zhandou"), indexOf(before, "zhandou")) << "the battle screen stays put";
    EXPECT_LT(indexOf(after, "功能性提示"), indexOf(after, "shengji"))
        << "the open panel still draws above the notice, so taps reach it";
    const int pills = record()["潜力丹"].get<int>();
    EXPECT_LT(pills, 1000);
    step(10);
    EXPECT_EQ(record()["潜力丹"], pills - 6) << "the held button keeps repeating after the clear";
    ok({{"op", "release"}, {"path", button}});

    // Once the panel closes, the notice is above everything else on the background.
    click("背景/shengji/成长道具/面板/关闭");
    click("背景/shengji/面板/dianji");
    step(1);
    const std::vector<std::string> closed = drawOrder(ok({{"op", "tree"}})["tree"]);
    EXPECT_GT(indexOf(closed, "功能性提示"), indexOf(closed, "底部按钮"));
    click("背景/功能性提示/面板/退出");
}

TEST_F(GrowthThroughDriver, ItemRefusalsLeaveTheRecordUnchanged) {
    json heroes = record()["角色"];
    heroes[0]["成长值"] = 5;
    set("角色", heroes);
    set("兽肉", 4);
    set("新手教程", 10);
    click("背景/zhandou/角色列表/juese0/升级");
    click("背景/shengji/打开成长道具");
    step(1);
    const std::string before = recordText();
    struct Case {
        const char* button;
        const char* tip;
    } cases[] = {
        {"道具0/提高成长值", "兽肉不足！"},
        {"道具1/潜力丹提高成长值", "潜力丹不足！"},
        {"道具2/使用中级潜力丹", "中级潜力丹不足，升级失败(炼丹获得)"},
        {"道具3/使用高级潜力丹", "高级潜力丹不足，升级失败(炼丹获得)"},
        {"道具4/使用攻击丹", "攻击丹不足，升级失败(炼丹获得)"},
    };
    for (const Case& c : cases) {
        click(std::string(kSheet) + c.button);
        EXPECT_EQ(text("文本提示文本"), c.tip);
        EXPECT_EQ(changed(before), "") << c.button;
    }
}

TEST_F(GrowthThroughDriver, PillInventoryActsOnEveryHero) {
    json heroes = record()["角色"];
    json other = heroes[0];
    other["名字"] = "甲";
    other["是否上阵"] = false;
    other["攻击速度经验"] = 0;
    heroes.push_back(other);
    set("角色", heroes);
    set("高级疾风丹", 1);
    click("背景/载入丹药界面");
    EXPECT_EQ(text("背景/danyao/面板/格7/高级疾风丹"), "1");
    const int mainExp = record()["角色"][0]["攻击速度经验"];
    click("背景/danyao/面板/全体1/使用高级疾风丹");
    json r = record();
    EXPECT_EQ(r["高级疾风丹"], 0);
    EXPECT_EQ(r["角色"][0]["攻击速度经验"], mainExp + 1000);
    EXPECT_EQ(r["角色"][1]["攻击速度经验"], 1000);
    EXPECT_EQ(text("背景/danyao/面板/格7/高级疾风丹"), "0");
    const std::string before = recordText();
    click("背景/danyao/面板/全体1/使用高级疾风丹");
    EXPECT_EQ(text("文本提示文本"), "高级疾风丹不足，使用失败！(炼丹获得)");
    EXPECT_EQ(changed(before), "");
    click("背景/danyao/面板/退出按钮");
    step(1);
    EXPECT_EQ(ok({{"op", "find"}, {"name", "danyao"}})["paths"], json::array());
}

// The timers paid once on the first frame (tick 5); the next payment of the first grade falls on the
// frame at tick 905, in step 151.
TEST_F(GrowthThroughDriver, ChaosQiArrivesOnItsStepAndBuysLevels) {
    set("凡品聚灵阵等级", 5);
    step(149);
    EXPECT_EQ(record()["凡品混沌之气"], 0.0) << "after step 150";
    step(1);
    EXPECT_EQ(record()["凡品混沌之气"], 10.0) << "after step 151";

    ok({{"op", "toggle"}, {"path", "背景/底部按钮/灵气按钮"}, {"on", true}});
    set("金币", 1000.0);
    const std::string detail = "背景/混沌之气/页面/面板/详情/";
    EXPECT_EQ(text(detail + "聚灵阵等级"), "等级：5");
    const std::string before = recordText();
    ok({{"op", "toggle"}, {"path", "背景/混沌之气/页面/面板/品阶3"}, {"on", true}});
    click(detail + "升级");
    EXPECT_EQ(text("文本提示文本"), "资源不足，升级失败！");
    EXPECT_EQ(changed(before), "");

    ok({{"op", "toggle"}, {"path", "背景/混沌之气/页面/面板/品阶1"}, {"on", true}});
    set("金币", 1200 + 1284 + 100.0);
    click(detail + "一键升级");
    json r = record();
    EXPECT_EQ(r["灵品聚灵阵等级"], 2);
    EXPECT_EQ(r["凡品混沌之气"], 0.0);
    EXPECT_EQ(r["金币"], 100.0);
    EXPECT_EQ(text(detail + "升级/文本"), "升级");
}

}  // namespace
