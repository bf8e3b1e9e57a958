#pragma once
// A dream run inside a small main scene: the save component first (a new game on a fresh data
// directory with a fixed clock and seed), then the main background holding the run, registered under
// "梦境副本" as the entry panel leaves it. Tests shape the dream hero, then advance whole fixed steps and
// tap buttons as a player would (a button that is hidden or not clickable refuses the tap).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dream/catalogue.h"
#include "dream/dream.h"
#include "dream/events.h"
#include "dream/fight.h"
#include "dream/fuben.h"
#include "dream/map.h"
#include "dream/victory.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "state/record.h"
#include "state/registries.h"
#include "state/savs.h"
#include "tests/platform/temp_dir.h"

namespace dreamtest {

inline constexpr int64_t kClock = 1797553807000;  // 2026-12-18 00:30:07 UTC

class DreamTest : public ::testing::Test {
  protected:
    void SetUp() override { 开始(20261218); }
    void TearDown() override {
        engine.reset();
        game::重置注册表();
    }

    // A new engine and run with this seed.
    void 开始(uint64_t seed) {
        engine.reset();
        game::重置注册表();
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{tmp.path(), seed, kClock});
        game::注册梦境(*engine);
        engine->registerScene("测试", [](plat::Node& root) {
            root.addChild("存档组件").addComponent<game::savs>();
            plat::Node& bg = root.addChild("背景");
            bg.setRect({0, 0, 1080, 1920});
            game::预制体::注册("背景", &bg);
        });
        engine->loadScene("测试");
        step();
    }

    // Opens a run in the main background as the entry panel does; the map is built and the starting
    // treasure chosen unless asked otherwise.
    game::FuBen& 进入(bool 选宝物 = true) {
        plat::Node* run = engine->instantiate("梦境副本", *engine->find("背景"));
        game::预制体::注册("梦境副本", run);
        step();
        if (选宝物) 点击("背景/FuBen/送宝物/面板/宝物选择先发制人卡片/宝物选择先发制人");
        等地图();
        return *game::FuBen::instance;
    }

    game::FuBen& run() { return *game::FuBen::instance; }
    game::Yuan& 地图() { return *game::Yuan::instance; }
    game::ZhanDou& fight() { return *game::ZhanDou::instance; }
    game::基础& rec() { return *game::全局数据::数据; }

    void step(int n = 1) { engine->loop().advanceSteps(n); }
    void 等地图() {
        for (int i = 0; i < 400 && game::Yuan::instance && !game::Yuan::instance->已完成(); ++i) step();
        ASSERT_TRUE(game::Yuan::instance && game::Yuan::instance->已完成());
    }

    plat::Node* node(const std::string& path) { return engine->find(path); }
    std::string text(const std::string& path) {
        plat::Node* n = node(path);
        return n && n->text() ? n->text()->text() : "<missing " + path + ">";
    }
    // Taps a button as a player would; false when it is missing, hidden or not clickable.
    bool 点击(const std::string& path) {
        plat::Node* n = node(path);
        if (!n || !n->activeInHierarchy() || !n->button() || !n->button()->interactable()) return false;
        n->button()->click();
        step();
        return true;
    }
    bool 可点击(const std::string& path) {
        plat::Node* n = node(path);
        return n && n->activeInHierarchy() && n->button() && n->button()->interactable();
    }
    bool 显示(const std::string& path) {
        plat::Node* n = node(path);
        return n && n->activeInHierarchy();
    }
    static std::string 节点(int i, int j) {
        return "背景/FuBen/地图/Yuan/视图/内容/预制体父组件/anniu" + std::to_string(i) + "_" +
               std::to_string(j);
    }

    testutil::TempDir tmp;
    std::unique_ptr<plat::Engine> engine;
};

}  // namespace dreamtest
