/*
 * Drives the engine by advancing its loop by hand and checks what components, timers and scenes
 * saw, and when. Time is counted in ticks, 300 to the second: a fixed step falls every 6 ticks and
 * a frame every 300 / fps ticks, which is 5 at the default 60 fps. Advancing the loop runs the
 * passes due in that span, and those passes start components, fire timers and carry out deferred
 * work such as destroying nodes. Most expected numbers below follow from this tick grid.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/component.h"

namespace {

// Records what the engine calls, in order.
struct Probe : plat::Component {
    // Borrowed, and still written to when the engine is torn down, so the vector must be declared
    // before the engine.
    std::vector<std::string>* log;
    explicit Probe(std::vector<std::string>* l) : log(l) {}
    void awake() override { log->push_back("awake"); }
    void start() override { log->push_back("start"); }
    void fixedUpdate() override { log->push_back("step"); }
    void update(float) override { log->push_back("frame"); }
    void onDestroy() override { log->push_back("destroy"); }
};

TEST(Loop, StepsFramesAndTicksLineUp) {
    TempEngine e;
    auto& loop = e->loop();
    // 50 steps are 300 ticks, and 300 / 5 gives the 60 frames.
    loop.advanceSteps(50);
    EXPECT_EQ(loop.steps(), 50);
    EXPECT_EQ(loop.frames(), 60);  // one second at the 60 fps cap
    EXPECT_DOUBLE_EQ(loop.seconds(), 1.0);
    loop.setTargetFps(30);
    // At 30 fps a frame falls every 10 ticks, so this second adds 30 frames to the 60 already
    // counted.
    loop.advanceSeconds(1.0);
    EXPECT_EQ(loop.steps(), 100);
    EXPECT_EQ(loop.frames(), 90);
}

// At 60 fps frames are 5 ticks apart, closer than steps, so from tick 5 the host wakes 1 tick
// later for the step at 6. At 15 fps they are 20 apart, so from tick 6 the next wake is 14 ticks
// off, at the frame; the steps at 12 and 18 wait for it.
TEST(Loop, HostWakesForStepsOnlyWhileFramesComeAsOften) {
    // From each tick: the ticks to the next wake; steps fall every 6 ticks.
    struct Case {
        int fps;
        int64_t at;
        int64_t wake;
    } cases[] = {
        {60, 0, 5},  {60, 5, 1},  {60, 6, 4},  {60, 29, 1},  {50, 0, 6},  {50, 6, 6},
        {15, 0, 20}, {15, 6, 14}, {15, 19, 1}, {15, 20, 20}, {1, 0, 300}, {1, 299, 1},
    };
    for (const Case& c : cases) {
        TempEngine e;
        auto& loop = e->loop();
        loop.setTargetFps(c.fps);
        loop.advanceTicks(c.at);
        EXPECT_EQ(loop.ticksToNextEvent(), c.wake) << c.fps << " fps at tick " << c.at;
    }
}

// The answer is the distance to the first frame that is at least the given ticks away, and a frame
// on the current tick does not count. At 15 fps from tick 7 with 300 asked, tick 307 is rounded up
// to the frame at 320, so the answer is 313.
TEST(Loop, FirstFrameAtLeastSoFarOff) {
    struct Case {
        int fps;
        int64_t at, least, ticks;
    } cases[] = {
        {15, 0, 0, 20},    {15, 0, 20, 20}, {15, 0, 21, 40},   {15, 0, 300, 300},
        {15, 7, 300, 313}, {15, 20, 1, 20}, {60, 0, 300, 300}, {60, 3, 10, 12},
    };
    for (const Case& c : cases) {
        TempEngine e;
        auto& loop = e->loop();
        loop.setTargetFps(c.fps);
        loop.advanceTicks(c.at);
        EXPECT_EQ(loop.ticksToFrameAtLeast(c.least), c.ticks)
            << c.fps << " fps, " << c.least << " from " << c.at;
    }
}

TEST(Loop, StepRunsBeforeTheFrameOfTheSameInstant) {
    std::vector<std::string> log;
    TempEngine e;
    e->root().addChild("probe").addComponent<Probe>(&log);
    e->loop().advanceTicks(6);   // frame at tick 5, step at tick 6
    e->loop().advanceTicks(24);  // ... tick 30 has both a step and a frame
    std::vector<std::string> tail(log.end() - 2, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"step", "frame"}));
    EXPECT_EQ(log[0], "awake");
    EXPECT_EQ(log[1], "start");
    // The first frame, at tick 5, comes before the first step, at tick 6.
    EXPECT_EQ(log[2], "frame");
}

TEST(Loop, RepeatingTimersFireOnTheirFrames) {
    TempEngine e;
    // Started when created, before any pass: due at exactly 0.5 s, 1.0 s, ...
    struct Ticker : plat::Component {
        int fired = 0;
        void awake() override {
            repeat(0.5, 0.5, [this] { ++fired; });
        }
    };
    auto& t = e->root().addChild("t").addComponent<Ticker>();
    e->loop().advanceSteps(24);  // 0.48 s
    EXPECT_EQ(t.fired, 0);
    e->loop().advanceSteps(1);  // 0.5 s: the frame of that instant runs the timer
    EXPECT_EQ(t.fired, 1);
    e->loop().advanceSeconds(2.0);
    // By 2.5 s the timer has been due at 0.5, 1.0, 1.5, 2.0 and 2.5 s.
    EXPECT_EQ(t.fired, 5);
    t.cancelTimers();
    e->loop().advanceSeconds(2.0);
    EXPECT_EQ(t.fired, 5);
}

// If a zero delay could run in the pass that set it, a timer that keeps setting itself again would
// never let that pass end.
TEST(Loop, TimerStartedByATimerWaitsForALaterPass) {
    TempEngine e;
    struct Chain : plat::Component {
        std::vector<int64_t> frames;
        void start() override {
            after(0, [this] {
                frames.push_back(engine().loop().frames());
                after(0, [this] { frames.push_back(engine().loop().frames()); });
            });
        }
    };
    auto& c = e->root().addChild("c").addComponent<Chain>();
    // Six frames, enough for both timers.
    e->loop().advanceSeconds(0.1);
    ASSERT_EQ(c.frames.size(), 2u);
    EXPECT_EQ(c.frames[1], c.frames[0] + 1);
}

TEST(Loop, SequenceWaitsBetweenSteps) {
    TempEngine e;
    struct Seq : plat::Component {
        std::vector<double> at;
        void awake() override {
            auto now = [this] { at.push_back(engine().loop().seconds()); };
            // Each delay counts from the entry before it, not from the start: 0.5, then 0.5 + 1.0
            // = 1.5, then 1.5 + 0.25 = 1.75. All three instants fall on frames, so the times come
            // out exact.
            sequence({{0.5, now}, {1.0, now}, {0.25, now}});
        }
    };
    auto& s = e->root().addChild("s").addComponent<Seq>();
    e->loop().advanceSeconds(3);
    ASSERT_EQ(s.at.size(), 3u);
    EXPECT_NEAR(s.at[0], 0.5, 1e-9);
    EXPECT_NEAR(s.at[1], 1.5, 1e-9);
    EXPECT_NEAR(s.at[2], 1.75, 1e-9);
}

TEST(Engine, DestroyIsDeferredToThePassEndAndStopsEverything) {
    std::vector<std::string> log;
    TempEngine e;
    auto& n = e->root().addChild("panel");
    auto& p = n.addChild("inner").addComponent<Probe>(&log);
    int fired = 0;
    p.repeat(0.1, 0.1, [&] { ++fired; });
    // Ten steps are 0.2 s, long enough for the timer to fire.
    e->loop().advanceSteps(10);
    int before = fired;
    EXPECT_GT(before, 0);
    n.destroy();
    EXPECT_NE(e->find("panel/inner"), nullptr);  // still there until the pass ends
    e->loop().advanceSteps(1);
    EXPECT_EQ(e->find("panel"), nullptr);
    // Destroying the parent also reached the component on its child.
    EXPECT_EQ(log.back(), "destroy");
    log.clear();
    // Another second, in which the timer would have come due about ten more times.
    e->loop().advanceSteps(50);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(fired, before);
}

TEST(Engine, InactiveNodesAndComponentsAddedMidPassWait) {
    std::vector<std::string> log, log2;  // outlive the engine, whose teardown still reports
    TempEngine e;
    auto& n = e->root().addChild("off");
    n.setActive(false);
    // A component on a hidden node is awakened as soon as it is added, but its start waits until
    // the node is shown.
    n.addComponent<Probe>(&log);
    e->loop().advanceSteps(5);
    EXPECT_EQ(log, (std::vector<std::string>{"awake"}));
    n.setActive(true);
    e->loop().advanceSteps(1);
    EXPECT_EQ(log.at(1), "start");

    struct Spawner : plat::Component {
        std::vector<std::string>* log;
        bool done = false;
        explicit Spawner(std::vector<std::string>* l) : log(l) {}
        void fixedUpdate() override {
            if (done) return;
            done = true;
            node().addChild("child").addComponent<Probe>(log);
            // Logged once addComponent has returned, so the "awake" before it shows that the call
            // itself awakened the new component.
            log->push_back("spawned");
        }
    };
    e->root().addChild("sp").addComponent<Spawner>(&log2);
    e->loop().advanceSteps(1);
    // The new component is awake at once but neither starts nor steps in the pass that made it.
    EXPECT_EQ(log2, (std::vector<std::string>{"awake", "spawned"}));
}

TEST(Engine, SceneLoadReplacesTheTreeAtFrameEnd) {
    TempEngine e;
    int built = 0;
    e->registerScene("A", [&](plat::Node& root) {
        ++built;
        root.addChild("a");
    });
    e->registerScene("B", [&](plat::Node& root) { root.addChild("b"); });
    // With no scene loaded yet the tree is built at once. Later, with A in place, loading B leaves
    // A's nodes alone until a frame has ended.
    EXPECT_TRUE(e->loadScene("A"));
    EXPECT_NE(e->find("a"), nullptr);
    // An unknown name is refused and leaves the current scene as it is.
    EXPECT_FALSE(e->loadScene("nope"));
    e->loop().advanceSteps(1);
    EXPECT_TRUE(e->loadScene("B"));
    EXPECT_NE(e->find("a"), nullptr);
    e->loop().advanceSeconds(0.05);
    EXPECT_EQ(e->find("a"), nullptr);
    EXPECT_NE(e->find("b"), nullptr);
    EXPECT_EQ(e->sceneName(), "B");
    EXPECT_EQ(built, 1);
}

TEST(Engine, PostedWorkRunsOnTheNextPass) {
    TempEngine e;
    int ran = 0;
    e->post([&] { ++ran; });
    // Posting only queues the work; nothing runs inside the call.
    EXPECT_EQ(ran, 0);
    e->loop().advanceSteps(1);
    EXPECT_EQ(ran, 1);
}

TEST(Engine, BackKeyIsSeenForOneFrame) {
    TempEngine e;
    struct Back : plat::Component {
        int seen = 0;
        void update(float) override { seen += engine().backPressed(); }
    };
    auto& b = e->root().addChild("b").addComponent<Back>();
    e->pressBack();
    // About thirty frames pass, and the press may show in only one of them.
    e->loop().advanceSeconds(0.5);
    EXPECT_EQ(b.seen, 1);
}

}  // namespace
