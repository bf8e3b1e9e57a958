// The trial in the real main scene, played through the in-process headless driver: the gate, the
// entry panel's rows and choices, refusals that change nothing, entering, sweeping, whole runs, leaving
// mid-run, and the layout of every trial screen.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>

#include "platform/node.h"
#include "platform/widgets.h"
#include "state/registries.h"
#include "tests/common/notation.h"
#include "trial_fixture.h"

namespace {

using namespace trialtest;
using game::历战副本;

constexpr double kOneHitKill = 1e60;

// Plays the trial the way a player does, by clicks and presses in the loaded scene, and looks at
// the run through null-safe helpers because the panel comes and goes during a test.
class TrialEntry : public SceneTest {
  protected:
    // Party heroes 1..5 of a roster of 6; returns after the run panel took over.
    void enterWith(double attack, double interval) {
        roster(6, attack, interval);
        openEntry();
        // Hero 0 stays out, so a roster index and a party slot never coincide.
        for (int i = 1; i <= 5; ++i) choose(i);
        press(std::string(kEntry) + "/进入副本");
        // A fatal assertion in a helper leaves the helper but not the test that called it.
        ASSERT_NE(run(), nullptr);
    }
    // False when there is no run as well, so loops may ask before the panel exists or after it has
    // gone.
    bool rewardShown() { return run() && run()->奖励组件->activeSelf(); }
    bool endShown() { return run() && run()->结束组件->activeSelf(); }
    // Gives -1 when the entry panel is not open, which keeps that apart from an open panel with
    // nobody chosen.
    int partyChosen() { return game::ZaiRu::instance ? int(game::ZaiRu::instance->传入角色.size()) : -1; }
};

TEST_F(TrialEntry, GateBelowStage35ShowsTheTipAndOpensNothing) {
    set("通关最大关卡数", 34);
    // The stage count is set to 34, one below the gate, so the test sits right on its edge.
    click("背景/载入历战副本");
    EXPECT_EQ(text("文本提示文本"), "历战副本暂未解锁，通关35关后解锁历战副本！");
    EXPECT_EQ(found("ZaiRu"), 0);
    // A refused tap must not register the panel's key either, or later lookups would find a panel
    // that was never opened.
    EXPECT_EQ(game::预制体::查找("历战副本进入"), nullptr);
}

TEST_F(TrialEntry, PanelListsTheRosterARowAFrameAndShowsTheDay) {
    roster(3);
    set("历战副本最大通关", 12);
    set("通关最大关卡数", 40);
    click("背景/载入历战副本");
    ASSERT_NE(node(kEntry), nullptr);
    EXPECT_EQ(game::预制体::查找("历战副本进入"), node(kEntry));
    // The menu registers both keys together: the entry panel's and the one the run will use.
    EXPECT_NE(game::预制体::查找("历战副本"), nullptr);
    // One row a frame: a step of 0.02 s holds at most two frames.
    EXPECT_LE(found("ZaiRuJueSe1") + found("ZaiRuJueSe2"), 1);
    step(10);
    EXPECT_EQ(found("ZaiRuJueSe2"), 1);
    // Three heroes take the rows 0 to 2; a row 3 would mean the list ran past the roster.
    EXPECT_EQ(found("ZaiRuJueSe3"), 0);
    EXPECT_EQ(text(std::string(kEntry) + "/副本信息/选中人数文本"), "当前选中人数:0/5");
    EXPECT_EQ(text(std::string(kEntry) + "/副本信息/副本进入次数"), "当日进入次数:5");
    EXPECT_EQ(text(std::string(kEntry) + "/副本信息/今日历战最大通关层数文本"), "今日最大通关层数:12");
    EXPECT_EQ(text(row(0) + "/角色名文本"), "角色:主角");
    EXPECT_EQ(text(row(2) + "/角色名文本"), "角色:英雄2");
    EXPECT_EQ(text(row(2) + "/等级文本"), "等级:0");
    EXPECT_EQ(text(row(2) + "/成长值文本"), "成长值:1.00");
    EXPECT_EQ(text(row(2) + "/攻击力文本"), "攻击力:300");
    EXPECT_EQ(text(row(2) + "/攻击速度文本"), "攻击速度:4.00");
    EXPECT_EQ(text(row(2) + "/选中角色/Text"), "选中");
    // A second tap on the menu button while the panel is open does not open another.
    click("背景/载入历战副本");
    EXPECT_EQ(found("ZaiRu"), 1);
}

TEST_F(TrialEntry, ChoosingKeepsTheOrderAndAllowsFiveAtMost) {
    roster(8);
    openEntry();
    // An order that is neither rising nor falling shows that the list follows the taps and not the
    // roster.
    for (int i : {3, 0, 7, 1, 5}) choose(i);
    EXPECT_EQ(game::ZaiRu::instance->传入角色, (std::vector<int>{3, 0, 7, 1, 5}));
    EXPECT_EQ(text(row(7) + "/选中角色/Text"), "<color=#FF0000>取消选中</color>");
    EXPECT_EQ(text(std::string(kEntry) + "/副本信息/选中人数文本"), "当前选中人数:5/5");
    // The sixth tap is refused with a message and leaves the five chosen as they were.
    choose(2);
    EXPECT_EQ(message(), "上阵人数已达到五人！");
    EXPECT_EQ(partyChosen(), 5);
    // Unchoosing the second keeps the others in order and frees a place.
    choose(0);
    // Tapping a chosen hero again takes it out, and the ones behind it move up a place.
    EXPECT_EQ(game::ZaiRu::instance->传入角色, (std::vector<int>{3, 7, 1, 5}));
    EXPECT_EQ(text(row(0) + "/选中角色/Text"), "选中");
    // The freed place is filled at the end, not where hero 0 stood.
    choose(2);
    EXPECT_EQ(game::ZaiRu::instance->传入角色, (std::vector<int>{3, 7, 1, 5, 2}));

    press(std::string(kEntry) + "/进入副本");
    // The order survives the change of panels: the first chosen becomes slot 0 and the late hero 2
    // slot 4.
    ASSERT_EQ(历战副本::角色.size(), 5u);
    EXPECT_EQ(历战副本::角色[0].名字, "英雄3");
    EXPECT_EQ(历战副本::角色[4].名字, "英雄2");
}

TEST_F(TrialEntry, RowsPastTheListScrollIntoView) {
    roster(12);
    openEntry();
    EXPECT_EQ(found("ZaiRuJueSe11"), 0) << "below the list until scrolled";
    EXPECT_EQ(found("ZaiRuJueSe0"), 1);
    // Zero is the bottom end of the scrollbar. The step after it lets the rows follow the new
    // value.
    node(std::string(kEntry) + "/滑动条")->scrollbar()->setValue(0);
    step();
    EXPECT_EQ(found("ZaiRuJueSe11"), 1);
    EXPECT_EQ(found("ZaiRuJueSe0"), 0);
    // The row scrolled into view must still choose its own roster index, 11, and not its place on
    // the screen.
    choose(11);
    EXPECT_EQ(game::ZaiRu::instance->传入角色, (std::vector<int>{11}));
}

TEST_F(TrialEntry, EnteringRefusedChangesNothing) {
    roster(6);
    openEntry();
    // One case is a full party without entries, one has both faults, and one has only a short
    // party. The middle one fixes which message wins.
    struct Case {
        const char* name;
        int entries;
        int chosen;
        const char* message;
    };
    // The entry count is checked before the party.
    const Case cases[] = {
        {"no entries left", 0, 5, "副本进入次数不足！"},
        {"no entries and a short party", 0, 2, "副本进入次数不足！"},
        {"four chosen", 5, 4, "副本上阵人数不足五人！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("历战副本进入次数", c.entries);
        while (partyChosen() > 0) choose(game::ZaiRu::instance->传入角色.back());
        // The choice is rebuilt from empty in each pass, so no case inherits the party of the one
        // before.
        for (int i = 0; i < c.chosen; ++i) choose(i);
        // Taken after the set-up and just before the press, as text of the whole record, so a
        // change in any field would show and not just in the expected ones.
        const std::string before = recordText();
        press(std::string(kEntry) + "/进入副本");
        EXPECT_EQ(recordText(), before);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(run(), nullptr);
        EXPECT_NE(node(kEntry), nullptr);
        step();
    }
}

TEST_F(TrialEntry, EnteringStartsTheRunAndSpendsOneEntry) {
    enterWith(10, 4);
    // The entry is spent at the moment of entering, from 5 to 4, not when the run ends.
    EXPECT_EQ(record()["历战副本进入次数"], 4);
    step();
    EXPECT_EQ(node(kEntry), nullptr);
    ASSERT_NE(node(kRun), nullptr);
    // The run's key now leads to the live panel, while the entry panel's key has gone along with
    // its node.
    EXPECT_EQ(game::预制体::查找("历战副本"), node(kRun));
    EXPECT_EQ(game::预制体::查找("历战副本进入"), nullptr);
    EXPECT_EQ(text(std::string(kRun) + "/顶栏/当前关卡文本"), "当前关卡1");
}

TEST_F(TrialEntry, SweepPaysTheDaysBestAndRefusesWithoutBestOrEntries) {
    roster(2);
    openEntry();
    // With neither a best stage nor entries, the best stage is reported.
    set("历战副本进入次数", 0);
    std::string before = recordText();
    press(std::string(kEntry) + "/扫荡副本");
    EXPECT_EQ(recordText(), before);
    EXPECT_EQ(message(), "今日并未进入历战副本，无法扫荡。");

    set("历战副本最大通关", 50);
    before = recordText();
    press(std::string(kEntry) + "/扫荡副本");
    EXPECT_EQ(recordText(), before);
    EXPECT_EQ(message(), "副本次数不足！扫荡失败。");

    set("历战副本进入次数", 3);
    // Three entries allow three sweeps, counted down to 2, 1 and 0; the fourth press after the
    // loop must be refused.
    for (int sweep = 0; sweep < 3; ++sweep) {
        const json was = record();
        press(std::string(kEntry) + "/扫荡副本");
        const json now = record();
        const int pills = int(now["技能丹"]) - int(was["技能丹"]);
        // The pills are drawn between 70 percent of the best stage and the whole of it: 35 to 50
        // for a best of 50.
        EXPECT_GE(pills, 35);
        EXPECT_LE(pills, 50);
        // The clear qi is not drawn: 2000 for each stage of the best, so 50 × 2000 = 100000.
        EXPECT_EQ(double(now["清源之气"]) - double(was["清源之气"]), 100000);
        EXPECT_EQ(now["历战副本进入次数"], 2 - sweep);
        // A sweep uses the best stage but does not change it, so later sweeps pay at the same
        // rate.
        EXPECT_EQ(now["历战副本最大通关"], 50);
        EXPECT_EQ(message(), "扫荡成功！获得技能丹:" + std::to_string(pills) + "个，清源之气:100000。");
        EXPECT_EQ(text(std::string(kEntry) + "/副本信息/副本进入次数"),
                  "当日进入次数:" + std::to_string(2 - sweep));
    }
    press(std::string(kEntry) + "/扫荡副本");
    EXPECT_EQ(message(), "副本次数不足！扫荡失败。");
}

TEST_F(TrialEntry, TheSweepTipNamesItsAmountsInTheChosenNotation) {
    roster(2);
    openEntry();
    // A best of 20000 pays 14000 to 20000 pills, drawn, and 4e7 clear qi.
    set("历战副本最大通关", 20000);
    set("历战副本进入次数", 3);
    // The patterns leave room for the drawn pills alone. In the two short forms the range of 14000
    // to 20000 reads 1.40 to 2.00, so the upper end needs its own alternative.
    struct Case {
        game::记法 notation;
        const char* pattern;
    } cases[] = {
        {game::记法::标准, "扫荡成功！获得技能丹:(1[4-9]|20)[0-9]{3}个，清源之气:40000000。"},
        {game::记法::简洁, "扫荡成功！获得技能丹:(1\\.[4-9][0-9]|2\\.00)万个，清源之气:4000万。"},
        {game::记法::科学, "扫荡成功！获得技能丹:(1\\.[4-9][0-9]|2\\.00)e4个，清源之气:4\\.00e7。"},
    };
    for (const Case& c : cases) {
        // Bound to the loop body, so each notation holds for the press and for the message it
        // produces.
        drivertest::记法之下 n(c.notation);
        press(std::string(kEntry) + "/扫荡副本");
        // regex_match has to fit the whole message, so extra text before or after it fails too.
        EXPECT_TRUE(std::regex_match(message(), std::regex(c.pattern))) << message();
    }
}

// For a best of 1 the lower end, 0.7, falls below a whole pill, so a sweep may give none but never
// more than one.
TEST_F(TrialEntry, SweepOfBestStageOneGivesAtMostOnePill) {
    roster(2);
    openEntry();
    set("历战副本最大通关", 1);
    set("历战副本进入次数", 40);
    std::set<int> pills;
    for (int i = 0; i < 40; ++i) {
        const int was = record()["技能丹"];
        press(std::string(kEntry) + "/扫荡副本");
        pills.insert(int(record()["技能丹"]) - was);
    }
    // Forty sweeps give the empty result many chances to turn up.
    EXPECT_TRUE(pills.count(0));
    // A set is ordered, so its last element is the largest gain seen.
    EXPECT_LE(*pills.rbegin(), 1);
    // Compared with the record's total and not with a gain, so it also relies on the record
    // starting without clear qi.
    EXPECT_DOUBLE_EQ(double(record()["清源之气"]), 40 * 2000);
}

TEST_F(TrialEntry, MessageLineClearsAfterOneHundredFrames) {
    roster(2);
    openEntry();
    press(std::string(kEntry) + "/进入副本");
    ASSERT_EQ(message(), "副本上阵人数不足五人！");
    // Counted from right after the press. The loops below move by single ticks because a whole
    // step may hold two frames and could jump over the edge between 99 and 100.
    const int64_t from = engine_->loop().frames();
    while (engine_->loop().frames() - from < 99) engine_->loop().advanceTicks(1);
    EXPECT_EQ(message(), "副本上阵人数不足五人！");
    while (engine_->loop().frames() - from < 100) engine_->loop().advanceTicks(1);
    EXPECT_EQ(message(), "");
}

TEST_F(TrialEntry, ClosingForgetsTheChoiceAndBothKeys) {
    roster(6);
    openEntry();
    choose(1);
    // Closing has to drop the choice and both registered keys and leave the entry unspent; the
    // reopened panel then starts with an empty party.
    click(std::string(kEntry) + "/关闭按钮");
    EXPECT_EQ(node(kEntry), nullptr);
    EXPECT_EQ(game::预制体::查找("历战副本进入"), nullptr);
    EXPECT_EQ(game::预制体::查找("历战副本"), nullptr);
    EXPECT_EQ(record()["历战副本进入次数"], 5);
    openEntry();
    EXPECT_EQ(partyChosen(), 0);
}

TEST_F(TrialEntry, TimerEndsTheRunAfterExactly1501Steps) {
    enterWith(10, 4);
    // The count begins when enterWith returns, so a step added to that helper would shift both
    // checks.
    step(1500);
    EXPECT_FALSE(endShown());
    // Nothing is recorded during the run; the best stage is written when it ends.
    EXPECT_EQ(record()["历战副本最大通关"], 0);
    step(1);
    EXPECT_TRUE(endShown());
    EXPECT_EQ(record()["历战副本最大通关"], 1);
    EXPECT_EQ(text(std::string(kRun) + "/结束组件/结束面板/战斗结束累计获得文本"),
              "累计获得清源之气:0\n累计获得技能丹:0");
    click(std::string(kRun) + "/结束组件/结束面板/退出副本");
    EXPECT_EQ(node(kRun), nullptr);
    // The party is static and outlives the panel's node, so leaving has to empty it explicitly.
    EXPECT_TRUE(历战副本::角色.empty());
    EXPECT_EQ(game::预制体::查找("历战副本"), nullptr);
}

TEST_F(TrialEntry, SeededRunReachesStage180AndPaysEveryKill) {
    enterWith(kOneHitKill, 0.1);
    const json was = record();
    int kills = 0;
    // The guard turns a run that never ends into a failed assertion below instead of an endless
    // loop.
    for (int guard = 0; guard < 20000 && !endShown(); ++guard) {
        step();
        if (rewardShown()) {
            ++kills;
            press(std::string(kRun) + "/奖励组件/奖励面板/奖励获得1");
        }
    }
    ASSERT_TRUE(endShown());
    // 179 kills lead from stage 1 to stage 180, which ends the run without offering a reward.
    EXPECT_EQ(kills, 179);
    const json now = record();
    EXPECT_EQ(now["历战副本最大通关"], 180);
    const game::LiZhan& z = *run();
    // A lower bound, since a reward may raise the drop during the run: 179 × 2000 = 358000 is what
    // the starting rate pays.
    EXPECT_GE(z.清源之气累计掉落数量, 179 * 2000);
    // What the run counted for display must equal what the record really gained, so no kill is
    // paid twice or left out.
    EXPECT_EQ(double(now["清源之气"]) - double(was["清源之气"]), z.清源之气累计掉落数量);
    EXPECT_EQ(int(now["技能丹"]) - int(was["技能丹"]), z.技能丹累计掉落);
    EXPECT_GT(z.技能丹累计掉落, 0);
    // A kill gives one pill at most, so the number of kills is the ceiling.
    EXPECT_LE(z.技能丹累计掉落, 179);
    EXPECT_EQ(text(std::string(kRun) + "/结束组件/结束面板/战斗结束累计获得文本"),
              "累计获得清源之气:" + std::to_string(z.清源之气累计掉落数量) +
                  "\n累计获得技能丹:" + std::to_string(z.技能丹累计掉落));
    EXPECT_EQ(now["历战副本进入次数"], 4);
}

TEST_F(TrialEntry, LeavingMidRunKeepsWhatWasPaidAndNothingMore) {
    enterWith(kOneHitKill, 0.5);
    const json was = record();
    int kills = 0;
    while (kills < 3) {
        step();
        if (rewardShown()) {
            ++kills;
            press(std::string(kRun) + "/奖励组件/奖励面板/奖励获得1");
        }
    }
    // A tenth of a second, well inside the half-second interval: the fight is running again, but a
    // fourth kill has not happened.
    step(5);
    ASSERT_TRUE(run()->是否战斗);
    // Copied out before the click, because the run and its counters are gone after it.
    const int paidQi = run()->清源之气累计掉落数量, paidPills = run()->技能丹累计掉落;
    click(std::string(kRun) + "/顶栏/退出副本");
    EXPECT_EQ(node(kRun), nullptr);
    EXPECT_EQ(run(), nullptr);
    EXPECT_TRUE(历战副本::角色.empty());
    EXPECT_EQ(game::预制体::查找("历战副本"), nullptr);

    // Paid once per kill, nothing after the leave; the entry stays spent and no best stage is claimed.
    step(600);
    // Twelve seconds at two attacks a second would have brought more kills if a timer had survived
    // the leave.
    const json now = record();
    EXPECT_EQ(double(now["清源之气"]) - double(was["清源之气"]), paidQi);
    EXPECT_EQ(int(now["技能丹"]) - int(was["技能丹"]), paidPills);
    EXPECT_EQ(now["历战副本进入次数"], 4);
    // The best stage is claimed by the end of a run, and leaving early is not such an end.
    EXPECT_EQ(now["历战副本最大通关"], 0);

    // The autosave carried it to the file: a reload of the scene reads the same.
    engine_->loadScene(game::kMainScene);
    step();
    const json reloaded = record();
    EXPECT_EQ(reloaded["清源之气"], now["清源之气"]);
    EXPECT_EQ(reloaded["技能丹"], now["技能丹"]);
    EXPECT_EQ(reloaded["历战副本进入次数"], 4);

    // The menu registers both keys anew and a second run can start.
    openEntry();
    for (int i = 1; i <= 5; ++i) choose(i);
    press(std::string(kEntry) + "/进入副本");
    EXPECT_NE(run(), nullptr);
    // From 4 to 3: the second run spends its own entry, and the abandoned one is not given back.
    EXPECT_EQ(record()["历战副本进入次数"], 3);
}

TEST_F(TrialEntry, PauseButtonIsIgnoredWhileTheRewardShows) {
    enterWith(kOneHitKill, 1);
    while (!rewardShown()) step();
    press(std::string(kRun) + "/停止战斗");
    // The button toggles, so one press on a stopped fight would start it; while the reward shows,
    // it has to do nothing.
    EXPECT_FALSE(run()->是否战斗);
    EXPECT_TRUE(rewardShown());
    press(std::string(kRun) + "/奖励组件/奖励面板/奖励获得2");
    EXPECT_TRUE(run()->是否战斗);
    // The same button pauses again once the choice is made, so the refusal ended with the panel.
    press(std::string(kRun) + "/停止战斗");
    EXPECT_FALSE(run()->是否战斗);
    step();
    EXPECT_EQ(text(std::string(kRun) + "/停止战斗/暂停开始文本"), "开始战斗");
}

TEST_F(TrialEntry, ScreensFitThePortraitCanvasWithReadableTexts) {
    roster(12);
    openEntry();
    for (int i = 1; i <= 5; ++i) choose(i);
    std::set<std::string> names;
    // Held in a std::function and captured by reference so that it can call itself. It hands down
    // the absolute position, because each rect is relative to its parent.
    std::function<void(const plat::Node&, float, float)> walk = [&](const plat::Node& n, float x, float y) {
        // A hidden node takes its whole subtree with it: neither its place is checked nor its name
        // collected.
        if (!n.activeSelf()) return;
        const float ax = x + n.rect().x, ay = y + n.rect().y;
        EXPECT_GE(ax, 0) << n.path();
        EXPECT_GE(ay, 0) << n.path();
        EXPECT_LE(ax + n.rect().w, 1080) << n.path();
        EXPECT_LE(ay + n.rect().h, 1920) << n.path();
        if (n.text()) {
            EXPECT_GE(n.text()->fontSize(), 28) << n.path();
        }
        // Collecting names along the way means that a field found below is present and active, and
        // has passed the bounds check.
        names.insert(n.name());
        for (const auto& c : n.children()) walk(*c, ax, ay);
    };
    walk(*node(kEntry), 0, 0);
    for (const char* field :
         {"ZaiRu", "选中人数文本", "副本进入次数", "今日历战最大通关层数文本", "提示文本", "滑动条",
          "坐标标识", "扫荡副本", "进入副本", "关闭按钮", "ZaiRuJueSe0", "角色名文本", "等级文本",
          "成长值文本", "攻击力文本", "攻击速度文本", "选中角色", "Text"})
        EXPECT_TRUE(names.count(field)) << field;

    press(std::string(kEntry) + "/进入副本");
    // 620 steps are 12.4 seconds. With attacks every 4 seconds the third round came at 12, and its
    // numbers, which live a second, are still rising.
    step(620);  // a floating number on its way up
    game::LiZhan& z = *run();
    z.显示角色属性();
    // Opens panels that do not normally show together, so a single walk covers them all. No step
    // follows that could close them again.
    z.奖励组件->setActive(true);
    z.结束组件->setActive(true);
    // Emptied so that a name seen on the entry panel cannot stand in for one the run panel lacks.
    names.clear();
    walk(*node(kRun), 0, 0);
    for (const char* field : {"LiZhan",
                              "BOSS图像",
                              "角色组件0",
                              "角色组件4",
                              "角色属性组件",
                              "奖励组件",
                              "结束组件",
                              "BOSS图片组件",
                              "血量百分比",
                              "凡品混沌之气文本",
                              "灵品混沌之气文本",
                              "圣品混沌之气文本",
                              "仙品混沌之气文本",
                              "神品混沌之气文本",
                              "混沌之气文本",
                              "攻击力加成文本",
                              "伤害加成文本",
                              "攻击伤害加成文本",
                              "点击伤害加成文本",
                              "灵气获得加成文本",
                              "攻击速度加成文本",
                              "BOSS血量文本",
                              "BOSS易伤层数文本",
                              "BOSS剩余时间文本",
                              "清源之气掉落数量文本",
                              "清源之气累计掉落数量文本",
                              "技能丹掉落概率文本",
                              "技能丹累计掉落文本",
                              "BOSS时间限制文本",
                              "当前关卡文本",
                              "暂停开始文本",
                              "战斗结束累计获得文本",
                              "停止战斗",
                              "奖励获得1",
                              "奖励获得3",
                              "退出副本",
                              "显示角色属性",
                              "关闭角色属性",
                              "伤害数字"})
        EXPECT_TRUE(names.count(field)) << field;
}

}  // namespace
