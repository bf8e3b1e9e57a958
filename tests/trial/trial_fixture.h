#pragma once
// Shared set-up for the trial tests: heroes of known figures, a bare engine holding only a main
// background and a trial run (for the battle's own rules), and the whole main scene on a temporary data
// directory played through the in-process headless driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "battle/attribute_bonus.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "state/record.h"
#include "state/record_json.h"
#include "state/registries.h"
#include "tests/common/driver_scene.h"
#include "trial/lizhan.h"
#include "trial/zairu.h"

namespace trialtest {

using nlohmann::json;

// A hero with the figures the trial reads; no skills unless given.
inline game::角色 hero(const std::string& name, double attack, double interval, int skill = -1,
                       int level = 0) {
    game::角色 h;
    h.名字 = name;
    h.攻击力 = attack;
    h.基础攻击速度 = interval;
    h.攻击速度 = interval;
    h.攻击速度成长 = 0.1;
    h.成长值 = 1;
    h.技能一 = skill;
    h.技能一等级 = level;
    h.技能二 = -1;
    h.技能三 = -1;
    return h;
}

using drivertest::fixedClockMillis;
using drivertest::tempDir;

// A trial run on an engine whose scene holds only the main background: the battle's rules without the
// main battle beside it. The record is a new game's with the roster the test gives.
class RunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game::重置注册表();
        game::全局技能::技能初始化();
        game::全局数据::数据 = std::make_shared<game::基础>(game::新建记录(plat::DateTime{}));
        dir_ = tempDir("idle-trial-run");
        ASSERT_FALSE(dir_.empty());
        engine_ = std::make_unique<plat::Engine>(
            plat::EngineConfig{dir_, drivertest::kSceneSeed, fixedClockMillis()});
        engine_->registerScene("TrialTest", [](plat::Node& root) {
            root.addChild("背景").setRect({0, 0, 1080, 1920});
        });
        engine_->loadScene("TrialTest");
        game::LiZhan::注册模板(*engine_);
        game::ZaiRu::注册模板(*engine_);
    }
    void TearDown() override {
        engine_.reset();
        game::重置注册表();
        game::全局数据::数据.reset();
        game::属性加成::上阵平均成长值 = 0;
        game::属性加成::上阵平均攻击力等级 = 0;
        game::属性加成::上阵技能数量.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    game::基础& r() { return *game::全局数据::数据; }
    plat::Node& background() { return *engine_->find("背景"); }
    // Five heroes of the given attack and interval, the party in roster order.
    void roster(double attack, double interval, int skill = -1, int level = 0) {
        r().角色.clear();
        for (int i = 0; i < 5; ++i)
            r().角色.push_back(hero("英雄" + std::to_string(i), attack, interval, skill, level));
    }
    // A run panel under the background, started with party `indexes`.
    game::LiZhan& start(std::vector<int> indexes = {0, 1, 2, 3, 4}) {
        plat::Node* n = engine_->instantiate(game::LiZhan::k模板, background());
        EXPECT_NE(n, nullptr);
        game::LiZhan& z = *n->getComponent<game::LiZhan>();
        z.初始化(indexes);
        return z;
    }
    void steps(int n) { engine_->loop().advanceSteps(n); }
    // Steps until `done` holds, at most `limit` steps; the steps taken.
    template <class F>
    int stepUntil(F done, int limit) {
        int n = 0;
        while (!done() && n < limit) {
            steps(1);
            ++n;
        }
        return n;
    }
    static bool shown(const plat::Node* n) { return n && n->activeSelf(); }

    std::string dir_;
    std::unique_ptr<plat::Engine> engine_;
};

// The main scene with the trial's entry panel and run in reach.
class SceneTest : public drivertest::SceneFixture {
  protected:
    static constexpr const char* kEntry = "背景/ZaiRu";
    static constexpr const char* kRun = "背景/LiZhan";

    SceneTest() : SceneFixture("idle-trial-scene") {}

    // A roster of `n` heroes: the main hero, then heroes of attack 100 · (i + 1) and interval 4.
    void roster(int n, double attack = 0, double interval = 4) {
        game::基础 holder;
        holder.角色.push_back(game::新建主角());
        for (int i = 1; i < n; ++i)
            holder.角色.push_back(
                hero("英雄" + std::to_string(i), attack > 0 ? attack : 100.0 * (i + 1), interval));
        set("角色", json::parse(game::recordJson(holder))["角色"]);
    }
    // Opens the entry panel from the main screen with the stage gate passed, and waits for its rows.
    void openEntry() {
        set("通关最大关卡数", 40);
        click("背景/载入历战副本");
        step(30);
        ASSERT_NE(node(kEntry), nullptr);
    }
    static std::string row(int i) {
        return std::string(kEntry) + "/列表/内容/坐标标识/ZaiRuJueSe" + std::to_string(i);
    }
    void choose(int i) { click(row(i) + "/选中角色"); }
    std::string message() { return text(std::string(kEntry) + "/提示文本"); }
    game::LiZhan* run() { return game::LiZhan::instance; }
};

}  // namespace trialtest
