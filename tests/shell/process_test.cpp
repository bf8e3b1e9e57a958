// The menu and the settings through the real idle-game across two sessions: the gates answer as in
// process, and what the player set is there after a quit and a new start on the same data directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/game_process.h"

namespace {

using nlohmann::json;

class ShellProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(IDLE_GAME_BIN)) GTEST_SKIP() << "idle-game is not built";
        start();
    }
    void start() {
        game = std::make_unique<apptest::GameProcess>(apptest::headlessArgs(dir.path));
        step(1);
    }
    void step(int n) { ok({{"op", "step"}, {"n", n}}); }
    json ok(const json& req) {
        json reply = game->request(req);
        EXPECT_EQ(reply["ok"], true) << req.dump() << " → " << reply.dump();
        return reply;
    }
    void click(const std::string& path) {
        ok({{"op", "click"}, {"path", path}});
        step(1);
    }
    void toggle(const std::string& path, bool on) {
        ok({{"op", "toggle"}, {"path", path}, {"on", on}});
        step(1);
    }
    std::string text(const std::string& path) { return ok({{"op", "text"}, {"path", path}})["text"]; }
    int found(const std::string& name) { return int(ok({{"op", "find"}, {"name", name}})["paths"].size()); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    json record() { return json::parse(std::string(ok({{"op", "record"}})["record"])); }
    void quit() {
        ok({{"op", "quit"}});
        EXPECT_EQ(game->wait(), 0) << game->errorText();
    }

    apptest::TempDir dir;
    std::unique_ptr<apptest::GameProcess> game;
};

TEST_F(ShellProcess, GatesAndTabsAnswerInTheRealGame) {
    set("新手教程", 9);
    set("通关最大关卡数", 24);
    click("背景/载入炼丹副本");
    EXPECT_EQ(text("文本提示文本"), "炼丹暂未解锁，通关25关后解锁炼丹功能！");
    EXPECT_EQ(found("炼丹"), 0);
    set("通关最大关卡数", 25);
    click("背景/载入炼丹副本");
    click("背景/载入炼丹副本");
    EXPECT_EQ(found("炼丹"), 1);
    click("背景/炼丹/关闭页面");
    toggle("背景/底部按钮/装备按钮", true);
    EXPECT_EQ(found("zhuangbei"), 1);
    toggle("背景/底部按钮/角色按钮", true);
    EXPECT_EQ(found("zhuangbei"), 0) << "the equipment page goes with its tab";
}

TEST_F(ShellProcess, SettingsAndTheTutorialStepOutliveTheProcess) {
    click("背景/zhandou/角色列表/juese0/升级");  // the tutorial's first step
    EXPECT_EQ(record()["新手教程"], 1);
    click("背景/shengji/面板/dianji");
    click("背景/载入设置面板");
    const std::string card = "背景/设置/面板/";
    toggle(card + "背景音效选中框行/背景音效选中框", false);
    toggle(card + "低损耗模式选中框行/低损耗模式选中框", true);
    toggle(card + "自动使用疾风丹选中框行/自动使用疾风丹选中框", true);
    ok({{"op", "slider"}, {"path", card + "背景音乐选中框行/背景音乐滑动条"}, {"value", 0.8}});
    quit();

    start();
    json r = record();
    EXPECT_EQ(r["新手教程"], 1);
    EXPECT_EQ(r["背景音效是否开启"], false);
    EXPECT_EQ(r["低损耗模式"], true);
    EXPECT_NEAR(r["背景音乐大小"].get<double>(), 0.8, 1e-6);
    EXPECT_EQ(found("矩形引导"), 1) << "the tutorial goes on where it was";
    click("背景/载入设置面板");
    // The panel shows what was kept, the store's switch included.
    const json tree = ok({{"op", "tree"}})["tree"];
    auto widgetAt = [&tree](const std::string& path) {
        const json* n = &tree;
        size_t from = 0;
        while (from <= path.size()) {
            const size_t to = std::min(path.find('/', from), path.size());
            const std::string name = path.substr(from, to - from);
            const json* next = nullptr;
            for (const json& c : (*n)["children"])
                if (c["name"] == name) {
                    next = &c;
                    break;
                }
            if (!next) return json();
            n = next;
            from = to + 1;
        }
        return (*n)["widgets"];
    };
    EXPECT_EQ(widgetAt(card + "背景音效选中框行/背景音效选中框")["toggle"]["on"], false);
    EXPECT_EQ(widgetAt(card + "低损耗模式选中框行/低损耗模式选中框")["toggle"]["on"], true);
    EXPECT_EQ(widgetAt(card + "自动使用疾风丹选中框行/自动使用疾风丹选中框")["toggle"]["on"], true);
    EXPECT_EQ(widgetAt(card + "自动升级选中框行/自动升级选中框")["toggle"]["on"], false);
    EXPECT_NEAR(widgetAt(card + "背景音乐选中框行/背景音乐滑动条")["slider"]["value"].get<double>(), 0.8,
                1e-6);
    quit();
}

TEST_F(ShellProcess, SettingsQuitButtonSavesAndEndsTheGame) {
    set("金币", 4321.0);
    click("背景/载入设置面板");
    EXPECT_EQ(text("背景/设置/面板/退出游戏/文本"), "保存并退出游戏");
    ok({{"op", "click"}, {"path", "背景/设置/面板/退出游戏"}});
    EXPECT_EQ(game->wait(), 0) << "the game ends on the button alone; " << game->errorText();

    start();
    EXPECT_EQ(record()["金币"], 4321.0);
    quit();
}

}  // namespace
