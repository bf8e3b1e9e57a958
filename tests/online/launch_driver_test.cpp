// The launch scene through the headless driver, with the real login and play-time stand-ins.
#include <gtest/gtest.h>

#include "tests/online/online_fixture.h"

namespace {

using namespace onlinetest;

constexpr const char* kClock = "2026-03-01T10:00:00";
const std::string kLogin = "载入游戏/login";

// Asks the driver for the current scene's name; the tests tell a refused entry ("Launch") from a
// completed one ("SampleScene") by it.
std::string scene(Game& g) {
    return g.req({{"op", "scene"}})["scene"];
}

TEST(Launch, TheFirstLaunchEntersOnlyAfterALoginAndAPlayTimePass) {
    Services s;
    ASSERT_TRUE(s.ready()) << s.log();
    // Declared outside the first game's block so that the second game starts on the directory the
    // first one left behind; with a fresh directory the login would be asked for again.
    apptest::TempDir dir;
    {
        Game g(dir.path, kClock, pointAt(s), false);
        EXPECT_EQ(scene(g), "Launch");
        g.step(1);
        EXPECT_TRUE(g.shown(kLogin));
        EXPECT_NE(g.text("载入游戏/游戏公告面板/游戏公告文本"), "");
        g.click("载入游戏/游戏公告面板/退出更新公告");
        EXPECT_FALSE(g.shown("载入游戏/游戏公告面板"));
        // The login panel covers the enter button; even pressed, it waits for the pass.
        g.click("载入游戏/载入游戏主页面");
        g.step(2);
        EXPECT_EQ(scene(g), "Launch");
        g.click(kLogin + "/卡片/登录");
        ASSERT_TRUE(g.stepUntil([&] { return !g.shown(kLogin); })) << "code 500 hides the panel";
        g.click("载入游戏/载入游戏主页面");
        g.step(2);
        EXPECT_EQ(scene(g), "SampleScene");
        g.quit();
    }
    // Later launches skip the login.
    Game g(dir.path, kClock, pointNowhere(), false);
    g.step(1);
    EXPECT_FALSE(g.shown(kLogin));
    g.click("载入游戏/载入游戏主页面");
    g.step(2);
    EXPECT_EQ(scene(g), "SampleScene");
}

TEST(Launch, FailuresShowTheirPanels) {
    struct Case {
        const char* name;
        std::vector<std::string> services;
        const char* panel;  // shown after the login; empty for none
    };
    const Case cases[] = {
        {"play time refused", {"playtime.rule=deny"}, "o2"},
        {"login refused", {"login.mode=fail"}, "o1"},
        {"profile without unionid", {"login.mode=no_unionid"}, "o1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Services and directory are new for each case, so neither a rule nor a finished login
        // carries over into the next one.
        Services s(c.services);
        ASSERT_TRUE(s.ready()) << s.log();
        apptest::TempDir dir;
        Game g(dir.path, kClock, pointAt(s), false);
        g.step(1);
        g.click(kLogin + "/卡片/登录");
        const std::string panel = kLogin + "/" + c.panel;
        ASSERT_TRUE(g.stepUntil([&] { return g.shown(panel); }));
        // The close button shares its panel's digit: for "o2", substr(1) gives "2" and the path
        // ends in "/o2/对话框/cls2".
        g.click(panel + "/对话框/cls" + std::string(c.panel).substr(1));
        EXPECT_FALSE(g.shown(panel));
        EXPECT_TRUE(g.shown(kLogin)) << "back to the login panel";
        // Closing the failure panel must not count as a pass, so the enter button is tried once
        // more and the scene has to stay put.
        g.click("载入游戏/载入游戏主页面");
        g.step(2);
        EXPECT_EQ(scene(g), "Launch");
    }
}

TEST(Launch, NoAnswerFromTheLoginServiceShowsNothing) {
    apptest::TempDir dir;
    Game g(dir.path, kClock, pointNowhere(), false);
    g.step(1);
    g.click(kLogin + "/卡片/登录");
    // The condition is never true, so this runs to its limit of 500, giving a late failure panel
    // time to appear before its absence is checked.
    g.stepUntil([] { return false; }, 500);
    EXPECT_FALSE(g.shown(kLogin + "/o1"));
    EXPECT_TRUE(g.shown(kLogin));
}

}  // namespace
