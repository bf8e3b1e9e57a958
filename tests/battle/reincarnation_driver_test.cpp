// Reincarnation in the real game, played through the headless driver with a fixed seed and clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/game_process.h"

namespace {

using nlohmann::json;

// Plays reincarnation end to end in the child process, once set off by the stage-180 kill and once
// by the button and its confirmation. Values are set by field name, steps let the tap interval or
// the refresh pass, and the record is read back after the click. The expected sums start from a
// new game's own holdings, such as one diamond, unless a test sets them first.
class ReincarnationThroughDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(IDLE_GAME_BIN)) GTEST_SKIP() << "idle-game is not built";
        game = std::make_unique<apptest::GameProcess>(apptest::headlessArgs(dir.path));
        step(1);
    }
    // Expects rather than asserts, so a refused request is logged with its reply and the test
    // carries on.
    json ok(const json& req) {
        json reply = game->request(req);
        EXPECT_EQ(reply["ok"], true) << req.dump() << " → " << reply.dump();
        return reply;
    }
    void step(int n) { ok({{"op", "step"}, {"n", n}}); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    // The record arrives as JSON text inside the JSON reply, so it is parsed a second time.
    json record() { return json::parse(ok({{"op", "record"}})["record"].get<std::string>()); }
    std::string text(const std::string& path) {
        return ok({{"op", "text"}, {"path", path}})["text"].get<std::string>();
    }

    apptest::TempDir dir;
    std::unique_ptr<apptest::GameProcess> game;
};

TEST_F(ReincarnationThroughDriver, KillingTheStage180BossStartsOne) {
    set("关卡", 180);
    set("通关最大关卡数", 180);
    set("BOSS当前血量", 1);
    set("兽肉", 0);
    set("魂晶", 0);
    step(6);  // the tap interval
    ok({{"op", "click"}, {"path", "背景/zhandou/dianji"}});
    json r = record();
    // The kill would lead to stage 181; reincarnation puts the stage back to 1 instead.
    EXPECT_EQ(r["关卡"], 1);
    EXPECT_EQ(r["轮回所需关卡"], 16);
    EXPECT_EQ(r["角色技能等级上限"], 1);
    EXPECT_EQ(r["金币"], 0.0);
    EXPECT_EQ(r["BOSS最大血量"], 100000.0);
    EXPECT_EQ(r["BOSS当前血量"], 100000.0);
    // The reincarnation's meat at stage 180 is 180 × 360 + 180 × (180 × 179 / 2) = 64800 + 2899800
    // = 2964600.
    EXPECT_EQ(r["兽肉"], 32400.0 + 2964600);  // the kill's meat, then the reincarnation's
    EXPECT_EQ(r["魂晶"], 1800.0 + 162900);
    EXPECT_EQ(r["钻石"], 1 + 36);
    // Reset to growth × 1000, then the tap's talent (天命之人) still fires on the killing hit: + new
    // growth 2.
    EXPECT_EQ(r["角色"][0]["攻击力"], 1000.0 + 2);
    EXPECT_EQ(r["角色"][0]["成长值"], 2.0);
    EXPECT_EQ(r["攻击丹制作材料"], 0) << "no stage drops";
    // The search lists nothing for the closed dialog, yet its title can still be read by path
    // below.
    EXPECT_EQ(ok({{"op", "find"}, {"name", "功能性提示"}})["paths"], json::array()) << "no dialog opens";
    EXPECT_EQ(text("背景/功能性提示/面板/文本标题"), "轮回成功");
}

TEST_F(ReincarnationThroughDriver, ByHandAfterTheConfirmation) {
    set("关卡", 15);
    step(25);  // the bonus refresh shows the button
    ok({{"op", "click"}, {"path", "背景/zhandou/轮回按钮"}});
    EXPECT_EQ(text("背景/功能性提示/面板/文本标题"), "是否确定轮回？");
    EXPECT_EQ(text("背景/功能性提示/面板/确定轮回/文本"), "确定轮回");
    EXPECT_EQ(text("背景/功能性提示/面板/退出/文本"), "取消") << "the way back says so";
    // Opening the dialog must leave the record alone; the reset waits for the confirming click.
    EXPECT_EQ(record()["关卡"], 15);
    ok({{"op", "click"}, {"path", "背景/功能性提示/面板/确定轮回"}});
    json r = record();
    EXPECT_EQ(r["关卡"], 1);
    EXPECT_EQ(r["轮回所需关卡"], 16);
    // Stage 15 pays 15 / 5 = 3 diamonds on top of the one a new game has.
    EXPECT_EQ(r["钻石"], 1 + 3);
    EXPECT_EQ(r["兽肉"], 1.0 + 1425);
    EXPECT_EQ(r["魂晶"], 1200.0);
}

}  // namespace
