// Simulated seconds per wall-clock second of the headless game: the main scene with 20 heroes on the
// battle line, each carrying three skills, automatic taps, the damage-per-second panel and the upgrade
// panel open and refreshing, autosaves every 151 steps into a save directory on a memory file system.
// Goal: at least 5000 simulated seconds per second on one core (a day of play in under 18 s).
//
// The variants take one cost away at a time, to show where the time goes: the autosave's writes, the
// floating damage numbers (low-power mode), the damage-per-second panel, the upgrade panel; the last
// takes all four away.
#include <benchmark/benchmark.h>

#include "battle/zhandou.h"
#include "bench/main_scene.h"
#include "growth/shengji.h"

namespace {

enum Variant { kFull, kNoSave, kLowPower, kNoDamagePanel, kNoUpgradePanel, kBare };

struct Battle : benchscene::MainScene {
    explicit Battle(Variant v) : MainScene("idle-battle", 7, true) {
        game::基础& r = *game::全局数据::数据;
        benchscene::twentyHeroes(r, true);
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
