// idle-game killed without warning (SIGKILL) at seeded moments spread over the work it is doing, many
// times over, on one data directory: during its autosaves, and while the dream dungeon switches to its
// own scene and back. After every kill the game starts again on the same directory.
//
// Acknowledged, for the game: a save the game has completed, that is the file replaced. For an autosave
// that is Save.data as it stands once the step that saved has answered (the test reads the file then);
// for the dream switch it is the reply to the button that saves before the scene changes. Every restart
// must load the last acknowledged record or a later one: never a new game, never a broken file, never
// an older record, and a record with a given marker exactly as it was written, but for its save time.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/consistency/kit.h"

namespace {

using namespace crashtest;
using Clock = std::chrono::steady_clock;

std::string saveFile(const apptest::TempDir& dir) {
    return dir.file("Save.data");
}

// Save.data's record once a save is known complete; it must carry the marker just set.
std::optional<json> completedSave(const apptest::TempDir& dir, int marker) {
    std::string why;
    auto saved = savedRecord(saveFile(dir), &why);
    EXPECT_TRUE(saved) << "a completed save does not load: " << why;
    if (saved) {
        EXPECT_EQ((*saved)["钻石"], marker) << "the completed save is not the record just made";
    }
    return saved;
}

TEST(GameKills, AutosavesLeaveTheLastCompletedSaveOrALaterOne) {
    apptest::TempDir dir;
    std::mt19937 rng(20261223);  // fixed: the same kill moments on every run
    const int kRuns = kills(150, 60);
    Ledger ledger;
    ledger.mayWrite(1);  // the first start's new game
    int marker = 1000;   // far above a new game's 1 diamond, so a new game cannot pass unseen
    Micros batch(5000), startUp(5000);
    int cutBefore = 0, cutAfter = 0;  // restarts that found the cut batch's save not made, or made
    int cutMarker = 0;                // the marker of the batch the last kill cut, when there was one
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) expectFilesLoad(dir.path);
        const auto spawned = Clock::now();
        apptest::GameProcess g(gameArgs(dir.path, "", run));
        Driver d(g);
        if (run > 0 && rng() % 5 == 0) {
            // Killed while it starts: the load, the backup write, or a restore from the backup.
            {
                KillTimer kill(g.pid(), killMoment(rng, startUp));
                if (d.alive()) d.request({{"op", "scene"}});
            }
            EXPECT_EQ(g.wait(), 128 + SIGKILL);
            continue;
        }
        auto loaded = d.record();
        ASSERT_TRUE(loaded) << g.errorText();
        startUp = since(spawned);
        const int found = ledger.checkLoaded(*loaded);
        if (cutMarker) ++(found == cutMarker ? cutAfter : cutBefore);
        cutMarker = 0;
        if (run == 0) {
            ASSERT_EQ(found, 1) << "the first start is a new game";
        }

        // Whole batches of 151 steps from the load, each ending in its one autosave.
        const int batches = run == 0 ? 1 : int(rng() % 3);
        for (int b = 0; b < batches; ++b) {
            ASSERT_TRUE(d.set("钻石", ++marker));
            ledger.mayWrite(marker);
            const auto t = Clock::now();
            ASSERT_TRUE(d.step(151)) << g.errorText();
            batch = since(t);
            auto saved = completedSave(dir, marker);
            ASSERT_TRUE(saved);
            ledger.acknowledge(marker, *saved);
        }
        // One more, killed somewhere in it: while stepping, encoding, writing or renaming, or just after.
        ASSERT_TRUE(d.set("钻石", ++marker));
        ledger.mayWrite(marker);
        cutMarker = marker;
        {
            KillTimer kill(g.pid(), killMoment(rng, batch));
            if (d.step(151)) {
                if (auto saved = completedSave(dir, marker)) ledger.acknowledge(marker, *saved);
            }
            // Nothing more until the kill: a later autosave would write the same marker over new gold.
        }
        EXPECT_EQ(g.wait(), 128 + SIGKILL);
    }
    {
        apptest::GameProcess g(gameArgs(dir.path, "", kRuns));
        Driver d(g);
        auto loaded = d.record();
        ASSERT_TRUE(loaded);
        ledger.checkLoaded(*loaded);
    }
    expectFilesLoad(dir.path);
    // The kill moments straddle the save.
    expectStraddled("the autosave", cutBefore, cutAfter);
    RecordProperty("cut_before_save", cutBefore);
    RecordProperty("cut_after_save", cutAfter);
}

constexpr const char* kEntry = "背景/FuBenZaiRu/面板";

// Steps until the scene is `name`, and one step more so that its start-up (the load of the file and the
// backup write) has run; false when the game stopped answering.
bool stepIntoScene(Driver& d, const std::string& name) {
    for (int i = 0; i < 20 && d.alive(); ++i) {
        if (d.scene() == name) return d.step(1);
        d.step(1);
    }
    if (d.alive()) ADD_FAILURE() << "the scene " << name << " never came";
    return false;
}

