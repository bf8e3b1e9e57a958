// The first-run tutorial's overlay on the battle scene: twenty heroes with three skills each, off the
// line and with no automatic taps, so that no boss falls and no stage-clear dialog covers the overlay's
// target; the tutorial waits at one step and its overlay is drawn every frame. Step 0 lights the first
// roster row (its siblings and the screens after it are searched for cover), step 1 the attack upgrade
// button on the open upgrade panel; step 9 is the same scene with the overlay gone, for the difference.
#include <benchmark/benchmark.h>

#include "bench/main_scene.h"
#include "growth/shengji.h"
#include "shell/guide.h"

namespace {

struct Scene : benchscene::MainScene {
    explicit Scene(int step) : MainScene("idle-guide", 7, true) {
        game::基础& r = *game::全局数据::数据;
        benchscene::twentyHeroes(r, false);
        r.新手教程 = step;
        engine->loop().advanceSteps(1);  // started
        // The offline reward dialog would cover every target: the overlay would only wait.
        if (plat::Node* offline = engine->find("背景/离线奖励")) offline->setActive(false);
        if (step >= 1 && step <= 6) game::shengji::打开(0);
        engine->loop().advanceSteps(1);
    }
};

void BM_GuideOverlay(benchmark::State& state) {
    Scene s(int(state.range(0)));
    constexpr int64_t kBatch = 600;  // fixed steps per iteration, ten simulated seconds
    for (auto _ : state) s.engine->loop().advanceSteps(kBatch);
    state.counters["steps_per_s"] =
        benchmark::Counter(double(state.iterations() * kBatch), benchmark::Counter::kIsRate);
    state.counters["step_after"] = game::全局数据::数据->新手教程;
    // 1 while the overlay is drawn over its target, 0 when it waits or is gone.
    const game::矩形引导* g = game::矩形引导::instance;
    state.counters["overlay_shown"] = g && g->显示中() ? 1 : 0;
}
BENCHMARK(BM_GuideOverlay)
    ->ArgName("tutorial_step")
    ->Arg(0)
    ->Arg(1)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
// A fixed amount of work at each step, so that instruction counts under a profiler compare between
// builds whatever the machine's speed.
BENCHMARK(BM_GuideOverlay)
    ->Name("BM_GuideOverlayFixedWork")
    ->ArgName("tutorial_step")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
