#pragma once
// The roster as the main scene holds it: the save component first (a new game on a fresh data
// directory), the tip line, the battle screen with its roster rows, then the roster's screens; a fixed
// clock and seed. Tests shape the record, then press buttons as a player would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/tip_text.h"
#include "battle/zhandou.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "roster/chushouyongbing.h"
#include "roster/roster.h"
#include "roster/yongbing.h"
#include "state/record.h"
#include "state/record_json.h"
#include "state/registries.h"
#include "state/savs.h"
#include "tests/platform/temp_dir.h"

namespace rostertest {

inline constexpr int64_t kClock = 1767225600000;  // 2026-01-01 00:00:00 UTC

// A hero off the line with plain figures and no skills.
inline game::角色 英雄(const std::string& name, double growth = 1, bool onLine = false) {
    game::角色 h;
    h.名字 = name;
    h.攻击力 = 100;
    h.基础攻击速度 = h.攻击速度 = 5;
    h.攻击速度成长 = 0.1;
    h.成长值 = growth;
    h.技能一 = h.技能二 = h.技能三 = -1;
    h.是否上阵 = onLine;
    return h;
}

class RosterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game::重置注册表();
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{tmp.path(), 7, kClock});
        engine->registerScene("名册", [](plat::Node& root) {
            root.addChild("cundang").addComponent<game::savs>();
            plat::Node& tip = root.addChild("文本提示文本");
            tip.addText();
            tip.addComponent<game::TXTwenben>();
            plat::Node& bg = root.addChild("背景");
            bg.setRect({0, 0, 1080, 1920});
            game::zhandou::创建(bg);
            game::名册入口(bg);
        });
        engine->loadScene("名册");
        step();  // every component starts
        // The main hero without its starting skill, so that its hits change only what the battle does.
        rec().角色[0].技能一 = -1;
    }
    void TearDown() override {
        engine.reset();
        game::重置注册表();
    }

    game::基础& rec() { return *game::全局数据::数据; }
    void step(int n = 1) { engine->loop().advanceSteps(n); }
    plat::Node* node(const std::string& path) { return engine->find(path); }
    // A button as a player presses it: refused (false) when hidden or not interactable.
    bool click(const std::string& path) {
        plat::Node* n = node(path);
        EXPECT_NE(n, nullptr) << path;
        if (!n || !n->button() || !n->activeInHierarchy() || !n->button()->interactable()) return false;
        for (plat::Node* p = n; p; p = p->parent())
            if (p->displayGroup() && !p->displayGroup()->interactable()) return false;
        n->button()->click();
        return true;
    }
    std::string text(const std::string& path) {
        plat::Node* n = node(path);
        return n && n->text() ? n->text()->text() : "<missing " + path + ">";
    }
    std::string tip() { return text("文本提示文本"); }
    void clearTip() { node("文本提示文本")->text()->setText({}); }
    std::string json() { return game::recordJson(rec()); }
    bool shown(const std::string& path) {
        plat::Node* n = node(path);
        return n && n->activeInHierarchy();
    }
    // Roster names in order.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const game::角色& h : rec().角色) out.push_back(h.名字.value_or(""));
        return out;
    }
    // The main hero followed by `others`.
    void roster(std::vector<game::角色> others) {
        rec().角色.resize(1);
        for (auto& h : others) rec().角色.push_back(std::move(h));
    }
    // Every open result card, in the order they opened.
    std::vector<game::yongbingxianshi*> cards() {
        std::vector<game::yongbingxianshi*> out;
        for (auto& ch : node("背景")->children())
            if (!ch->destroyed())
                if (auto* c = ch->getComponent<game::yongbingxianshi>()) out.push_back(c);
        return out;
    }
    static constexpr const char* kPanel = "背景/yongbing/面板/";
    static constexpr const char* kPrompt = "背景/yongbing/购买提示/面板/";
    static constexpr const char* kDialog = "背景/chushouyongbing/面板/";
    static std::string row(int i) { return "背景/zhandou/角色列表/juese" + std::to_string(i) + "/"; }

    testutil::TempDir tmp;
    std::unique_ptr<plat::Engine> engine;
};

}  // namespace rostertest
