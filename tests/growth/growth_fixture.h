#pragma once
// An engine on a temporary data directory with a fixed clock and seed, a new-game record as the live
// record, the tip line and the upgrade panel: the upgrade panel as the main scene holds it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/tip_text.h"
#include "growth/shengji.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "state/record.h"
#include "state/record_json.h"
#include "state/registries.h"
#include "tests/platform/temp_dir.h"

namespace growthtest {

inline plat::DateTime fixedNow() {
    return *plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7);
}

class PanelTest : public ::testing::Test {
  protected:
    PanelTest() {
        game::重置注册表();
        game::全局技能::技能初始化();
        game::全局数据::数据 = std::make_shared<game::基础>(game::新建记录(fixedNow()));
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{tmp.path(), 7, fixedNow().toUnixMillis()});
        plat::Node& tipNode = engine->root().addChild("文本提示文本");
        tipNode.addText();
        tipNode.addComponent<game::TXTwenben>();
        panel = &game::shengji::创建(engine->root());
    }
    ~PanelTest() override {
        engine.reset();
        game::重置注册表();
    }

    game::基础& rec() { return *game::全局数据::数据; }
    game::角色& hero(size_t i = 0) { return rec().角色.at(i); }
    // Opens the panel on a hero and lets one frame refresh it.
    void open(int i = 0) {
        game::shengji::打开(i);
        frame();
    }
    // One fixed step and the frame that follows: every panel refreshes.
    void frame() { engine->loop().advanceSteps(1); }
    void click(const std::string& path) {
        plat::Node* n = engine->find("shengji/面板/" + path);
        ASSERT_NE(n, nullptr) << path;
        ASSERT_NE(n->button(), nullptr) << path;
        n->button()->click();
    }
    std::string text(const std::string& path) {
        plat::Node* n = engine->find("shengji/面板/" + path);
        EXPECT_NE(n, nullptr) << path;
        return n && n->text() ? n->text()->text() : std::string("<none>");
    }
    std::string tip() { return engine->find("文本提示文本")->text()->text(); }
    std::string json() { return game::recordJson(rec()); }
    // Empty while the record's text equals `before`; else the text around the first difference.
    std::string changed(const std::string& before) {
        std::string now = json();
        if (now == before) return {};
        size_t at = 0;
        while (at < now.size() && at < before.size() && now[at] == before[at]) ++at;
        size_t from = at > 60 ? at - 60 : 0;
        return "was …" + before.substr(from, 120) + "… now …" + now.substr(from, 120) + "…";
    }

    testutil::TempDir tmp;
    std::unique_ptr<plat::Engine> engine;
    game::shengji* panel = nullptr;
};

}  // namespace growthtest
