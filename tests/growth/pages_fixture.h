#pragma once
// An engine on a temporary data directory with a fixed clock and seed, a new-game record as the live
// record, the tip line and a main background "背景" to open the growth pages under, as the main scene
// does. Nothing else draws from the engine's generator, so a test can replay its draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/tip_text.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "state/record.h"
#include "state/record_json.h"
#include "state/registries.h"
#include "tests/platform/temp_dir.h"

namespace growthtest {

inline constexpr uint64_t kPageSeed = 11;

class PageTest : public ::testing::Test {
  protected:
    PageTest() {
        game::重置注册表();
        game::全局技能::技能初始化();
        const plat::DateTime now = *plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7);
        game::全局数据::数据 = std::make_shared<game::基础>(game::新建记录(now));
        engine =
            std::make_unique<plat::Engine>(plat::EngineConfig{tmp.path(), kPageSeed, now.toUnixMillis()});
        plat::Node& tipNode = engine->root().addChild("文本提示文本");
        tipNode.addText();
        tipNode.addComponent<game::TXTwenben>();
        背景 = &engine->root().addChild("背景");
    }
    ~PageTest() override {
        engine.reset();
        game::重置注册表();
    }

    game::基础& rec() { return *game::全局数据::数据; }
    // Builds a page under the background and lets it start: its first run takes one fixed step.
    template <class Page>
    Page& openPage() {
        Page& p = Page::创建(*背景);
        steps(1);
        return p;
    }
    void steps(int n) { engine->loop().advanceSteps(n); }
    void click(const std::string& path) {
        plat::Node* n = engine->find("背景/" + path);
        ASSERT_NE(n, nullptr) << path;
        ASSERT_NE(n->button(), nullptr) << path;
        ASSERT_TRUE(n->activeInHierarchy()) << path << " is hidden";
        n->button()->click();
    }
    std::string text(const std::string& path) {
        plat::Node* n = engine->find("背景/" + path);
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
    plat::Node* 背景 = nullptr;
};

}  // namespace growthtest
