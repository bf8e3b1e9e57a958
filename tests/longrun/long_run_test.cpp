// A month of idle play in one idle-game process, driven headless with a fixed seed and clock against the
// real idle-services: heroes on the line with automatic taps, upgrades now and then, autosaves on their
// own, reincarnations by hand and one by killing the stage-180 boss, trial and dream runs, and a day change
// every simulated midnight. The game's memory must stay flat once warmed up, the record must read back
// well formed at every day's end, and a second process on the same data directory must load the same
// record.
//
// How the days pass: the game is played continuously, 4,320,000 fixed steps a day, so the game's own
// clock really crosses every midnight. The game learns the date only from the network time it asks for
// when the main scene starts, and the main scene starts again when a dream run played in its own scene
// ("FuBen1") returns. So each day after the first opens with a dream run, and just before the run leaves,
// the time service is started again answering the game's clock of that moment (a fixed time, so the run
// repeats exactly); the returning main scene then performs the day's reset and pays the minutes spent in
// the dream as offline progress, as it would for a player. Played this way the month takes about three
// minutes in the release build: the headless game runs some 9,000 simulated seconds a second in normal
// mode and 15,000 in low-power mode (15 frames a second, no floating damage numbers), which most days
// use, as a player leaving the game to idle would.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "state/save_codec.h"
#include "tests/app/game_process.h"
#include "tests/online/online_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define IDLE_LONGRUN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IDLE_LONGRUN_SANITIZED 1
#endif
#endif

namespace {

using nlohmann::json;

#ifdef IDLE_LONGRUN_SANITIZED
// The sanitizer pass runs several times slower and its allocator keeps freed memory in quarantine, so
// it plays two days for the faults only; the memory bound is for the release build.
constexpr int kDays = 2;
#else
constexpr int kDays = 30;
#endif
constexpr int64_t kStepsPerSecond = 50;
constexpr int64_t kStepsPerDay = 86400 * kStepsPerSecond;
constexpr int64_t kStepsPerHour = 3600 * kStepsPerSecond;
constexpr int64_t kStepsPerFrame = 4;  // 0.08 s: a frame at 15 a second
// 00:00:30 on 2026-12-18 (UTC+8): day d of the run is the calendar day 2026-12-17 + d.
const plat::DateTime kStart = *plat::DateTime::fromFields(2026, 12, 18, 0, 0, 30);
constexpr int kHeroes = 6;  // the main hero and the five a trial party needs
// The stage-180 boss falls to a raised attack on this day; the reincarnation follows by itself.
constexpr int kBoostDay = kDays < 12 ? kDays : 12;

bool dreamDayLong(int day) {  // a whole run, walked to its end, instead of a short visit
    return day % 7 == 4;
}
bool trialDay(int day) {
    return day % 6 == 3 || (kDays < 6 && day == kDays);  // the short run has its trial on its last day
}
bool normalModeDay(int day) {  // the others play in low-power mode
    return day == 1 || day % 6 == 4;
}

std::string iso(const plat::DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year(), t.month(), t.day(), t.hour(),
                  t.minute(), t.second());
    return buf;
}

