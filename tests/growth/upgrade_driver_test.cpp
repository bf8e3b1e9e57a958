// The upgrade panel in the real game, played through the headless driver with a fixed seed and clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/game_process.h"

namespace {

using nlohmann::json;

// Paths are given from the scene's root, as the driver takes them. kPanel keeps its trailing slash
// because the tests append the path of a button or text straight to it.
constexpr const char* kCard = "背景/zhandou/角色列表/juese0/升级";
constexpr const char* kPanel = "背景/shengji/面板/";

// Each test drives its own child process through JSON requests and reads the outcome back from the
// record or from the texts on screen. What a click changes in the record can be read at once;
// texts that a frame refreshes need a step() first.
class UpgradeThroughDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so game stays null; the test body is then not run and
        // nothing dereferences it.
        if (!std::filesystem::exists(IDLE_GAME_BIN)) GTEST_SKIP() << "idle-game is not built";
        game = std::make_unique<apptest::GameProcess>(apptest::headlessArgs(dir.path));
        step(1);  // the scene starts: its components take their first step
    }
    void step(int n) { ok({{"op", "step"}, {"n", n}}); }
    // EXPECT is used because ASSERT_* can return only from a void function. A refused request
    // therefore marks the test failed and still hands its reply to the caller.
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
    // The main hero with growth 10, so that gold prices run 111, 211, 311, 411 in a batch.
    void growMainHero() {
        // record() returns a parsed copy, so the new growth reaches the game only when the whole
        // array is sent back.
        json heroes = record()["角色"];
        heroes[0]["成长值"] = 10;
        set("角色", heroes);
    }
    // Empty while the record's text equals `before`; else the text around the first difference.
    std::string changed(const std::string& before) {
        std::string now = recordText();
        if (now == before) return {};
        // The four-iterator mismatch stops at the end of the shorter text, so `from` is never past
        // the end of either one and substr cannot throw. A difference at byte 100 shows bytes 40
        // to 159.
        size_t at = std::mismatch(now.begin(), now.end(), before.begin(), before.end()).first - now.begin();
        size_t from = at > 60 ? at - 60 : 0;
        return "was …" + before.substr(from, 120) + "… now …" + now.substr(from, 120) + "…";
    }
    void click(const std::string& path) { ok({{"op", "click"}, {"path", path}}); }
    std::string text(const std::string& path) {
        return ok({{"op", "text"}, {"path", path}})["text"].get<std::string>();
    }

    // Declared before the game and so destroyed after it, since members are destroyed in reverse
    // order.
    apptest::TempDir dir;
    std::unique_ptr<apptest::GameProcess> game;
};

TEST_F(UpgradeThroughDriver, BatchStopsExactlyWhereTheGoldRunsOut) {
    growMainHero();
    set("金币", 111 + 211 + 311 + 410);
    click(kCard);
    EXPECT_EQ(text(std::string(kPanel) + "攻击力升级/升级攻击力所需金币"), "111");
    click(std::string(kPanel) + "攻击力升级/一键升级攻击力");
    json r = record();
    EXPECT_EQ(r["金币"], 410.0);
    EXPECT_EQ(r["角色"][0]["攻击力等级"], 3);
    EXPECT_EQ(r["角色"][0]["升级次数"][0], 3);
    EXPECT_EQ(r["角色"][0]["攻击力"], 10.0 + 10 + 20 + 30);
    // The batch held the attack term at 10 and would have asked 411 next. The refreshed text takes
    // the gain at attack level 3, so it asks 441.
    step(1);
    EXPECT_EQ(text(std::string(kPanel) + "攻击力升级/升级攻击力所需金币"), "441");  // 401 + round(10 × 4)
    EXPECT_EQ(text(std::string(kPanel) + "属性/攻击力等级"), "攻击力等级:3");
}

TEST_F(UpgradeThroughDriver, RefusalsLeaveTheRecordByteForByte) {
    growMainHero();
    set("金币", 110);
    set("新手教程", 10);  // past the steps the attack and speed buttons advance
    click(kCard);
    step(1);
    // Taken after the panel has opened and stepped, so that a later difference can come only from
    // the buttons. The 110 gold is one short of the first price, 111.
    const std::string before = recordText();
    for (const char* button : {"攻击力升级/攻击力升级按钮", "攻击力升级/一键升级攻击力", "攻击力升级/右边"}) {
        click(std::string(kPanel) + button);
        EXPECT_EQ(changed(before), "") << button;
    }
    // The tip belongs to the last button of the loop, 右边, so that one has to stay at the end of
    // the list.
    EXPECT_EQ(text("文本提示文本"), "尚未解锁！炼妖处可解锁新的升级方式。");
    click(std::string(kPanel) + "攻击速度升级/疾风丹升级按钮");
    EXPECT_EQ(changed(before), "");
    EXPECT_EQ(text("文本提示文本"), "缺少疾风丹，升级失败！");
}

TEST_F(UpgradeThroughDriver, ClosingHidesThePanel) {
    click(kCard);
    EXPECT_EQ(ok({{"op", "find"}, {"name", "shengji"}})["paths"], json::array({"背景/shengji"}));
    click(std::string(kPanel) + "dianji");
    EXPECT_EQ(ok({{"op", "find"}, {"name", "shengji"}})["paths"], json::array());
    // Sent without ok(), which would fail the test on the very refusal expected here.
    json reply =
        game->request({{"op", "click"}, {"path", std::string(kPanel) + "攻击力升级/攻击力升级按钮"}});
    EXPECT_EQ(reply["ok"], false) << "a hidden panel takes no clicks";
}

}  // namespace
