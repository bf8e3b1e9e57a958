// Offline progress across two runs of the real game, with the real time endpoint fixed at the times a
// test needs: paid by the formulas, refused when the service is down, nothing for a clock gone back.
#include <gtest/gtest.h>

#include <functional>

#include "battle/number_format.h"
#include "growth/chaos_qi.h"
#include "tests/online/online_fixture.h"

namespace {

using namespace onlinetest;

constexpr const char* kQuit = "2026-03-01T10:00:00";
constexpr const char* kBack = "2026-03-01T18:00:00";  // eight hours later
const std::string kPanel = "背景/离线奖励/面板/";
// The arrays' own inflow, paid once as the main scene starts (levels 3 and 1 of the first run).
const double kStartInflow凡品 = game::聚灵阵产出(3, 0), kStartInflow混沌 = game::聚灵阵产出(1, 0);

std::string dataText(Game& g, int i) {
    return g.text(kPanel + "数据" + std::to_string(i) + "/离线数据文本" + std::to_string(i));
}

// First run: a hero without skills, two spirit arrays and a boss that does not die (unless `more` says
// otherwise); quit once the time service has answered.
void firstRun(const std::string& dir, const Services& at, const std::function<void(Game&)>& more = {}) {
    Game g(dir, kQuit, pointAt(at));
    json heroes = g.record()["角色"];
    heroes[0]["技能一"] = -1;
    g.set("角色", heroes);
    g.set("凡品聚灵阵等级", 3);
    g.set("混沌聚灵阵等级", 1);
    g.set("BOSS最大血量", 1e15);
    g.set("BOSS当前血量", 1e15);
    if (more) more(g);
    ASSERT_TRUE(g.stepUntil([&] { return g.record()["离线奖励获取时间"] == "03/01/2026 10:00:00"; }));
    EXPECT_FALSE(g.shown("背景/离线奖励")) << "no absence at the first start";
    g.quit();
}

TEST(OfflineProgress, EightHoursAwayPayByTheFormulas) {
    apptest::TempDir dir;
    {
        Services at({"time.fixed=2026-03-01T10:00:00"});
        ASSERT_TRUE(at.ready()) << at.log();
        firstRun(dir.path, at);
    }
    Services later({"time.fixed=2026-03-01T18:00:00"});
    ASSERT_TRUE(later.ready()) << later.log();
    Game g(dir.path, kBack, pointAt(later));
    const json before = g.record();
    EXPECT_EQ(g.awaitText(kPanel + "离线时间文本"), "离线8小时0分钟0秒\n获得以下奖励：");
    // 28800 s at an interval of 4: 7200 hits of attack 10; the arrays pay a div 3 × 3 and a div 12 × 1.
    const char* expected[7] = {"72000", "28800", "0", "0", "0", "0", "2400"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dataText(g, i), expected[i]) << i;
    json r = g.record();
    EXPECT_EQ(r["凡品混沌之气"], before["凡品混沌之气"].get<double>() + 28800 + kStartInflow凡品);
    EXPECT_EQ(r["混沌之气"], before["混沌之气"].get<double>() + 2400 + kStartInflow混沌);
    EXPECT_EQ(r["角色"][0]["攻击速度经验"], 10 + 7200);
    EXPECT_EQ(r["BOSS当前血量"], 1e15 - 72000);
    EXPECT_EQ(r["金币"], 1000.0 + 72000);
    EXPECT_EQ(r["存档时间"], "03/01/2026 18:00:00");
    // Present from now on: the presence time follows the network time while the game runs.
    g.step(250);
    EXPECT_EQ(g.record()["存档时间"], "03/01/2026 18:00:05");
    g.click(kPanel + "关闭按钮");
    EXPECT_FALSE(g.shown("背景/离线奖励"));
}

TEST(OfflineReport, EightHoursAwayReportTheRecordsDifferencesAndJoinTheLog) {
    apptest::TempDir dir;
    {
        Services at({"time.fixed=2026-03-01T10:00:00"});
        ASSERT_TRUE(at.ready()) << at.log();
        // A boss the absence beats, at a stage that drops materials, then one it cannot beat.
        firstRun(dir.path, at, [](Game& g) {
            g.set("关卡", 30);
            g.set("通关最大关卡数", 30);
            g.set("BOSS最大血量", 1000);
            g.set("BOSS当前血量", 1000);
        });
    }
    Services later({"time.fixed=2026-03-01T18:00:00"});
    ASSERT_TRUE(later.ready()) << later.log();
    Game g(dir.path, kBack, pointAt(later));
    const json before = g.record();
    EXPECT_EQ(g.awaitText(kPanel + "离线时间文本"), "离线8小时0分钟0秒\n获得以下奖励：");
    const json after = g.record();
    auto diff = [&](const char* f) { return after[f].get<double>() - before[f].get<double>(); };
    auto plus = [](double v) { return "+" + game::数值转换(v, 2); };
    ASSERT_EQ(after["关卡"], 31);
    // The panel's own texts are as they always were; the report comes under them.
    EXPECT_EQ(dataText(g, 0), "72000");
    const std::string want =
        "本次离线收获：\n金币 " + plus(diff("金币")) + "\n第30关 → 第31关，击败BOSS 1次\n混沌之气 凡品" +
        plus(diff("凡品混沌之气") - kStartInflow凡品) + "  混沌" + plus(diff("混沌之气") - kStartInflow混沌) +
        "\n兽肉" + plus(diff("兽肉")) + "  魂晶" + plus(diff("魂晶")) + "  精魄" + plus(diff("精魄")) +
        "\n钻石" + plus(diff("钻石")) + "  攻击丹制作材料" + plus(diff("攻击丹制作材料")) +
        "  中级疾风丹制作材料" + plus(diff("中级疾风丹制作材料"));
    EXPECT_EQ(g.text(kPanel + "离线收获文本"), want);
    EXPECT_EQ(diff("金币"), 72000 + 1) << "the whole kill pays its health and one more";

    // The log lives in a file of its own: the save knows nothing of it.
    const std::string logFile = apptest::readFile(dir.file("offline_log.json"));
    EXPECT_NE(logFile.find("\"秒\":28800"), std::string::npos) << logFile;
    EXPECT_EQ(g.record().dump().find("28800"), std::string::npos);
    g.click(kPanel + "关闭按钮");
    g.click("背景/载入设置面板");
    g.click("背景/设置/面板/打开离线记录");
    g.step();
    EXPECT_EQ(g.text("背景/离线记录/面板/离线记录0/文本"),
              "03月01日 18:00 离线8小时0分钟0秒\n金币" + plus(diff("金币")) +
                  "  击败BOSS 1次  第31关  混沌之气" + plus(28800 + 2400));
    EXPECT_FALSE(g.shown("背景/离线记录/面板/离线记录1"));
}

TEST(OfflineProgress, WithTheTimeServiceDownThePanelSaysSoAndNothingIsPaid) {
    apptest::TempDir dir;
    {
        Services at({"time.fixed=2026-03-01T10:00:00"});
        ASSERT_TRUE(at.ready()) << at.log();
        firstRun(dir.path, at);
    }
    Game g(dir.path, kBack, pointNowhere());
    const json before = g.record();
    EXPECT_EQ(g.awaitText(kPanel + "离线时间文本"), "联网时间获取失败！请检查网络。");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dataText(g, i), "0") << i;
    json r = g.record();
    for (const char* f : {"金币", "BOSS当前血量", "广告时间"}) EXPECT_EQ(r[f], before[f]) << f;
    EXPECT_EQ(r["凡品混沌之气"], before["凡品混沌之气"].get<double>() + kStartInflow凡品);
    EXPECT_EQ(r["混沌之气"], before["混沌之气"].get<double>() + kStartInflow混沌);
    EXPECT_EQ(r["角色"][0]["攻击速度经验"], before["角色"][0]["攻击速度经验"]);
    // The device's clock keeps the presence time up instead, so the next start pays nothing for this run.
    g.step(100);
    EXPECT_EQ(g.record()["存档时间"], "03/01/2026 18:00:02");
}

