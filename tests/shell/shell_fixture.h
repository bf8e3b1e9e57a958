#pragma once
// The whole main scene of a new game on a fresh data directory, with a fixed seed and clock, played
// through the in-process headless driver as the integration tests play the real game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/driver.h"
#include "app/record_access.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "shell/scenes.h"
#include "state/record.h"
#include "state/registries.h"

namespace shelltest {

using nlohmann::json;

inline int64_t fixedClockMillis() {
    return plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7)->toUnixMillis();
}

inline std::string tempDir(const char* stem) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

class SceneTest : public ::testing::Test {
  protected:
    static constexpr const char* kTip = "文本提示文本";
    static constexpr const char* kTabs = "背景/底部按钮/";

    void SetUp() override {
        game::重置注册表();
        dir_ = tempDir("idle-shell-scene");
        ASSERT_FALSE(dir_.empty());
        open();
    }
    void TearDown() override {
        close();
        game::重置注册表();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The game on the same data directory, as a restart finds it.
    void open() {
        engine_ = std::make_unique<plat::Engine>(plat::EngineConfig{dir_, 20261218, fixedClockMillis()});
        game::registerScenes(*engine_);
        engine_->loadScene(game::kMainScene);
        app::DriverHooks hooks;
        hooks.quitGame = [this] { game::saveAndQuit(*engine_); };
        hooks.recordJson = app::liveRecordJson;
        hooks.setField = app::setLiveRecordField;
        driver_ = std::make_unique<app::Driver>(*engine_, hooks);
        step();
    }
    void close() {
        driver_.reset();
        engine_.reset();
    }
    void restart() {
        ok({{"op", "quit"}});
        close();
        game::重置注册表();
        open();
    }

    json send(const json& req) { return json::parse(driver_->handle(req.dump())); }
    json ok(const json& req) {
        json reply = send(req);
        EXPECT_EQ(reply["ok"], true) << req.dump() << " -> " << reply.dump();
        return reply;
    }
    void step(int n = 1) { ok({{"op", "step"}, {"n", n}}); }
    void click(const std::string& path) {
        ok({{"op", "click"}, {"path", path}});
        step();
    }
    void toggle(const std::string& path, bool on = true) {
        ok({{"op", "toggle"}, {"path", path}, {"on", on}});
        step();
    }
    void slider(const std::string& path, double v) {
        ok({{"op", "slider"}, {"path", path}, {"value", v}});
        step();
    }
    void tab(const std::string& name) { toggle(std::string(kTabs) + name); }
    std::string text(const std::string& path) { return ok({{"op", "text"}, {"path", path}})["text"]; }
    std::string tip() { return text(kTip); }
    void clearTip() { engine_->find(kTip)->text()->setText({}); }
    json record() { return json::parse(std::string(ok({{"op", "record"}})["record"])); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    // Open nodes of that name, anywhere.
    int found(const std::string& name) { return int(ok({{"op", "find"}, {"name", name}})["paths"].size()); }
    plat::Node* node(const std::string& path) { return engine_->find(path); }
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

    std::string dir_;
    std::unique_ptr<plat::Engine> engine_;
    std::unique_ptr<app::Driver> driver_;
};

}  // namespace shelltest
