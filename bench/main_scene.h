#pragma once
// The main scene of a new game on a fresh data directory with a fixed start, as the benchmarks run it,
// and the twenty-hero roster the battle measurements share.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "shell/scenes.h"
#include "state/game_config.h"
#include "state/record.h"

namespace benchscene {

struct MainScene {
    std::string dir;
    std::unique_ptr<plat::Engine> engine;

    // `stem` names the data directory; on the memory file system when `memoryFs` and one is present,
    // so that the autosave's crash-safe replace costs what a tmpfs makes it cost. A positive
    // `durableIntervalMs` is the scripted-run setting of the save.
    MainScene(const char* stem, uint64_t seed, bool memoryFs, int durableIntervalMs = 0) {
        game::GameConfig::current().durableIntervalMs = durableIntervalMs;
        const bool shm = memoryFs && std::filesystem::is_directory("/dev/shm");
        std::string tmpl = std::string(shm ? "/dev/shm/" : "/tmp/") + stem + "-XXXXXX";
        dir = mkdtemp(tmpl.data());
        plat::log().set_level(spdlog::level::warn);
        // A fixed start; the clock then follows the simulation.
        const int64_t start = plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7)->toUnixMillis();
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{dir, seed, start});
        game::registerScenes(*engine);
        engine->loadScene(game::kMainScene);
    }
    ~MainScene() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Twenty heroes in place of the record's roster, each carrying three skills: intervals from 0.5 s to
// 2.25 s, and the 60 skill slots run through the whole catalogue.
inline void twentyHeroes(game::基础& r, bool onLine) {
    r.角色.clear();
    for (int i = 0; i < 20; ++i) {
        game::角色 h = game::新建主角();
        h.名字 = i == 0 ? "主角" : "英雄" + std::to_string(i);
        h.攻击速度 = h.基础攻击速度 = 0.5 + 0.25 * (i % 8);
        h.成长值 = 1 + i % 5;
        h.攻击力等级 = i;
        h.技能一 = (3 * i) % game::k技能数;
        h.技能二 = (3 * i + 1) % game::k技能数;
        h.技能三 = (3 * i + 2) % game::k技能数;
        h.技能一等级 = h.技能二等级 = h.技能三等级 = 1 + i % 5;
        h.是否上阵 = onLine;
        r.角色.push_back(h);
    }
}

}  // namespace benchscene