TEST(GameKills, TheDreamSceneSwitchKeepsTheSaveMadeOnTheWay) {
    apptest::TempDir dir;
    std::mt19937 rng(7070);
    const int kRuns = kills(150, 60);
    Ledger ledger;
    ledger.mayWrite(1);
    int marker = 2000;
    // How long a switch takes here: the button's save alone, and the whole switch up to the new scene's
    // start-up; measured on every switch that gets that far.
    struct Timing {
        Micros save{0}, whole{0};
    } enter, leave;
    // One switch: the button, which saves, then the steps into the scene. When `kill`, the game is killed
    // at a moment spread over the save alone or over the whole switch; the first switch of its kind runs
    // to its end to measure it, and the kill comes after.
    auto runSwitch = [&](apptest::GameProcess& g, Driver& d, const std::string& button,
                         const std::string& scene, int saving, Timing& timing, bool kill) {
        std::optional<KillTimer> timer;
        if (kill && timing.whole.count() > 0) {
            const bool saveOnly = rng() % 2 == 0;
            timer.emplace(g.pid(), saveOnly ? killMoment(rng, timing.save, Micros(200))
                                            : killMoment(rng, timing.whole));
        }
        const auto t = Clock::now();
        if (d.click(button)) {
            timing.save = since(t);
            if (auto saved = completedSave(dir, saving)) ledger.acknowledge(saving, *saved);
        }
        if (stepIntoScene(d, scene)) timing.whole = since(t);
        if (kill && !timer) timer.emplace(g.pid(), killMoment(rng, timing.whole));
    };
    int entering = 0, leaving = 0;
    // Restarts that found the save made on the way into the dream scene (or out of it), or the one before.
    int enterSaved = 0, enterNotYet = 0, leaveSaved = 0, leaveNotYet = 0;
    int pending = 0;  // the marker the cut switch was saving
    bool pendingLeave = false;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) expectFilesLoad(dir.path);
        apptest::GameProcess g(gameArgs(dir.path, "", run));
        Driver d(g);
        auto loaded = d.record();
        ASSERT_TRUE(loaded) << g.errorText();
        const int found = ledger.checkLoaded(*loaded);
        if (pending)
            ++(pendingLeave ? (found == pending ? leaveSaved : leaveNotYet)
                            : (found == pending ? enterSaved : enterNotYet));
        if (run == 0) {
            // The dungeon opens at stage 30; the record then stays as the test leaves it.
            ASSERT_TRUE(quieten(d));
            ASSERT_TRUE(d.set("通关最大关卡数", 40));
        }

        ASSERT_TRUE(d.click("背景/载入梦境副本"));
        ASSERT_TRUE(d.step(1));
        ASSERT_TRUE(d.ok({{"op", "toggle"}, {"path", std::string(kEntry) + "/卡死选中"}, {"on", true}}));
        ASSERT_TRUE(d.set("钻石", ++marker));
        auto live = d.record();
        ASSERT_TRUE(live);
        ledger.mayWrite(marker, *live);

        pending = marker;
        pendingLeave = false;
        if (run % 2 == 0) {
            ++entering;
            runSwitch(g, d, std::string(kEntry) + "/进入副本", "FuBen1", marker, enter, true);
        } else {
            ++leaving;
            runSwitch(g, d, std::string(kEntry) + "/进入副本", "FuBen1", marker, enter, false);
            ASSERT_TRUE(d.alive()) << g.errorText();
            // In the dream scene: a new marker, then leave through the run's exit, which saves and loads
            // the main scene, which loads that file again and writes its backup.
            ASSERT_TRUE(d.step(int(rng() % 200)));
            ASSERT_TRUE(d.set("钻石", ++marker));
            live = d.record();
            ASSERT_TRUE(live);
            ledger.mayWrite(marker, *live);
            pending = marker;
            pendingLeave = true;
            ASSERT_TRUE(d.click("FuBen/角色面板/中途退出副本"));
            runSwitch(g, d, "FuBen/退出副本按钮事件/面板/退出事件", "SampleScene", marker, leave, true);
        }
        EXPECT_EQ(g.wait(), 128 + SIGKILL);
    }
    {
        apptest::GameProcess g(gameArgs(dir.path, "", kRuns));
        Driver d(g);
        auto loaded = d.record();
        ASSERT_TRUE(loaded);
        ledger.checkLoaded(*loaded);
    }
    expectFilesLoad(dir.path);
    // The kill moments straddle both saves.
    expectStraddled("the save on the way in", enterNotYet, enterSaved);
    expectStraddled("the save on the way out", leaveNotYet, leaveSaved);
    RecordProperty("entering_saved", enterSaved);
    RecordProperty("entering_not_yet", enterNotYet);
    RecordProperty("leaving_saved", leaveSaved);
    RecordProperty("leaving_not_yet", leaveNotYet);
    RecordProperty("killed_entering", entering);
    RecordProperty("killed_leaving", leaving);
    RecordProperty("enter_micros", int(enter.whole.count()));
    RecordProperty("leave_micros", int(leave.whole.count()));
}

}  // namespace
