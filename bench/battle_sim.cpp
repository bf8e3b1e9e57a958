// Simulated seconds per wall-clock second of the headless game: the main scene with 20 heroes on the
// battle line, each carrying three skills, automatic taps, the damage-per-second panel and the upgrade
// panel open and refreshing, autosaves every 151 steps into a save directory on a memory file system.
// Goal: at least 5000 simulated seconds per second on one core (a day of play in under 18 s).
//
// The variants take one cost away at a time, to show where the time goes: the autosave's writes, the
// floating damage numbers (low-power mode), the damage-per-second panel, the upgrade panel; the last
// takes all four away.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "battle/zhandou.h"
#include "growth/shengji.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "shell/scenes.h"
#include "state/record.h"

namespace {

enum Variant { kFull, kNoSave, kLowPower, kNoDamagePanel, kNoUpgradePanel, kBare };

struct Battle {
    std::string dir;
    std::unique_ptr<plat::Engine> engine;

    explicit Battle(Variant v) {
        // tmpfs: the autosave's crash-safe replace costs what the file system makes it cost.
        const bool shm = std::filesystem::is_directory("/dev/shm");
        std::string tmpl = shm ? "/dev/shm/idle-battle-XXXXXX" : "/tmp/idle-battle-XXXXXX";
        dir = mkdtemp(tmpl.data());
        plat::log().set_level(spdlog::level::warn);
        const int64_t start = plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7)->toUnixMillis();
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{dir, 7, start});
        game::registerScenes(*engine);
        engine->loadScene(game::kMainScene);

        game::基础& r = *game::全局数据::数据;
        r.角色.clear();
        for (int i = 0; i < 20; ++i) {
            game::角色 h = game::新建主角();
            h.名字 = i == 0 ? "主角" : "英雄" + std::to_string(i);
            // Intervals from 0.5 s to 2.25 s; the 60 slots run through the whole catalogue.
            h.攻击速度 = h.基础攻击速度 = 0.5 + 0.25 * (i % 8);
            h.成长值 = 1 + i % 5;
            h.攻击力等级 = i;
            h.技能一 = (3 * i) % game::k技能数;
            h.技能二 = (3 * i + 1) % game::k技能数;
            h.技能三 = (3 * i + 2) % game::k技能数;
            h.技能一等级 = h.技能二等级 = h.技能三等级 = 1 + i % 5;
            r.角色.push_back(h);
        }
        r.低损耗模式 = v == kLowPower || v == kBare;
        // A player with twenty heroes finished the first-run tutorial long ago: its overlay goes away.
        r.新手教程 = 9;
        engine->settings().set("自动点击", 1);
        engine->loop().advanceSteps(1);  // started

        // The save component's node; a missing one would leave the variant measuring the autosave.
        if (v == kNoSave || v == kBare) {
            plat::Node* saver = engine->find("存档组件");
            if (!saver) std::abort();
            saver->setActive(false);
        }
        if (v != kNoDamagePanel && v != kBare)
            engine->find("背景/zhandou/载入伤害计算面板")->button()->click();
        if (v != kNoUpgradePanel && v != kBare) game::shengji::打开(0);
    }
    ~Battle() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_BattleSimulation(benchmark::State& state) {
    Battle b(Variant(state.range(0)));
    constexpr double kBatch = 60;  // simulated seconds per iteration
    for (auto _ : state) b.engine->loop().advanceSeconds(kBatch);
    const game::基础& r = *game::全局数据::数据;
    state.counters["sim_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    state.counters["stage"] = r.关卡;
    state.counters["best_stage"] = r.通关最大关卡数;
}
BENCHMARK(BM_BattleSimulation)
    // 0 full, 1 no autosave, 2 low-power, 3 no damage panel, 4 no upgrade panel, 5 none of these
    ->ArgName("variant")
    ->DenseRange(kFull, kBare)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
// The full scenario for a fixed three simulated minutes, so that instruction counts under a profiler
// compare between builds whatever the machine's speed.
BENCHMARK(BM_BattleSimulation)
    ->Name("BM_BattleSimulationFixedWork")
    ->Arg(kFull)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
