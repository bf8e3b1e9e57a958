// Roster management: dismissal with its refunds and refusals, the line toggle, and renaming.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "roster/hero_ref.h"
#include "roster/recruit.h"
#include "state/save_codec.h"
#include "tests/common/notation.h"
#include "tests/roster/roster_fixture.h"

namespace {

using rostertest::RosterTest;
using rostertest::英雄;

// The rows fit two rules. Meat is a tenth of the growth, rounded with halves going to the even
// number and at least 1: 15 gives 1.5 and pays 2, 25 gives 2.5 and also pays 2, 0.8 still pays 1.
// Pills are half the skill levels above the best stage, rounded down: with best 5, level 12 is 7
// above and pays 3, while levels -1 and 5 add nothing.
TEST_F(RosterTest, DismissalShowsAndPaysTheRefund) {
    struct Case {
        double growth;
        int best, l1, l2, l3;
        const char* meatText;
        const char* pillText;
        double meat;
        int pills;
    } cases[] = {
        {0.8, 1, 0, 0, 0, "+1", "+0", 1, 0},
        {14.9, 1, 0, 0, 0, "+1", "+0", 1, 0},
        {15, 1, 0, 0, 0, "+2", "+0", 2, 0},
        {25, 1, 0, 0, 0, "+2", "+0", 2, 0},
        {20, 10, 15, 3, 12, "+2", "+3", 2, 3},
        {7, 5, 12, -1, 5, "+1", "+3", 1, 3},
        {123456.7, 1, 1, 1, 1, "+12346", "+0", 12346, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.growth);
        game::角色 h = 英雄("甲", c.growth);
        h.技能一等级 = c.l1;
        h.技能二等级 = c.l2;
        h.技能三等级 = c.l3;
        // The main hero takes index 0, so 甲 is at index 2, between two heroes who must both
        // survive the dismissal.
        roster({英雄("乙"), h, 英雄("丙")});
        rec().通关最大关卡数 = c.best;
        rec().兽肉 = 10;
        rec().技能丹 = 4;
        // Seeded so that the check after the dismissal can tell a cleared damage tally from one
        // that was empty all along.
        game::zhandou::instance->伤害计算 = {{"甲", 3}};
        step();
        clearTip();

        EXPECT_TRUE(click(row(2) + "出售按钮"));
        EXPECT_TRUE(shown("背景/chushouyongbing"));
        EXPECT_EQ(text(std::string(kDialog) + "角色名"), "甲");
        EXPECT_EQ(text(std::string(kDialog) + "返还/技能秘典"), c.meatText);
        EXPECT_EQ(text(std::string(kDialog) + "返还/获得的技能丹文本"), c.pillText);
        EXPECT_EQ(text(std::string(kDialog) + "返还/兽肉"), "10");
        EXPECT_EQ(game::chushouyongbing::instance->角色, 2);
        EXPECT_FALSE(click(row(1) + "出售按钮")) << "the overview takes no touches while the dialog is open";
        // Changed while the dialog is open, so the payout below must be added to the current stock
        // and not to the 10 seen at opening. 12.5 is exact in binary, which lets the sum be
        // compared with plain equality.
        rec().兽肉 = 12.5;
        step();
        EXPECT_EQ(text(std::string(kDialog) + "返还/兽肉"), "12.5") << "the meat line follows every frame";

        EXPECT_TRUE(click(std::string(kDialog) + "确定出售"));
        EXPECT_EQ(names(), (std::vector<std::string>{"主角", "乙", "丙"}));
        EXPECT_EQ(rec().兽肉, 12.5 + c.meat);
        EXPECT_EQ(rec().技能丹, 4 + c.pills);
        EXPECT_TRUE(game::zhandou::instance->伤害计算.empty());
        EXPECT_EQ(tip(), "出售成功");
        EXPECT_FALSE(shown("背景/chushouyongbing"));
        // -1 marks a dialog with no hero chosen.
        EXPECT_EQ(game::chushouyongbing::instance->角色, -1);
        EXPECT_TRUE(click(row(1) + "上下阵按钮")) << "the overview takes touches again";
    }
}

TEST_F(RosterTest, TheDismissalRefundsReadInTheChosenNotation) {
    // A tenth of 123456.7 is 12345.67, paid as 12346, a figure long enough for the three notations
    // to differ. The stock of 56789 also tests rounding: 5.6789 must show as 5.68, where cutting
    // it off would show 5.67.
    game::角色 h = 英雄("甲", 123456.7);
    h.技能一等级 = 25001;  // (25001 - 1) / 2 pills back
    roster({英雄("乙"), h});
    rec().通关最大关卡数 = 1;
    rec().兽肉 = 56789;
    step();
    ASSERT_TRUE(click(row(2) + "出售按钮"));
    const std::string back = std::string(kDialog) + "返还/";
    struct Case {
        game::记法 notation;
        const char *meat, *pills, *stock;
    } cases[] = {
        {game::记法::标准, "+12346", "+12500", "56789"},
        {game::记法::简洁, "+1.23万", "+1.25万", "5.68万"},
        {game::记法::科学, "+1.23e4", "+1.25e4", "5.68e4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.notation));
        drivertest::记法之下 n(c.notation);
        // Opens the dialog on the same hero again under each notation. No step() follows, so the
        // texts are checked as they stand right after the call.
        game::chushouyongbing::instance->出售(2);
        EXPECT_EQ(text(back + "技能秘典"), c.meat);
        EXPECT_EQ(text(back + "获得的技能丹文本"), c.pills);
        EXPECT_EQ(text(back + "兽肉"), c.stock);
    }
}

TEST_F(RosterTest, CancelledDismissalChangesNothing) {
    roster({英雄("甲")});
    step();
    // Comparing the whole state as text also catches changes to fields this test does not name.
    const std::string before = json();
    EXPECT_TRUE(click(row(1) + "出售按钮"));
    EXPECT_TRUE(click(std::string(kDialog) + "取消出售"));
    EXPECT_FALSE(shown("背景/chushouyongbing"));
    EXPECT_EQ(game::chushouyongbing::instance->角色, -1);
    EXPECT_EQ(json(), before);
}

TEST_F(RosterTest, DismissalRefusalsShowTheirTipAndChangeNothing) {
    game::chushouyongbing& d = *game::chushouyongbing::instance;
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* tip;
        bool dialogAfter;
    } cases[] = {
        {"a locked hero's card", [&] { click(row(1) + "出售按钮"); }, "角色已锁定，无法遣散！请解锁后遣散。",
         false},
        {"confirming an idle dialog", [&] { d.quedingchushou(); }, "出售失败，出错代码-1", false},
        {"a hero locked while the dialog was open",
         [&] {
             d.出售(2);
             // 乙 was unlocked when the dialog opened, so the check made at opening has already
             // passed. Confirming must look at the lock again.
             rec().角色[2].是否锁定 = true;
             d.quedingchushou();
         },
         "角色已锁定，无法遣散！请解锁后遣散。", false},
        {"a hero gone while the dialog was open",
         [&] {
             d.出售(2);
             // Removing 乙 and appending 丁 puts 丁 at index 2, the index the dialog was opened with.
             // A dialog that trusted the bare number would dismiss the wrong hero.
             game::角色移除(2);
             game::角色追加(英雄("丁"));
             d.quedingchushou();
         },
         "出售失败，出错代码-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::角色 locked = 英雄("甲");
        locked.是否锁定 = true;
        // 甲 is locked at index 1 and 乙 is unlocked at index 2, so the cases can reach both kinds
        // of hero.
        roster({locked, 英雄("乙")});
        step();
        clearTip();
        std::string before = json();
        c.act();
        EXPECT_EQ(tip(), c.tip);
        EXPECT_EQ(shown("背景/chushouyongbing"), c.dialogAfter);
        if (std::string(c.what) == "a hero gone while the dialog was open") {
            // Only the test's own move changed the roster: the hero now at index 2 stays.
            EXPECT_EQ(names(), (std::vector<std::string>{"主角", "甲", "丁"}));
        } else if (std::string(c.what) == "a hero locked while the dialog was open") {
            // The case set this lock itself. Undoing it first means any remaining difference comes
            // from the refused dismissal.
            rec().角色[2].是否锁定 = false;
            EXPECT_EQ(json(), before);
        } else {
            EXPECT_EQ(json(), before);
        }
    }
}

TEST_F(RosterTest, TheMainHeroAndEmptyRowsHaveNoWorkingButtons) {
    roster({英雄("甲")});
    step();
    const std::string before = json();
    EXPECT_FALSE(click(row(0) + "出售按钮")) << "the main hero's card has no dismissal bound";
    EXPECT_FALSE(click(row(0) + "上下阵按钮")) << "nor a line button";
    // The handlers behind the rows refuse the main hero and rows past the roster alike.
    for (int i : {0, 2, 5, 19, -1}) {
        game::chushouyongbing::请求出售(i);
        game::上下阵(i);
    }
    EXPECT_FALSE(shown("背景/chushouyongbing"));
    EXPECT_FALSE(shown(row(5) + "出售按钮")) << "a row without a hero hides its buttons";
    EXPECT_EQ(json(), before);
    EXPECT_TRUE(rec().角色[0].是否上阵);
}

// Heroes on the line stay ahead of those off it by swapping two places, not by shifting everyone
// between. Turning D on at index 4 with only A on the line finds the first gap at index 2, so D
// and B trade places and C stays put. Turning B off at index 2 swaps it with C, the last one on at
// index 3. If there is no such partner, only the flag changes.
TEST_F(RosterTest, LineToggleKeepsTheLineAtTheFront) {
    struct Case {
        const char* what;
        std::vector<bool> on;  // after the main hero: A, B, C, …
        int toggle;
        std::vector<std::string> order;
        std::vector<bool> onAfter;
    } cases[] = {
        {"off with no line hero behind",
         {true, true, false, true},
         4,
         {"主角", "A", "B", "C", "D"},
         {true, true, false, false}},
        {"on with no gap in front",
         {true, true, false, true},
         3,
         {"主角", "A", "B", "C", "D"},
         {true, true, true, true}},
        {"on moves into the first gap",
         {true, false, false, false},
         4,
         {"主角", "A", "D", "C", "B"},
         {true, true, false, false}},
        {"off trades places with the last of the line",
         {true, true, true, false},
         2,
         {"主角", "A", "C", "B", "D"},
         {true, true, false, false}},
        {"no limit on the line",
         {true, true, true, true, true, true, false},
         7,
         {"主角", "A", "B", "C", "D", "E", "F", "G"},
         {true, true, true, true, true, true, true}},
    };
    const char* letters[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<game::角色> others;
        // Letters start at index 1 because the main hero holds index 0, so on[i] belongs to roster
        // index i + 1.
        for (size_t i = 0; i < c.on.size(); ++i) others.push_back(英雄(letters[i], 1, c.on[i]));
        roster(others);
        step();
        // Four cards to a page.
        const bool second = c.toggle >= 4;
        // Indexes 0 to 3 are on the first page and 4 to 7 on the second, so the row's button can
        // be clicked only after turning the page.
        if (second) {
            EXPECT_TRUE(click("背景/zhandou/角色列表/下一页"));
        }
        EXPECT_TRUE(click(row(c.toggle) + "上下阵按钮"));
        if (second) {
            // Turns back so that the next case starts from the first page again.
            EXPECT_TRUE(click("背景/zhandou/角色列表/上一页"));
        }
        EXPECT_EQ(names(), c.order);
        for (size_t i = 0; i < c.onAfter.size(); ++i)
            EXPECT_EQ(rec().角色[i + 1].是否上阵, c.onAfter[i]) << i;
        EXPECT_TRUE(rec().角色[0].是否上阵);
    }
}

// A main hero that somehow stands off the line (an edited save) is never swapped away from index 0.
TEST_F(RosterTest, LineToggleNeverMovesTheMainHero) {
    roster({英雄("A", 1, true), 英雄("B")});
    // With its flag off, index 0 looks like the first gap in the line. A search starting there
    // would swap B with the main hero; starting at index 1 it finds A on the line and leaves B
    // where it is.
    rec().角色[0].是否上阵 = false;
    game::上下阵(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"主角", "A", "B"}));
    EXPECT_TRUE(rec().角色[2].是否上阵);
}