TEST(OfflineProgress, ATimeBeforeTheLastPresencePaysNothing) {
    apptest::TempDir dir;
    {
        Services at({"time.fixed=2026-03-01T10:00:00"});
        ASSERT_TRUE(at.ready()) << at.log();
        firstRun(dir.path, at);
    }
    // The device says eight hours passed; the network says the clock went back an hour.
    Services earlier({"time.fixed=2026-03-01T10:00:00", "time.offset_seconds=-3600"});
    ASSERT_TRUE(earlier.ready()) << earlier.log();
    Game g(dir.path, kBack, pointAt(earlier));
    const json before = g.record();
    ASSERT_TRUE(g.stepUntil([&] { return g.record()["离线奖励获取时间"] == "03/01/2026 09:00:00"; }));
    g.step(5);
    EXPECT_FALSE(g.shown("背景/离线奖励"));
    json r = g.record();
    for (const char* f : {"金币", "BOSS当前血量", "存档时间"}) EXPECT_EQ(r[f], before[f]) << f;
    EXPECT_EQ(r["凡品混沌之气"], before["凡品混沌之气"].get<double>() + kStartInflow凡品);
}

TEST(BackKey, TwiceWithinTwoSecondsSavesAndQuitsThreeSecondsApartOnlyTips) {
    apptest::TempDir dir;
    Game g(dir.path, kQuit, pointNowhere());
    g.set("钻石", 77);
    EXPECT_EQ(g.req({{"op", "back"}})["ok"], true);
    g.step(1);
    EXPECT_EQ(g.text("文本提示文本"), "再次点击退出游戏!");
    g.step(150);  // three seconds: the first press has lapsed
    g.req({{"op", "back"}});
    g.step(1);
    EXPECT_EQ(g.text("文本提示文本"), "再次点击退出游戏!");
    EXPECT_EQ(g.req({{"op", "scene"}})["scene"], "SampleScene") << "still playing";
    g.step(50);
    g.req({{"op", "back"}});
    g.req({{"op", "step"}, {"n", 1}});
    EXPECT_EQ(g.process().wait(), 0) << "the second press within two seconds quits";
    EXPECT_NE(apptest::readFile(dir.file("Save.data")), "");
}

}  // namespace
