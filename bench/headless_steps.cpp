// Headless fixed steps per second with the main scene running: the engine advanced directly, and the
// same through the driver's "step" request. Autosaves (a crash-safe replace every 151 steps) are part
// of the cost, as they are in a scripted idle session, so the rates are per wall-clock second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/driver.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "shell/scenes.h"

namespace {

struct MainScene {
    std::string dir;
    std::unique_ptr<plat::Engine> engine;
    MainScene() {
        char tmpl[] = "/tmp/idle-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        plat::log().set_level(spdlog::level::warn);
        // A fixed start; the clock then follows the simulation.
        int64_t start = plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7)->toUnixMillis();
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{dir, 1, start});
        game::registerScenes(*engine);
        engine->loadScene(game::kMainScene);
    }
    ~MainScene() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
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
