#pragma once
// The growth screens the main background holds (the spirit-array page, the pill inventory's template
// and their entry buttons) in an engine with a temporary data directory, a fixed clock and seed, a
// new-game record and the tip line. The page's timers start with the first frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/tip_text.h"
#include "growth/chaos_qi.h"
#include "growth/danyao.h"
#include "growth/growth.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "state/record.h"
#include "state/record_json.h"
#include "state/registries.h"
#include "tests/platform/temp_dir.h"

namespace growthtest {

class ScreensTest : public ::testing::Test {
  protected:
    ScreensTest() {
        game::重置注册表();
        game::全局技能::技能初始化();
        game::全局数据::数据 =
            std::make_shared<game::基础>(game::新建记录(*plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7)));
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{tmp.path(), 11, 1767225600000});
        plat::Node& tipNode = engine->root().addChild("文本提示文本");
        tipNode.addText();
        tipNode.addComponent<game::TXTwenben>();
        bg = &engine->root().addChild("背景");
        game::成长入口(*bg);
    }
    ~ScreensTest() override {
        engine.reset();
        game::重置注册表();
    }

    game::基础& rec() { return *game::全局数据::数据; }
    game::混沌之气& page() { return *game::混沌之气::instance; }
    void step(int n = 1) { engine->loop().advanceSteps(n); }
    void oneFrame() { engine->loop().advanceTicks(5); }
    plat::Node* node(const std::string& path) { return engine->find(path); }
    std::string text(const std::string& path) {
        plat::Node* n = node(path);
        return n && n->text() ? n->text()->text() : "<missing " + path + ">";
    }
    void click(const std::string& path) {
        plat::Node* n = node(path);
        ASSERT_NE(n, nullptr) << path;
        ASSERT_NE(n->button(), nullptr) << path;
        n->button()->click();
    }
    std::string tip() { return text("文本提示文本"); }
    void clearTip() { node("文本提示文本")->text()->setText({}); }
    std::string json() { return game::recordJson(rec()); }

    testutil::TempDir tmp;
    std::unique_ptr<plat::Engine> engine;
    plat::Node* bg = nullptr;
};

}  // namespace growthtest
