// The battle played through the real headless driver: idle-game as a child process with a fixed seed
// and clock, set up with "set", advanced with "step", tapped with "click", read with "record" and "text".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/game_process.h"

namespace {

using nlohmann::json;

// Each test shapes the record with requests, advances a counted number of steps, then compares the
// record or a displayed text. Steps run at fifty a second, so 25 of them make the half-second
// refresh that the read-outs wait for. A tap counts once six steps have passed since the last,
// which is why step(6) comes before the taps meant to land.
const char* const kTap = "背景/zhandou/dianji";

class BattleDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(IDLE_GAME_BIN, X_OK) != 0) GTEST_SKIP() << "idle-game is not built: " << IDLE_GAME_BIN;
        game = std::make_unique<apptest::GameProcess>(apptest::headlessArgs(dir.path));
        ok({{"op", "scene"}});
    }

    // Uses EXPECT, so a refused request is reported with the child's error output and the test
    // goes on. A reply without an "ok" field counts as refused.
    json ok(const json& req) {
        json reply = game->request(req);
        EXPECT_EQ(reply.value("ok", false), true) << req.dump() << " -> " << reply.dump() << "\n"
                                                  << game->errorText();
        return reply;
    }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    void step(int n) { ok({{"op", "step"}, {"n", n}}); }
    void tap() { ok({{"op", "click"}, {"path", kTap}}); }
    // The reply carries the record as a string of JSON, hence the second parse; a missing one
    // reads as an empty object.
    json record() { return json::parse(ok({{"op", "record"}}).value("record", std::string("{}"))); }
    std::string text(const std::string& path) {
        return ok({{"op", "text"}, {"path", path}}).value("text", "");
    }

    // Declared before game and so destroyed after it: the child runs on this directory.
    apptest::TempDir dir;
    std::unique_ptr<apptest::GameProcess> game;
};

TEST_F(BattleDriver, KillsBringTheBossOfTheNextStage) {
    struct Case {
        int stage;
        double nextHealth;
    };
    // The expected health of stage s is 1.5^(s-1) × 100000 × s, rounded: stage 2 gives 1.5 ×
    // 200000 = 300000, stage 10 gives 38443359.375, stored as 38443359.
    const Case cases[] = {{1, 300000}, {9, 38443359}, {24, std::round(std::pow(1.5, 24) * 100000 * 25)}};
    for (const Case& c : cases) {
        set("关卡", c.stage);
        set("通关最大关卡数", c.stage);
        set("BOSS当前血量", 1);
        step(6);
        tap();
        const json r = record();
        EXPECT_EQ(r["关卡"], c.stage + 1);
        EXPECT_EQ(r["BOSS最大血量"].get<double>(), c.nextHealth) << "stage " << c.stage + 1;
        EXPECT_EQ(r["BOSS当前血量"].get<double>(), c.nextHealth);
    }
}

// Four seconds are 200 steps, and the hit falls on the step after. The second case runs on in the
// same game, so its attack is already 11 and its vulnerability of 100 makes the hit 111.
TEST_F(BattleDriver, TheMainHerosFirstHitLandsOnStep201) {
    struct Case {
        double vulnerability;
        double damage, gold;
    };
    // The starting hero: attack 10, interval 4, and 天命之人 adding its growth 1 to the attack after each
    // hit; vulnerability adds to the hit and pays gold.
    for (const Case& c : {Case{0, 10, 10}, Case{100, 11 + 100, 11 + 100}}) {
        set("金币", 0);
        set("BOSS当前血量", 1000000);
        set("BOSS易伤", c.vulnerability);
        step(200);
        EXPECT_EQ(record()["BOSS当前血量"].get<double>(), 1000000) << "no hit on step 200";
        step(1);
        const json r = record();
        EXPECT_EQ(1000000 - r["BOSS当前血量"].get<double>(), c.damage);
        EXPECT_EQ(r["金币"].get<double>(), c.gold);
    }
    EXPECT_EQ(text("背景/zhandou/角色列表/juese0/攻击速度"), "攻击速度: 4.000");
}

TEST_F(BattleDriver, ATapFiveStepsAfterTheLastIsIgnored) {
    step(6);
    tap();
    const double health = record()["BOSS当前血量"];
    step(5);
    tap();
    EXPECT_EQ(record()["BOSS当前血量"].get<double>(), health);
    // The sixth step since the tap that landed is enough, so the ignored tap did not restart the
    // wait.
    step(1);
    tap();
    EXPECT_LT(record()["BOSS当前血量"].get<double>(), health);
}

TEST_F(BattleDriver, ReadOutsAtVeryLargeValuesAndHalves) {
    struct Case {
        double gold;
        const char* shown;
    };
    for (const Case& c : {Case{1e21, "10.0000垓"}, Case{123455000, "1.2346亿"}, Case{9999.5, "10000"}}) {
        set("金币", c.gold);
        step(25);  // one half-second refresh
        EXPECT_EQ(text("背景/zhandou/jinbibiaoqian"), c.shown);
    }
    set("BOSS当前血量", 2.5e37);
    set("BOSS最大血量", 5e37);
    // Both ends are divided by 10^36, the unit 涧: 2.5e37 reads 25.0000.
    step(25);
    EXPECT_EQ(text("背景/zhandou/血量显示"), "25.0000涧 / 50.0000涧");
}

TEST_F(BattleDriver, LowPowerModeShowsNoFloatingNumbers) {
    // Counts the nodes with this name in the scene at the moment of the call.
    auto numbers = [&] { return ok({{"op", "find"}, {"name", "伤害数字"}})["paths"].size(); };
    set("低损耗模式", true);
    step(6);
    tap();
    EXPECT_EQ(numbers(), 0u);
    set("低损耗模式", false);
    step(6);
    tap();
    EXPECT_EQ(numbers(), 1u);
    step(30);  // half a second later it is gone
    EXPECT_EQ(numbers(), 0u);
}

}  // namespace
