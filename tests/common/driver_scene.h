#pragma once
// The whole main scene of a new game on a fresh data directory, with a fixed seed and clock, played
// through the in-process headless driver as the integration tests play the real game. Header only: a
// folder's own fixture derives from SceneFixture and adds the paths and helpers of its screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/driver.h"
#include "app/record_access.h"
#include "platform/engine.h"
#include "shell/scenes.h"
#include "state/registries.h"
#include "tests/common/fixed_clock.h"

namespace drivertest {

using nlohmann::json;

inline constexpr uint64_t kSceneSeed = 20261218;

class SceneFixture : public ::testing::Test {
  protected:
    // `stem` names the data directory, so that a left-over one tells which suite made it.
    explicit SceneFixture(const char* stem) : stem_(stem) {}

    void SetUp() override {
        game::重置注册表();
        dir_ = tempDir(stem_);
        ASSERT_FALSE(dir_.empty());
        open();
    }
    void TearDown() override {
        close();
        game::重置注册表();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The game on the data directory, as a start or a restart finds it, after its first step.
    void open() {
        engine_ = std::make_unique<plat::Engine>(plat::EngineConfig{dir_, kSceneSeed, fixedClockMillis()});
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

    json send(const json& req) { return json::parse(driver_->handle(req.dump())); }
    // A request that must succeed.
    json ok(const json& req) {
        json reply = send(req);
        EXPECT_EQ(reply["ok"], true) << req.dump() << " -> " << reply.dump();
        return reply;
    }
    void step(int n = 1) { ok({{"op", "step"}, {"n", n}}); }
    // A click without a step after it, so that the record can be compared across it.
    void press(const std::string& path) { ok({{"op", "click"}, {"path", path}}); }
    // A click as a player's tap: the scene takes a step to answer it.
    void click(const std::string& path) {
        press(path);
        step();
    }
    void toggle(const std::string& path, bool on = true) {
        ok({{"op", "toggle"}, {"path", path}, {"on", on}});
        step();
    }
    std::string text(const std::string& path) { return ok({{"op", "text"}, {"path", path}})["text"]; }
    std::string recordText() { return ok({{"op", "record"}})["record"]; }
    json record() { return json::parse(recordText()); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    // Open nodes of that name, anywhere.
    int found(const std::string& name) { return int(ok({{"op", "find"}, {"name", name}})["paths"].size()); }
    plat::Node* node(const std::string& path) { return engine_->find(path); }

    std::string dir_;
    std::unique_ptr<plat::Engine> engine_;
    std::unique_ptr<app::Driver> driver_;

  private:
    const char* stem_;
};

}  // namespace drivertest