// The data directory on a memory file system when there is one: every autosave is a crash-safe replace
// with two flushes to disk, and on a disk those flushes, not the game, would set the pace of a month
// played in minutes.
struct DataDir {
    std::string path;
    DataDir() {
        const bool shm = std::filesystem::is_directory("/dev/shm");
        std::string tmpl = shm ? "/dev/shm/idle-longrun-XXXXXX"
                               : (std::filesystem::temp_directory_path() / "idle-longrun-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~DataDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;
};

long rssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// What a day's end shows.
struct DayEnd {
    int day = 0;
    long rss = 0;           // KiB
    size_t recordSize = 0;  // bytes of the record's JSON text
    int nodes = 0;          // in the scene's tree
    int stage = 0, best = 0, rebirths = 0;
};

class LongRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(IDLE_GAME_BIN) || !std::filesystem::exists(IDLE_SERVICES_BIN))
            GTEST_SKIP() << "idle-game or idle-services is not built";
        ASSERT_FALSE(dir.path.empty());
        timePort = onlinetest::closedPort();
        timeAt(kStart);
    }

    // ---- the two processes ---------------------------------------------------------------------------

    // (Re)starts the time service on its port, answering `t` until the next restart.
    void timeAt(const plat::DateTime& t) {
        services.reset();
        services = std::make_unique<onlinetest::Services>(std::vector<std::string>{
            "listen.http=127.0.0.1:" + std::to_string(timePort), "time.fixed=" + iso(t)});
        ASSERT_TRUE(services->ready()) << services->log();
    }
    std::vector<std::string> gameArgs(const plat::DateTime& clock, bool withTime) {
        std::vector<std::string> a{"--headless", "--data-dir", dir.path,  "--seed",     "20261218",
                                   "--clock",    iso(clock),   "--scene", "SampleScene"};
        const std::string port = std::to_string(withTime ? timePort : onlinetest::closedPort());
        for (const std::string& s :
             {"online.time_url=http://127.0.0.1:" + port + "/time",
              "online.services_url=http://127.0.0.1:" + port,
              "online.save_server=127.0.0.1:" + std::to_string(onlinetest::closedPort())})
            a.insert(a.end(), {"--set", s});
        return a;
    }

    // A reply, or a refusal standing for the missing one when the game has gone.
    json send(const json& r) {
        json reply = game->request(r, 120000);
        if (!reply.is_object())
            reply = {{"ok", false}, {"error", "no reply: " + game->errorText().substr(0, 4000)}};
        return reply;
    }
    json ok(const json& r) {
        json reply = send(r);
        EXPECT_EQ(reply.value("ok", false), true) << r.dump() << " -> " << reply.dump();
        return reply;
    }
    void step(int64_t n) {
        json reply = send({{"op", "step"}, {"n", n}});
        ASSERT_EQ(reply.value("ok", false), true) << reply.dump() << game->errorText().substr(0, 4000);
        steps = reply["steps"].get<int64_t>();
    }
    // A tap as a player's; false when the driver refuses it (missing, hidden, not clickable). The steps
    // after it hold a frame even at the low-power rate of 15 a second, so that what the tap destroys or
    // loads has happened.
    bool click(const std::string& path) {
        const bool done = send({{"op", "click"}, {"path", path}}).value("ok", false);
        step(kStepsPerFrame);
        return done;
    }
    bool toggle(const std::string& path, bool on) {
        const bool done = send({{"op", "toggle"}, {"path", path}, {"on", on}}).value("ok", false);
        step(kStepsPerFrame);
        return done;
    }
    std::vector<std::string> find(const std::string& name) {
        return send({{"op", "find"}, {"name", name}}).value("paths", std::vector<std::string>{});
    }
    bool shown(const std::string& name) { return !find(name).empty(); }
    std::string text(const std::string& path) {
        return send({{"op", "text"}, {"path", path}}).value("text", "");
    }
    std::string scene() { return send({{"op", "scene"}}).value("scene", ""); }
    std::string recordText() { return ok({{"op", "record"}}).value("record", std::string("{}")); }
    json record() { return json::parse(recordText()); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    // The game's clock: it started at kStart and moves only with the steps.
    plat::DateTime now() const { return plat::DateTime{kStart.seconds + steps / kStepsPerSecond}; }
    int settingsValue(const std::string& key) {
        const std::string t = apptest::readFile(dir.path + "/settings.json");
        json s = json::parse(t, nullptr, false);
        return s.is_object() ? s.value(key, -1) : -1;
    }

    // ---- what a player does --------------------------------------------------------------------------

    void closeOfflinePanel() {
        if (shown("离线奖励")) click("背景/离线奖励/面板/关闭按钮");
    }
    // Automatic taps are a rewarded video away, and every new day turns them off again.
    void autoTapOn() {
        ASSERT_TRUE(click("背景/自动点击"));
        ASSERT_TRUE(click("背景/广告播放器/广告确定界面/对话框/确定观看"));
        step(4 * kStepsPerSecond);  // the video pays after 3 simulated seconds
        ASSERT_EQ(settingsValue("自动点击"), 1);
    }
    void lowPower(bool on) {
        ASSERT_TRUE(click("背景/载入设置面板"));
        ASSERT_TRUE(toggle("背景/设置/面板/低损耗模式选中框行/低损耗模式选中框", on));
        ASSERT_TRUE(click("背景/设置/面板/关闭按钮"));
        ASSERT_EQ(record()["低损耗模式"], on);
    }
    // Spends the gold on attack levels, hero by hero, through each hero's upgrade panel.
    void upgrades() {
        for (int i = 0; i < kHeroes; ++i) {
            if (!click("背景/zhandou/角色列表/juese" + std::to_string(i) + "/升级")) continue;
            click("背景/shengji/面板/攻击力升级/一键升级攻击力");
            click("背景/shengji/面板/dianji");
        }
    }
    // Reincarnates through the button and its confirmation when the stage allows it.
    bool rebirthByHand() {
        if (!shown("轮回按钮")) return false;
        const int before = record()["角色技能等级上限"].get<int>();
        EXPECT_TRUE(click("背景/zhandou/轮回按钮"));
        EXPECT_TRUE(click("背景/功能性提示/面板/确定轮回"));
        const json r = record();
        EXPECT_EQ(r["关卡"], 1);
        EXPECT_EQ(r["角色技能等级上限"], before + 1);
        return true;
    }
    // A trial run with the first five heroes, until its end panel or its time runs out.
    bool trialRun() {
        if (!click("背景/载入历战副本") || !shown("ZaiRu")) return false;
        step(kHeroes * 2 * kStepsPerFrame);  // the rows come one per frame
        for (int i = 0; i < 5; ++i)
            click("背景/ZaiRu/列表/内容/坐标标识/ZaiRuJueSe" + std::to_string(i) + "/选中角色");
        const int entries = record()["历战副本进入次数"].get<int>();
        EXPECT_TRUE(click("背景/ZaiRu/进入副本"));
        if (!shown("LiZhan")) return false;
        EXPECT_EQ(record()["历战副本进入次数"], entries - 1);
        for (int i = 0; i < 400 && !shown("结束组件"); ++i) {
            for (const std::string& p : find("奖励获得1")) click(p);  // a cleared stage's reward
            step(10 * kStepsPerSecond);
        }
        // The end panel's way out, or the top bar's when the run is still going.
        if (!click("背景/LiZhan/结束组件/结束面板/退出副本")) {
            EXPECT_TRUE(click("背景/LiZhan/顶栏/退出副本"));
        }
        EXPECT_FALSE(shown("LiZhan"));
        EXPECT_GE(record()["历战副本最大通关"].get<int>(), 1) << "the run's stage is kept for the sweep";
        return true;
    }

    // Leaves the dream scene by `button`, with the time service answering the game's clock as the main
    // scene comes back; then waits for the answer and checks the day's reset.
    void leaveDream(const std::string& button) {
        const plat::DateTime back = plat::DateTime{now().seconds + 1};
        timeAt(back);
        ASSERT_TRUE(click(button)) << button;
        ASSERT_EQ(scene(), "SampleScene");
        const std::string expected = back.toInvariant();
        bool answered = false;
        for (int i = 0; i < 2000 && !answered; ++i) {
            answered = record()["离线奖励获取时间"] == expected;
            if (!answered) step(1);
        }
        ASSERT_TRUE(answered) << "no network time " << expected << " after the dream run";
        const json r = record();
        EXPECT_EQ(r["广告时间"], back.date().toInvariant());
        EXPECT_EQ(r["历战副本进入次数"], 5);
        EXPECT_EQ(r["梦境副本进入次数"], 5);
        EXPECT_EQ(settingsValue("自动点击"), 0) << "the new day turns automatic taps off";
    }
    // A dream run in its own scene: a few map nodes, or the whole run on a long day; fights are fought,
    // rests heal, random events take their first choice and shops are left.
    void dreamRun(bool whole) {
        ASSERT_TRUE(click("背景/载入梦境副本"));
        ASSERT_TRUE(toggle("背景/FuBenZaiRu/面板/卡死选中", true));
        ASSERT_TRUE(click("背景/FuBenZaiRu/面板/进入副本"));
        ASSERT_EQ(scene(), "FuBen1") << text("背景/FuBenZaiRu/面板/文本提示");
        ++dreamRuns;
        ASSERT_TRUE(click("FuBen/送宝物/面板/宝物选择先发制人卡片/宝物选择先发制人"));
        const std::string root = "FuBen";
        int nodes = 0;
        for (int action = 0; action < 4000; ++action) {
            if (shown("战斗失败页面")) {
                ++dreamFell;
                return leaveDream(root + "/战斗失败页面/面板/战斗失败退出事件");
            }
            if (shown("ZhanDouChengGong")) {
                const std::string page = root + "/战斗成功页面/ZhanDouChengGong";
                step(kStepsPerFrame);
                const std::string result = text(page + "/结果/结果底板/战斗成功文本");
                if (result.empty()) continue;  // still dealing the rewards
                for (int i = 0; i < 9; ++i)
                    click(page + "/技能列表/内容/ZhandouJiNeng" + std::to_string(i) + "/选择技能");
                if (result == "恭喜你已经通关梦境副本！通关奖励已经发放！") {
                    ++dreamCleared;
                    return leaveDream(page + "/底栏/战斗成功退出事件");
                }
                click(page + "/底栏/战斗成功退出事件");
                continue;
            }
            if (shown("ZhanDou")) {
                step(kStepsPerSecond);
                continue;
            }
            if (shown("XiuXI")) {
                click(root + "/休息事件/XiuXI/恢复生命值按钮");
                click(root + "/休息事件/XiuXI/退出事件");
                continue;
            }
            if (shown("SuiJi")) {
                click(root + "/随机事件/SuiJi/随机事件一按钮");
                if (shown("SuiJi")) click(root + "/随机事件/SuiJi/退出事件");
                continue;
            }
            if (shown("ShanDian")) {
                click(root + "/商店事件/ShanDian/退出");
                continue;
            }
            if (!whole && nodes >= 4) break;
            // The first open node of the map.
            std::string next;
            const json tree = ok({{"op", "tree"}})["tree"];
            if (const json* list = at(tree, root + "/地图/Yuan/视图/内容/预制体父组件"))
                for (const json& n : (*list)["children"])
                    if (n["widgets"].contains("button") && n["widgets"]["button"]["interactable"] == true) {
                        next = n["name"];
                        break;
                    }
            if (next.empty()) {
                step(10);  // the map is still being built
                continue;
            }
            click(root + "/地图/Yuan/视图/内容/预制体父组件/" + next);
            ++nodes;
        }
        ASSERT_TRUE(click(root + "/角色面板/中途退出副本"));
        leaveDream(root + "/退出副本按钮事件/面板/退出事件");
    }
    static int countNodes(const json& n) {
        int c = 1;
        for (const json& ch : n.value("children", json::array())) c += countNodes(ch);
        return c;
    }
    static const json* at(const json& tree, const std::string& path) {
        const json* n = &tree;
        for (size_t start = 0; start <= path.size();) {
            const size_t end = std::min(path.find('/', start), path.size());
            const std::string name = path.substr(start, end - start);
            const json* next = nullptr;
            for (const json& c : (*n)["children"])
                if (c["name"] == name) next = &c;
            if (!next) return nullptr;
            n = next;
            start = end + 1;
        }
        return n;
    }

    // ---- the checks at a day's end -------------------------------------------------------------------

    DayEnd dayEnd(int day) {
        DayEnd e;
        e.day = day;
        e.rss = rssKiB(game->pid());
        e.nodes = countNodes(ok({{"op", "tree"}})["tree"]);
        const std::string text = recordText();
        e.recordSize = text.size();
        std::string why;
        EXPECT_NE(game::loadRecordText(text, &why), nullptr) << "day " << day << ": " << why;
        // The autosave kept writing by itself, and the files it and the last load wrote read back too.
        const std::string save = apptest::readFile(dir.path + "/Save.data");
        EXPECT_NE(save, lastSave) << "day " << day << ": Save.data was not rewritten";
        lastSave = save;
        for (const char* file : {"/Save.data", "/Save.data1"}) {
            why.clear();
            EXPECT_NE(game::decodeSave(apptest::readFile(dir.path + file), &why), nullptr)
                << "day " << day << " " << file << ": " << why;
        }
        const json r = json::parse(text);
        e.stage = r["关卡"].get<int>();
        e.best = r["通关最大关卡数"].get<int>();
        e.rebirths = r["角色技能等级上限"].get<int>();
        EXPECT_GE(e.stage, 1);
        EXPECT_LE(e.stage, 180);
        EXPECT_EQ(r["角色"].size(), size_t(kHeroes));
        EXPECT_EQ(r["礼包"].size(), 11u);
        return e;
    }

    DataDir dir;
    int timePort = 0;
    std::unique_ptr<onlinetest::Services> services;
    std::unique_ptr<apptest::GameProcess> game;
    int64_t steps = 0;
    int dreamRuns = 0, dreamFell = 0, dreamCleared = 0, trialRuns = 0, byHand = 0;
    std::string lastSave;  // Save.data at the end of the day before
};

