#pragma once
// The battle as the main scene builds it (save component first, then the battle screen) in an engine
// with a fresh data directory, a fixed clock and a fixed seed. Tests shape the record, then advance
// whole fixed steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/attribute_bonus.h"
#include "battle/roster_row.h"
#include "battle/zhandou.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "state/record.h"
#include "state/registries.h"
#include "state/savs.h"
#include "tests/platform/temp_dir.h"

namespace battletest {

inline constexpr int64_t kClock = 1767225600000;  // 2026-01-01 00:00:00 UTC

// A hero with no skills, so that a hit changes nothing but what the battle itself changes.
inline game::角色 英雄(const std::string& name, double attack, double interval, bool onLine = true) {
    game::角色 h;
    h.名字 = name;
    h.攻击力 = attack;
    h.基础攻击速度 = interval;
    h.攻击速度 = interval;
    h.攻击速度成长 = 0.1;
    h.成长值 = 1;
    h.技能一 = h.技能二 = h.技能三 = -1;
    h.是否上阵 = onLine;
    return h;
}

class BattleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game::重置注册表();
        game::zhandou::每秒伤害 = 0;
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{tmp.path(), 42, kClock});
        engine->registerScene("战斗", [this](plat::Node& root) {
            root.addChild("cundang").addComponent<game::savs>();
            z = &game::zhandou::创建(root.addChild("背景"));
        });
        engine->loadScene("战斗");
        // A new game's main hero without its starting skill: hits change only what the battle changes.
        rec().角色[0].技能一 = -1;
    }
    void TearDown() override {
        engine.reset();
        game::重置注册表();
    }

    game::基础& rec() { return *game::全局数据::数据; }
    void step(int n = 1) { engine->loop().advanceSteps(n); }
    plat::Node* node(const std::string& path) {
        // The reward dialog sits beside the battle screen, on the same background.
        return engine->find((path.starts_with("功能性提示") ? "背景/" : "背景/zhandou/") + path);
    }
    std::string text(const std::string& path) {
        plat::Node* n = node(path);
        return n && n->text() ? n->text()->text() : "<missing " + path + ">";
    }
    game::juese0& row(int i) {
        return *node("角色列表/juese" + std::to_string(i))->getComponent<game::juese0>();
    }
    // Recomputes the bonus totals now instead of at the next second.
    void 刷新加成() {
        game::属性加成::instance->装备计算();
        z->加成计算();
    }
    // Kills the boss with one tap of the main hero.
    void 击杀() {
        rec().BOSS当前血量 = 1;
        z->点击间隔 = 1;
        z->dianji();
    }

    testutil::TempDir tmp;
    std::unique_ptr<plat::Engine> engine;
    game::zhandou* z = nullptr;
};

}  // namespace battletest
