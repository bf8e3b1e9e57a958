// Headless fixed steps per second with the main scene running: the engine advanced directly, and the
// same through the driver's "step" request. Autosaves (a crash-safe replace every 151 steps) are part
// of the cost, as they are in a scripted idle session, so the rates are per wall-clock second.
#include <benchmark/benchmark.h>

#include <string>

#include "app/driver.h"
#include "bench/main_scene.h"
#include "platform/loop.h"

namespace {

// The main scene with the new game's own roster, saving under /tmp as a player's disk would.
struct MainScene : benchscene::MainScene {
    MainScene() : benchscene::MainScene("idle-bench", 1, false) {}
};

// Fixed steps per wall-clock second, and the simulated seconds they make per wall-clock second.
void countSteps(benchmark::State& state, int64_t batch) {
    const double steps = double(state.iterations() * batch);
    state.counters["steps_per_s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["sim_s_per_s"] =
        benchmark::Counter(steps * plat::Loop::kFixedStep, benchmark::Counter::kIsRate);
}

void BM_EngineSteps(benchmark::State& state) {
    MainScene s;
    const int64_t batch = state.range(0);
    for (auto _ : state) s.engine->loop().advanceSteps(batch);
    countSteps(state, batch);
}
BENCHMARK(BM_EngineSteps)->Arg(151)->Arg(1510)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DriverSteps(benchmark::State& state) {
    MainScene s;
    app::Driver driver(*s.engine, {});
    const int64_t batch = state.range(0);
    const std::string request = "{\"op\":\"step\",\"n\":" + std::to_string(batch) + "}";
    for (auto _ : state) benchmark::DoNotOptimize(driver.handle(request));
    countSteps(state, batch);
}
BENCHMARK(BM_DriverSteps)->Arg(151)->Arg(1510)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The steps alone, without the autosave's disk writes: what the game logic and the loop cost.
void BM_EngineStepsNoSave(benchmark::State& state) {
    MainScene s;
    const int64_t batch = state.range(0);
    // The save component's node; without it this would measure the autosave after all.
    plat::Node* saver = s.engine->find("存档组件");
    if (!saver) {
        state.SkipWithError("no save component in the main scene");
        return;
    }
    saver->setActive(false);
    for (auto _ : state) s.engine->loop().advanceSteps(batch);
    countSteps(state, batch);
}
BENCHMARK(BM_EngineStepsNoSave)->Arg(1510)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
