// The first-run tutorial's overlay on the battle scene: twenty heroes with three skills each, off the
// line and with no automatic taps, so that no boss falls and no stage-clear dialog covers the overlay's
// target; the tutorial waits at one step and its overlay is drawn every frame. Step 0 lights the first
// roster row (its siblings and the screens after it are searched for cover), step 1 the attack upgrade
// button on the open upgrade panel; step 9 is the same scene with the overlay gone, for the difference.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "growth/shengji.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "shell/guide.h"
#include "shell/scenes.h"
#include "state/record.h"

namespace {

struct Scene {
    std::string dir;
    std::unique_ptr<plat::Engine> engine;

    explicit Scene(int step) {
        const bool shm = std::filesystem::is_directory("/dev/shm");
        std::string tmpl = shm ? "/dev/shm/idle-guide-XXXXXX" : "/tmp/idle-guide-XXXXXX";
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
            h.攻击速度 = h.基础攻击速度 = 0.5 + 0.25 * (i % 8);
            h.成长值 = 1 + i % 5;
            h.攻击力等级 = i;
            h.技能一 = (3 * i) % game::k技能数;
            h.技能二 = (3 * i + 1) % game::k技能数;
            h.技能三 = (3 * i + 2) % game::k技能数;
            h.技能一等级 = h.技能二等级 = h.技能三等级 = 1 + i % 5;
            h.是否上阵 = false;
            r.角色.push_back(h);
        }
        r.新手教程 = step;
        engine->loop().advanceSteps(1);  // started
        // The offline reward dialog would cover every target: the overlay would only wait.
        if (plat::Node* offline = engine->find("背景/离线奖励")) offline->setActive(false);
        if (step >= 1 && step <= 6) game::shengji::打开(0);
        engine->loop().advanceSteps(1);
    }
    ~Scene() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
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
