// Simulated seconds per wall-clock second of the headless game: the main scene with 20 heroes on the
// battle line, each carrying three skills, automatic taps, the damage-per-second panel and the upgrade
// panel open and refreshing, autosaves every 151 steps into a save directory on a memory file system.
//
// The variants take one cost away at a time, to show where the time goes: the autosave's writes, the
// floating damage numbers (low-power mode), the damage-per-second panel, the upgrade panel; the last
// takes all four away. Two more put the save on the real disk a player has: every autosave as it
// comes, and through the driver with the scripted-run setting. The toy loop beside them does only the
// arithmetic of the same heroes and taps: the ceiling the whole scene is held against.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "battle/roster_row.h"
#include "battle/zhandou.h"
#include "bench/main_scene.h"
#include "growth/shengji.h"

namespace {

enum Variant {
    kFull,
    kNoSave,
    kLowPower,
    kNoDamagePanel,
    kNoUpgradePanel,
    kBare,
    kDisk,
    kDiskScripted,
    kIdleNodes
};

// A component with nothing to do on steps or frames, as most of a big scene's are.
struct Idle : plat::Component {};

// The scripted-run setting of the disk variant: a durable save at most once a second of wall time.
constexpr int kScriptedIntervalMs = 1000;

struct Battle : benchscene::MainScene {
    explicit Battle(Variant v)
        : MainScene("idle-battle", 7, v != kDisk && v != kDiskScripted,
                    v == kDiskScripted ? kScriptedIntervalMs : 0) {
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
        if (v == kIdleNodes) {
            plat::Node& extra = engine->root().addChild("闲置");
            for (int i = 0; i < 1000; ++i) extra.addChild("闲置" + std::to_string(i)).addComponent<Idle>();
        }
    }
};

constexpr double kBatch = 60;  // simulated seconds per iteration

void BM_BattleSimulation(benchmark::State& state) {
    const Variant v = Variant(state.range(0));
    Battle b(v);
    // The scripted run goes through the driver's step request, as a script's would.
    app::Driver driver(*b.engine, {});
    const std::string request =
        "{\"op\":\"step\",\"n\":" + std::to_string(int(kBatch / plat::Loop::kFixedStep)) + "}";
    for (auto _ : state) {
        if (v == kDiskScripted)
            benchmark::DoNotOptimize(driver.handle(request));
        else
            b.engine->loop().advanceSeconds(kBatch);
    }
    const game::基础& r = *game::全局数据::数据;
    state.counters["sim_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    state.counters["stage"] = r.关卡;
    state.counters["best_stage"] = r.通关最大关卡数;
}
BENCHMARK(BM_BattleSimulation)
    // 0 full, 1 no autosave, 2 low-power, 3 no damage panel, 4 no upgrade panel, 5 none of these,
    // 6 full on a real disk, 7 the same through the driver with the scripted-run setting, 8 full with
    // a thousand more nodes whose components have no work
    ->ArgName("variant")
    ->DenseRange(kFull, kIdleNodes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
// The memory-file-system variants for a fixed three simulated minutes, so that instruction counts under
// a profiler compare between builds whatever the machine's speed.
BENCHMARK(BM_BattleSimulation)
    ->Name("BM_BattleSimulationFixedWork")
    ->Arg(kFull)
    ->Arg(kNoSave)
    ->Arg(kLowPower)
    ->Arg(kIdleNodes)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same twenty heroes and the automatic tap as plain arithmetic: each hero's attack timer, the hit's
// damage by the game's own formula, the boss's health and gold, and a new boss at each kill.
void BM_ToyLoop(benchmark::State& state) {
    benchscene::MainScene scene("idle-toy", 7, true);
    game::基础 r = *game::全局数据::数据;
    benchscene::twentyHeroes(r, true);
    struct Hero {
        double timer, interval, attack;
    };
    std::vector<Hero> heroes;
    for (const game::角色& h : r.角色) heroes.push_back({0, game::juese0::攻击间隔(h), h.攻击力});
    auto hit = [&r](double d) {
        r.BOSS当前血量 -= d;
        r.金币 += d;
        if (r.BOSS当前血量 > 0) return;
        ++r.关卡;
        r.BOSS当前血量 = r.BOSS最大血量 = game::zhandou::BOSS血量(r.关卡);
    };
    float tap = 0;
    const int steps = int(kBatch / plat::Loop::kFixedStep);
    for (auto _ : state) {
        for (int s = 0; s < steps; ++s) {
            if (double(tap) > 0.1) {
                hit(game::zhandou::命中伤害(r, r.角色[0].攻击力, 0));
                tap = 0;
            }
            tap += 0.02f;
            for (Hero& h : heroes) {
                if (h.timer >= h.interval) {
                    hit(game::zhandou::命中伤害(r, h.attack, 0));
                    h.timer = 0;
                } else {
                    h.timer += 0.02;
                }
            }
        }
        benchmark::DoNotOptimize(r.BOSS当前血量);
    }
    state.counters["sim_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToyLoop)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
