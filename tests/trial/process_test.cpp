// The trial in the real idle-game, played through its headless driver with a fixed seed and clock: a
// run that times out on its first stage, saved on quit and swept in the next session.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "state/record.h"
#include "state/record_json.h"
#include "tests/app/game_process.h"
#include "trial_fixture.h"

namespace {

using nlohmann::json;

constexpr const char* kEntry = "背景/ZaiRu";
constexpr const char* kRun = "背景/LiZhan";

class TrialProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(IDLE_GAME_BIN)) GTEST_SKIP() << "idle-game is not built";
    }
    // Assigning over game builds the new process before the old one is destroyed, so a second
    // launch needs the first to have quit and been waited for: both use the same save directory.
    void launch() {
        game = std::make_unique<apptest::GameProcess>(apptest::headlessArgs(dir.path));
        step(1);
    }
    // A refused request is recorded as a failure but does not stop the test, and the caller still
    // gets the reply.
    json ok(const json& req) {
        json reply = game->request(req);
        EXPECT_EQ(reply["ok"], true) << req.dump() << " -> " << reply.dump();
        return reply;
    }
    void step(int n) { ok({{"op", "step"}, {"n", n}}); }
    void click(const std::string& path) { ok({{"op", "click"}, {"path", path}}); }
    std::string text(const std::string& path) { return ok({{"op", "text"}, {"path", path}})["text"]; }
    // The reply carries the record as a string that is itself JSON, hence the second parse.
    json record() { return json::parse(ok({{"op", "record"}})["record"].get<std::string>()); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    static std::string row(int i) {
        return std::string(kEntry) + "/列表/内容/坐标标识/ZaiRuJueSe" + std::to_string(i) + "/选中角色";
    }

    // Declared before game and so destroyed after it: the directory outlives the process object
    // that uses it.
    apptest::TempDir dir;
    std::unique_ptr<apptest::GameProcess> game;
};

TEST_F(TrialProcess, TimedOutRunIsSavedAndSweptNextSession) {
    launch();
    // Only the roster is taken from this holder; writing it through recordJson gives the 角色 array
    // the form it has in a save.
    game::基础 holder;
    holder.角色.push_back(game::新建主角());
    for (int i = 1; i < 6; ++i) holder.角色.push_back(trialtest::hero("英雄" + std::to_string(i), 10, 4));
    set("角色", json::parse(game::recordJson(holder))["角色"]);
    set("通关最大关卡数", 35);
    click("背景/载入历战副本");
    step(20);
    for (int i = 0; i < 5; ++i) {
        click(row(i));
        step(1);
    }
    EXPECT_EQ(text(std::string(kEntry) + "/副本信息/选中人数文本"), "当前选中人数:5/5");
    click(std::string(kEntry) + "/进入副本");
    // The stage clock takes 0.02 from 30 in double, and 1500 subtractions leave a little above
    // zero, so the end panel is still absent here and comes on step 1501.
    step(1500);
    EXPECT_EQ(ok({{"op", "find"}, {"name", "结束组件"}})["paths"].size(), 0u);
    step(1);
    EXPECT_EQ(text(std::string(kRun) + "/结束组件/结束面板/战斗结束累计获得文本"),
              "累计获得清源之气:0\n累计获得技能丹:0");
    const json ended = record();
    EXPECT_EQ(ended["历战副本最大通关"], 1);
    EXPECT_EQ(ended["历战副本进入次数"], 4);
    click(std::string(kRun) + "/结束组件/结束面板/退出副本");
    step(1);
    ok({{"op", "quit"}});
    EXPECT_EQ(game->wait(), 0);

    // The next session reads the run's result from the save and sweeps stage 1: 2000 clear qi and at
    // most one pill.
    launch();
    const json loaded = record();
    EXPECT_EQ(loaded["历战副本最大通关"], 1);
    EXPECT_EQ(loaded["历战副本进入次数"], 4);
    click("背景/载入历战副本");
    step(20);
    click(std::string(kEntry) + "/扫荡副本");
    const json swept = record();
    EXPECT_EQ(double(swept["清源之气"]) - double(loaded["清源之气"]), 2000);
    // With a best stage of 1 the sweep share is cut to its whole part: a rate of 100 gives 1 pill
    // and 99 gives 0, so both counts are allowed.
    const int pills = int(swept["技能丹"]) - int(loaded["技能丹"]);
    EXPECT_GE(pills, 0);
    EXPECT_LE(pills, 1);
    EXPECT_EQ(swept["历战副本进入次数"], 3);
    EXPECT_EQ(text(std::string(kEntry) + "/提示文本"),
              "扫荡成功！获得技能丹:" + std::to_string(pills) + "个，清源之气:2000。");
}

TEST_F(TrialProcess, NoEntriesLeftRefusesWithTheMessageAndChangesNothing) {
    launch();
    set("通关最大关卡数", 60);
    set("历战副本进入次数", 0);
    click("背景/载入历战副本");
    step(20);
    click(row(0));
    // The record is compared as raw text, so a change to any field shows, not just to the entry
    // count.
    const std::string before = ok({{"op", "record"}})["record"];
    click(std::string(kEntry) + "/进入副本");
    EXPECT_EQ(ok({{"op", "record"}})["record"], before);
    EXPECT_EQ(text(std::string(kEntry) + "/提示文本"), "副本进入次数不足！");
    EXPECT_EQ(ok({{"op", "find"}, {"name", "LiZhan"}})["paths"].size(), 0u);
}

}  // namespace