TEST_F(LongRun, AMonthOfIdlePlayKeepsMemoryFlatAndTheRecordLoadable) {
    game = std::make_unique<apptest::GameProcess>(gameArgs(kStart, true));
    step(1);
    set("新手教程", 9);  // past the tutorial
    // A line of six: the main hero and five companions, each with two skills of the catalogue.
    json heroes = record()["角色"];
    for (int i = 1; i < kHeroes; ++i) {
        json h = heroes[0];
        h["名字"] = "同伴" + std::to_string(i);
        h["技能一"] = (3 * i) % 37;
        h["技能二"] = (3 * i + 1) % 37;
        h["技能三"] = -1;
        h["攻击速度"] = h["基础攻击速度"] = 1.0 + 0.5 * i;
        heroes.push_back(h);
    }
    // Some days' worth of attack already, so that the first day reaches the dream and trial gates.
    for (json& h : heroes) h["攻击力"] = 1e8;
    set("角色", heroes);
    step(1);
    closeOfflinePanel();
    autoTapOn();

    std::vector<DayEnd> days;
    bool reached180 = false;
    for (int day = 1; day <= kDays; ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        const int64_t end = int64_t(day) * kStepsPerDay;
        if (day > 1) {
            // Midnight has passed: the dream run brings the main scene back with the new day.
            dreamRun(dreamDayLong(day));
            if (HasFatalFailure()) return;
            closeOfflinePanel();
            autoTapOn();
        }
        lowPower(!normalModeDay(day));
        const int rebirthsBefore = record()["角色技能等级上限"].get<int>();
        if (day == kBoostDay) {
            // An attack no boss withstands: the line runs up to stage 180, whose kill reincarnates.
            json line = record()["角色"];
            line[0]["攻击力"] = 1e45;
            set("角色", line);
        }
        for (int hour = 0; steps < end; ++hour) {
            step(std::min(kStepsPerHour, end - steps));
            closeOfflinePanel();
            if (day == kBoostDay && !reached180) {
                const json r = record();
                if (r["通关最大关卡数"] == 180 && r["角色技能等级上限"] == rebirthsBefore + 1) {
                    reached180 = true;
                    EXPECT_LT(r["角色"][0]["攻击力"].get<double>(), 1e45) << "the attack was reset";
                }
            }
            if (hour % 2 == 1) upgrades();
            if (hour == 8 && trialDay(day)) trialRuns += trialRun();
            if (hour == 20 && day > 1) byHand += rebirthByHand();
        }
        days.push_back(dayEnd(day));
        const DayEnd& e = days.back();
        std::printf(
            "day %2d  RSS %6ld KiB  record %6zu B  nodes %5d  stage %3d  best %3d  reincarnations %3d\n",
            e.day, e.rss, e.recordSize, e.nodes, e.stage, e.best, e.rebirths);
        std::fflush(stdout);
    }
    std::printf(
        "dream runs %d (%d fell, %d cleared), trial runs %d, reincarnations by hand %d, simulated %lld s\n",
        dreamRuns, dreamFell, dreamCleared, trialRuns, byHand,
        static_cast<long long>(steps / kStepsPerSecond));
    EXPECT_TRUE(reached180) << "the stage-180 kill did not reincarnate";
    EXPECT_GE(dreamRuns, kDays - 1);
    if (kDays >= 20) {
        EXPECT_GE(byHand, 10);
        EXPECT_GE(trialRuns, 3);
    }

#ifndef IDLE_LONGRUN_SANITIZED
    // Flat memory: after the warm-up, the late days may not stand more than 4 MiB above the early ones.
    // A leak of 4 bytes per simulated second (or of one small allocation per autosave, or per frame)
    // adds more than that between day 5 and day 20; allocator noise between days of the same play stays
    // well under it.
    auto maxRss = [&](int from, int to) {
        long m = 0;
        for (const DayEnd& e : days)
            if (e.day >= from && e.day <= to) m = std::max(m, e.rss);
        return m;
    };
    EXPECT_LE(maxRss(20, 30), maxRss(2, 5) + 4 * 1024)
        << "days 2-5 " << maxRss(2, 5) << " KiB, days 20-30 " << maxRss(20, 30) << " KiB";
#endif
    // Nothing piles up in the scene either: each day ends the same way, so the tree differs only by the
    // floating damage numbers of a normal-mode day, a few nodes, while a panel left behind every day or a
    // node kept per hit or per kill would add thousands.
    auto maxNodes = [&](int from, int to) {
        int m = 0;
        for (const DayEnd& e : days)
            if (e.day >= from && e.day <= to) m = std::max(m, e.nodes);
        return m;
    };
    if (kDays >= 20) {
        EXPECT_LE(maxNodes(20, 30), maxNodes(2, 5) + 32);
    }

    // The last state as the game holds it, then as a second process finds it on the same data directory.
    const json last = record();
    ok({{"op", "quit"}});
    EXPECT_EQ(game->wait(60000), 0) << game->errorText().substr(0, 4000);
    game = std::make_unique<apptest::GameProcess>(gameArgs(now(), false));
    EXPECT_EQ(scene(), "SampleScene");
    EXPECT_EQ(onlinetest::withoutPresence(record()), onlinetest::withoutPresence(last));
    ok({{"op", "quit"}});
    EXPECT_EQ(game->wait(60000), 0);
}

}  // namespace
