// idle-game killed without warning (SIGKILL) at seeded random moments, many times over, while it saves
// again and again: every next start must load the last save or the one before, never a new game and
// never a broken file.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "game_process.h"
#include "state/game_config.h"
#include "state/save_codec.h"

namespace {

using apptest::GameProcess;
using nlohmann::json;

// 钻石 in a save file; -1 when the file does not decode.
int counterIn(const std::string& path, std::string* why) {
    auto r = game::decodeSave(apptest::readFile(path), why, game::GameConfig{}.saveKey);
    return r ? r->钻石 : -1;
}

TEST(KillTest, EveryRestartLoadsTheLastSaveOrTheOneBefore) {
    apptest::TempDir dir;
    std::mt19937 rng(20261218);  // fixed: the same kill moments on every run
    constexpr int kRuns = 100;
    constexpr int kFirst = 100;  // the counter after the first run's first autosave
    int lastLoaded = 0;          // the counter the previous start found
    int confirmed = 0;           // the highest counter whose autosave batch was answered
    int sent = 0;                // the highest counter set (its batch may have been cut short)
    int cutBefore = 0;           // restarts that found the cut batch's save not done
    int cutAfter = 0;            // restarts that found it done
    bool cutPending = false;     // a batch was cut whose outcome the next load shows
    // How long a full batch took here: the kill moments spread over it, so that they straddle the save
    // on a slow machine or a sanitizer build too.
    int64_t batchMicros = 1000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) {
            std::string why;
            EXPECT_GE(counterIn(dir.file("Save.data"), &why), 0) << "Save.data must always decode: " << why;
        }
        GameProcess g(apptest::headlessArgs(dir.path, {"--seed", std::to_string(run)}));
        // Now and then the kill comes during start-up itself (load and backup write).
        if (run > 0 && rng() % 5 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
            g.kill(SIGKILL);
            EXPECT_EQ(g.wait(), 128 + SIGKILL);
            continue;
        }
        json rec = g.request({{"op", "record"}});
        ASSERT_TRUE(rec.contains("record")) << g.errorText();
        const int loaded = json::parse(rec["record"].get<std::string>())["钻石"].get<int>();
        if (run == 0) {
            EXPECT_EQ(loaded, 1) << "the first start is a new game";
        } else {
            // The batch that was cut short either saved or did not; nothing older, nothing invented.
            EXPECT_GE(loaded, confirmed);
            EXPECT_LE(loaded, sent);
            EXPECT_GE(loaded, lastLoaded) << "progress never goes back";
            EXPECT_GE(loaded, kFirst) << "never a new game";
            if (cutPending) ++(loaded == sent ? cutAfter : cutBefore);
        }
        lastLoaded = loaded;
        confirmed = sent = loaded;
        cutPending = false;

        // A few full batches, each with its one autosave at its last step (counting starts at load).
        // The first run begins far above a new game's 1 diamond, so a new game cannot pass unseen.
        int batches = run == 0 ? 1 : int(rng() % 3);
        if (run == 0) sent = kFirst - 1;
        bool ok = true;
        for (int b = 0; b < batches && ok; ++b) {
            ++sent;
            ok = g.request({{"op", "set"}, {"field", "钻石"}, {"value", sent}})["ok"] == true;
            const auto stepped = std::chrono::steady_clock::now();
            ok = ok && g.request({{"op", "step"}, {"n", 151}})["ok"] == true;
            batchMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - stepped)
                              .count();
            if (ok) confirmed = sent;
        }
        ASSERT_TRUE(ok) << g.errorText();
        // One more, killed somewhere inside it: while stepping, encoding, writing or renaming.
        ++sent;
        ASSERT_EQ(g.request({{"op", "set"}, {"field", "钻石"}, {"value", sent}})["ok"], true);
        g.sendRaw("{\"op\":\"step\",\"n\":151}\n");
        std::this_thread::sleep_for(
            std::chrono::microseconds(rng() % std::max<int64_t>(1500, batchMicros * 3 / 2)));
        g.kill(SIGKILL);
        EXPECT_EQ(g.wait(), 128 + SIGKILL);
        cutPending = true;
    }
    // The backup is a loadable record too.
    std::string why;
    EXPECT_GE(counterIn(dir.file("Save.data1"), &why), 1) << why;
    // The kill moments straddle the save: some restarts found the cut batch saved, some not.
    EXPECT_GT(cutBefore, 0);
    EXPECT_GT(cutAfter, 0);
    RecordProperty("cut_before_save", cutBefore);
    RecordProperty("cut_after_save", cutAfter);
    const auto took = std::chrono::steady_clock::now() - t0;
    RecordProperty("seconds", std::to_string(std::chrono::duration<double>(took).count()));
}

}  // namespace
