#pragma once
// The main scene through the in-process headless driver, with the shell's own paths and controls.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/node.h"
#include "state/record.h"
#include "state/registries.h"
#include "tests/common/driver_scene.h"

namespace shelltest {

using nlohmann::json;

class SceneTest : public drivertest::SceneFixture {
  protected:
    static constexpr const char* kTip = "文本提示文本";
    static constexpr const char* kTabs = "背景/底部按钮/";

    SceneTest() : SceneFixture("idle-shell-scene") {}

    void restart() {
        ok({{"op", "quit"}});
        close();
        game::重置注册表();
        open();
    }

    void slider(const std::string& path, double v) {
        ok({{"op", "slider"}, {"path", path}, {"value", v}});
        step();
    }
    void tab(const std::string& name) { toggle(std::string(kTabs) + name); }
    std::string tip() { return text(kTip); }
    void clearTip() { engine_->find(kTip)->text()->setText({}); }
    bool shown(const std::string& path) {
        plat::Node* n = node(path);
        return n && !n->destroyed() && n->activeInHierarchy();
    }
    game::基础& r() { return *game::全局数据::数据; }
    // A new player's game past the tutorial, whose overlay has nothing to do with the menus.
    void skipTutorial() {
        set("新手教程", 9);
        step();
    }
};

}  // namespace shelltest
