#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/loop.h"

namespace {

struct Counted {
    plat::Loop loop;
    int64_t frames = 0;
    Counted() {
        loop.setHooks({nullptr, [this](float) { ++frames; }, nullptr});
    }
};

// However the page wakes (on the display's beat at any rate, or by a timer set to the next frame), the
// loop runs exactly the ticks of the time gone by: the same steps and frames as one straight run.
TEST(FramePacer, RunsExactlyTheTimeGoneByHoweverThePageWakes) {
    struct Case {
        std::string what;
        int fps;           // the loop's frame rate
        double displayMs;  // the display's frame, 0 to wake by msToNextFrame alone
        double jitterMs;   // added to every other wake
    };
    const Case cases[] = {
        {"60 Hz display, 60 fps", 60, 1000.0 / 60, 0}, {"120 Hz display, 60 fps", 60, 1000.0 / 120, 0},
        {"uneven 50 Hz display, 60 fps", 60, 20, 3.7}, {"timer wakes, 15 fps", 15, 0, 0},
        {"late timer wakes, 15 fps", 15, 0, 4.2},      {"timer wakes, 60 fps", 60, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Counted run;
        run.loop.setTargetFps(c.fps);
        plat::FramePacer pacer(run.loop);
        const double start = 5000.25;  // the page's clock does not start at 0
        double now = start;
        pacer.frame(now);
        for (int wake = 0; now - start < 10'000; ++wake) {
            const double wait = pacer.msToNextFrame(now);
            ASSERT_GT(wait, 0);
            if (c.displayMs == 0) {
                // Woken when the next frame is due: exactly that one frame runs.
                now += wait + (wake % 2 ? c.jitterMs : 0);
                const int64_t before = run.frames;
                pacer.frame(now);
                if (c.jitterMs == 0) {
                    ASSERT_EQ(run.frames, before + 1) << "wake " << wake;
                }
            } else {
                now += c.displayMs + (wake % 2 ? c.jitterMs : 0);
                pacer.frame(now);
            }
        }
        const auto ticks = int64_t(std::floor((now - start) * 300.0 / 1000.0));
        EXPECT_EQ(run.loop.ticks(), ticks);
        EXPECT_EQ(run.loop.steps(), ticks / plat::Loop::kStepTicks);
        EXPECT_EQ(run.frames, ticks / (plat::Loop::kTicksPerSecond / c.fps));
    }
}

// A page that draws at most once a second wakes on a frame due a second or more off, and that wake runs
// every frame owed since, late timers included: the same ticks, steps and frames as a straight run. A
// wake past the plan by more than a stall's allowance skips only what lies past the plan.
TEST(FramePacer, AWakePlannedFarOffRunsEveryFrameOwed) {
    struct Case {
        std::string what;
        int fps;
        double leastMs;
        double lateMs;  // every other wake comes this much after the planned instant
    };
    const Case cases[] = {
        {"15 fps, a draw a second", 15, 1000, 0},
        {"15 fps, a draw a second, late timers", 15, 1000, 180},
        {"15 fps, less than a frame apart asks nothing", 15, 20, 0},
        {"60 fps, a draw every 700 ms", 60, 700, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Counted run;
        run.loop.setTargetFps(c.fps);
        plat::FramePacer pacer(run.loop);
        const double start = 812.5;
        double now = start;
        pacer.frame(now);
        for (int wake = 0; now - start < 20'000; ++wake) {
            const double wait = pacer.planWake(now, c.leastMs);
            ASSERT_GE(wait, std::min(c.leastMs, 1000.0 / c.fps)) << "wake " << wake;
            ASSERT_LT(wait, c.leastMs + 1000.0 / c.fps + 0.02) << "wake " << wake;
            now += wait + (wake % 2 ? c.lateMs : 0);
            pacer.frame(now);
        }
        const auto ticks = int64_t(std::floor((now - start) * 300.0 / 1000.0));
        EXPECT_EQ(run.loop.ticks(), ticks);
        EXPECT_EQ(run.loop.steps(), ticks / plat::Loop::kStepTicks);
        EXPECT_EQ(run.frames, ticks / (plat::Loop::kTicksPerSecond / c.fps));
    }

    Counted run;
    run.loop.setTargetFps(15);
    plat::FramePacer pacer(run.loop);
    pacer.frame(0);
    EXPECT_NEAR(pacer.planWake(0, 1000), 1000, 0.02);
    // Three seconds past the plan: the planned second and a quarter more run, the rest is a stall.
    pacer.frame(4000);
    EXPECT_EQ(run.loop.ticks(), 300 + 75);
    // The plan holds for one wake only.
    pacer.frame(6000);
    EXPECT_EQ(run.loop.ticks(), 300 + 75 + 75);
}

TEST(FramePacer, AStallIsSkippedAndAHiddenSpanIsNotReplayed) {
    Counted run;
    plat::FramePacer pacer(run.loop);
    for (int ms = 0; ms <= 1000; ms += 100) pacer.frame(ms);
    EXPECT_EQ(run.loop.ticks(), 300);
    // Two seconds without a wake (a debugger, a slow phone): a quarter second is caught up, then the
    // game goes on from there in real time.
    pacer.frame(3000);
    EXPECT_EQ(run.loop.ticks(), 375);
    pacer.frame(3100);
    EXPECT_EQ(run.loop.ticks(), 405);
    // Hidden for a minute: the first wake after it only starts the clock again.
    pacer.pause();
    EXPECT_EQ(pacer.msToNextFrame(63'100), 0);
    pacer.frame(63'100);
    EXPECT_EQ(run.loop.ticks(), 405);
    pacer.frame(63'200);
    EXPECT_EQ(run.loop.ticks(), 435);
}

}  // namespace
