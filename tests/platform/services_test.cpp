// The small services: simulated clock, audio model and the unavailable outside services.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/gcc_warnings.h"
#include "platform/services.h"

namespace {

// The clock reads seconds through the callback, which refers to the local variable, so assigning
// to it moves time.
TEST(SimulatedClock, AdvancesOnlyWithSimulatedTime) {
    double seconds = 0;
    plat::SimulatedClock clock(1'700'000'000'000, [&] { return seconds; });
    EXPECT_EQ(clock.nowUnixMillis(), 1'700'000'000'000);
    seconds = 3.02;
    EXPECT_EQ(clock.nowUnixMillis(), 1'700'000'003'020);
    // 3.33 ms becomes 3. This is also earlier than the reading before: the clock works from the
    // start value each time and does not hold on to its latest answer.
    seconds = 1.0 / 300;  // one loop tick: the nearest millisecond
    EXPECT_EQ(clock.nowUnixMillis(), 1'700'000'000'003);
    // The shift stays in force on top of simulated time: 1,700,000,000,003 - 5,000 gives the value
    // below.
    clock.shift(-5000);
    EXPECT_EQ(clock.nowUnixMillis(), 1'699'999'995'003);
    EXPECT_GT(plat::SystemClock().nowUnixMillis(), 1'600'000'000'000);
}

TEST(Audio, VolumesAreClampedAndMutedEffectsAreSkipped) {
    plat::Audio a;
    const auto v0 = a.version();
    a.setMusicVolume(1.5f);
    a.setEffectsVolume(-1.0f);
    EXPECT_EQ(a.music().volume, 1.0f);
    EXPECT_EQ(a.effects().volume, 0.0f);
    a.setMusicVolume(0.5f);
    EXPECT_EQ(a.music().volume, 0.5f);
    a.playMusic("sound/bgm");
    EXPECT_TRUE(a.music().playing);
    EXPECT_EQ(a.music().clip, "sound/bgm");
    EXPECT_GT(a.version(), v0);

    a.playOneShot("sound/hit");
    // Muting counts when a sound is requested, not when the list is taken: the hit queued earlier
    // survives, and the skipped one does not come back after unmuting.
    a.setEffectsMute(true);
    a.playOneShot("sound/skipped");
    a.setEffectsMute(false);
    a.playOneShot("sound/coin");
    EXPECT_EQ(a.takeOneShots(), (std::vector<std::string>{"sound/hit", "sound/coin"}));
    EXPECT_TRUE(a.takeOneShots().empty());

    // Nobody takes them in a headless run: only the latest are kept.
    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
    for (int i = 0; i < 1000; ++i) a.playOneShot("s" + std::to_string(i));
    IDLE_GCC_FALSE_WARNING_END
    auto kept = a.takeOneShots();
    // An empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(kept.empty());
    // The exact limit is left open, and the names follow from the size: if 100 were kept, the
    // first would be s900.
    EXPECT_LT(kept.size(), 1000u);
    // The latest, oldest first; a take after that holds only what came since.
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], "s" + std::to_string(1000 - kept.size() + i));
    a.playOneShot("sound/hit");
    a.playOneShot("sound/coin");
    EXPECT_EQ(a.takeOneShots(), (std::vector<std::string>{"sound/hit", "sound/coin"}));
}

TEST(NullServices, AnswerUnavailableThroughTheMainThreadQueue) {
    std::vector<std::function<void()>> queue;
    plat::Services s = plat::nullServices([&](std::function<void()> fn) { queue.push_back(std::move(fn)); });

    // Each result starts as the opposite of the expected failure, so a callback that never ran
    // would show.
    plat::HttpResponse http{true, 200, "x", ""};
    bool rewarded = true;
    plat::LoginProfile profile{true, "id", "name", ""};
    int code = 500;
    s.http->get("http://127.0.0.1:1/time", 1000, [&](plat::HttpResponse r) { http = std::move(r); });
    s.ads->initialise();
    s.ads->show("钻石", [&](bool valid) { rewarded = valid; });
    s.login->login([&](plat::LoginProfile p) { profile = std::move(p); });
    s.playTime->check("user", [&](int c) { code = c; });
    s.pages->open("http://127.0.0.1:1/group");
    // The four are get, show, login and check; initialise and open queue nothing.
    EXPECT_EQ(queue.size(), 4u) << "nothing answers on the caller's stack";
    EXPECT_TRUE(http.ok);

    // The test plays the main thread here. The callbacks write to locals by reference, so they
    // must run before this scope ends.
    for (auto& fn : queue) fn();
    EXPECT_FALSE(http.ok);
    EXPECT_EQ(http.error, "unavailable");
    EXPECT_FALSE(rewarded);
    EXPECT_FALSE(profile.ok);
    EXPECT_EQ(profile.error, "unavailable");
    EXPECT_EQ(code, plat::kPlayTimeUnavailable);

    // exchange() returns its result directly, so this failure does not pass through the queue.
    plat::TcpResult tcp = s.tcp->exchange("127.0.0.1:9521", "登录", 1024, 1000);
    EXPECT_FALSE(tcp.ok);
    EXPECT_EQ(tcp.error, "unavailable");
}

}  // namespace