// The limit is four UTF-16 units, not characters or bytes. An emoji takes two units, so two of
// them fit exactly, while three make six and are refused although they are fewer characters than
// 一二三四. Empty and malformed names are refused with the same tip as long ones.
TEST_F(RosterTest, RenameAcceptsShortNamesAndRefusesOthers) {
    struct Case {
        const char* what;
        std::string name;
        bool taken;
    } cases[] = {
        {"two characters", "青龙", true},
        {"four characters", "一二三四", true},
        {"one letter", "a", true},
        {"two emoji, four UTF-16 units", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true},
        {"control and quote characters", "a\"\n\\", true},
        {"a replacement character typed as such", "\xEF\xBF\xBD", true},
        {"five characters", "一二三四五", false},
        {"three emoji, six units", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", false},
        {"empty", "", false},
        {"very long", std::string(100000, 'x'), false},
        {"malformed UTF-8", "a\xFF", false},
        {"a cut-off sequence", "\xE4\xB8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        roster({英雄("甲")});
        // The selection has to be set before the dialog is created, because the dialog takes its
        // hero and the name in its field from it.
        game::选中的角色::数组下标 = 1;
        plat::Node* dialog = engine->instantiate("改名", *node("背景"));
        ASSERT_NE(dialog, nullptr);
        auto* d = dialog->getComponent<game::改名>();
        EXPECT_EQ(d->角色名文本->text(), "甲") << "the field starts from the current name";
        d->角色名文本->setText(c.name);
        clearTip();
        const std::string before = json();
        EXPECT_TRUE(click("背景/改名/面板/确定改名"));
        step();
        if (c.taken) {
            EXPECT_EQ(tip(), "角色名称修改成功！");
            // The placeholder turns a missing name into a readable mismatch instead of an
            // exception; none of the cases uses it as a name.
            EXPECT_EQ(rec().角色[1].名字.value_or("<null>"), c.name);
            EXPECT_FALSE(shown("背景/改名"));
            // Saved intact: the save text reads back to the same name.
            std::string why;
            // The quote, newline and backslash case matters here, since those characters must be
            // escaped in the save text to come back unchanged.
            auto back = game::decodeSave(game::encodeSave(rec()), &why);
            ASSERT_TRUE(back) << why;
            EXPECT_EQ(back->角色[1].名字.value_or("<null>"), c.name);
        } else {
            EXPECT_EQ(tip(), "请勿输入过长或者空白的角色名");
            EXPECT_EQ(json(), before);
            EXPECT_TRUE(shown("背景/改名")) << "the dialog stays open for another try";
            // Closes the refused dialog so that the next case does not open a second one under the
            // same path.
            click("背景/改名/面板/取消改名");
            step();
            EXPECT_FALSE(shown("背景/改名"));
        }
    }
}

TEST_F(RosterTest, RenameFollowsItsHeroAcrossRosterMoves) {
    roster({英雄("甲"), 英雄("乙")});
    game::选中的角色::数组下标 = 2;
    plat::Node* dialog = engine->instantiate("改名", *node("背景"));
    auto* d = dialog->getComponent<game::改名>();
    // 乙 moves from index 2 to index 1 while its dialog is open. Had the dialog kept the number 2,
    // it would now point past the end of the roster.
    game::角色移除(1);
    d->角色名文本->setText("丙");
    // Calls the handler directly, with no frame run since the removal, so the dialog must already
    // know where its hero went.
    d->确定改名();
    EXPECT_EQ(names(), (std::vector<std::string>{"主角", "丙"}));
    EXPECT_EQ(game::选中的角色::数组下标, 1) << "the upgrade panel's selection followed its hero too";
}

}  // namespace
