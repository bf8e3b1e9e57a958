// The upgrade panel's skill slots: diamond draws, the choice book, and slot levels bought with skill
// pills, on a panel opened on the main hero of a new game.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "growth/skill_slot_rules.h"
#include "platform/random.h"
#include "tests/growth/growth_fixture.h"

namespace {

using growthtest::PanelTest;

// Drives the upgrade panel's skill slots through their dialogs. A slot's change button stores the
// slot number in 更换的技能编号 and opens the draw dialog, which either confirms a diamond draw or hands
// over to the choice panel, where 自选技能编号 holds the skill being browsed. The slot number must
// survive that handover and return to 0 once the exchange ends or is cancelled. Levels are bought
// separately with pills and stay with the slot, whatever skill it holds.
class SkillSlots : public PanelTest {
  protected:
    // Takes paths from the panel's root, because the dialogs sit beside 面板 and not under it. A
    // failed ASSERT leaves this helper only, and the calling test runs on.
    void clickAt(const std::string& path) {
        plat::Node* n = engine->find("shengji/" + path);
        ASSERT_NE(n, nullptr) << path;
        ASSERT_NE(n->button(), nullptr) << path;
        ASSERT_TRUE(n->activeInHierarchy()) << path << " is hidden";
        n->button()->click();
    }
    std::string textAt(const std::string& path) {
        plat::Node* n = engine->find("shengji/" + path);
        EXPECT_NE(n, nullptr) << path;
        return n && n->text() ? n->text()->text() : std::string("<none>");
    }
    // False for a missing node as well as a hidden one, so a false result does not prove that the
    // dialog exists.
    bool shown(const std::string& path) {
        plat::Node* n = engine->find("shengji/" + path);
        return n && n->activeInHierarchy();
    }
};

// Slot s's change button: "技能/技能二/更换技能二".
std::string changeButton(int s) {
    // The empty entry at 0 lets slot numbers 1 to 3 index the table directly; other numbers would
    // read outside it.
    static const char* num[] = {"", "一", "二", "三"};
    return std::string("技能/技能") + num[s] + "/更换技能" + num[s];
}
std::string levelButton(int s) {
    static const char* num[] = {"", "一", "二", "三"};
    return std::string("技能/技能") + num[s] + "/技能升级";
}

// The price is the draw count plus one, held between 1 and 10. A count of -3 still costs 1, and
// INT_MAX gives 10, so the addition must not overflow before the limit applies.
TEST(SkillSlotRules, DrawPriceRisesByOneToTenAndStays) {
    const struct {
        int draws, price;
    } cases[] = {{0, 1}, {1, 2}, {7, 8}, {8, 9}, {9, 10}, {10, 10}, {500, 10}, {-3, 1}, {INT_MAX, 10}};
    for (const auto& c : cases) EXPECT_EQ(game::技能更换价格(c.draws), c.price) << c.draws;
}

TEST_F(SkillSlots, DiamondDrawsPayThePriceOfTheSlotsCount) {
    // Draw counts before the draw, the price text shown, the diamonds it costs.
    const struct {
        int slot, draws;
        const char* shown;
        int cost;
    } cases[] = {{2, 0, "-1", 1}, {2, 1, "-2", 2}, {3, 8, "-9", 9}, {3, 9, "-10", 10}, {2, 40, "-10", 10}};
    // Stays in step with the engine only while each confirmed draw takes exactly one number and
    // nothing else takes any. An extra draw anywhere would shift the later cases.
    plat::Random replay(7);  // the engine's seed: draws come from its generator
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        game::角色& h = hero();
        (c.slot == 2 ? h.技能二更换次数 : h.技能三更换次数) = c.draws;
        (c.slot == 2 ? h.技能二等级 : h.技能三等级) = 4;
        rec().钻石 = 100;
        open();
        click(changeButton(c.slot));
        EXPECT_TRUE(shown("更换技能"));
        EXPECT_EQ(panel->更换的技能编号, c.slot);
        EXPECT_EQ(textAt("更换技能/面板/更换消耗的钻石"), c.shown);
        clickAt("更换技能/面板/queding");
        EXPECT_EQ(rec().钻石, 100 - c.cost);
        EXPECT_EQ(c.slot == 2 ? h.技能二更换次数 : h.技能三更换次数, c.draws + 1);
        const int drawn = c.slot == 2 ? h.技能二 : h.技能三;
        // The upper bound is exclusive, so the result runs from 1 to k技能数 - 1 and skill 0 is never
        // drawn.
        EXPECT_EQ(drawn, replay.range(1, game::k技能数));
        EXPECT_GE(drawn, 1);
        EXPECT_EQ(c.slot == 2 ? h.技能二等级 : h.技能三等级, 4) << "the level belongs to the slot";
        EXPECT_EQ(panel->更换的技能编号, 0);
        EXPECT_FALSE(shown("更换技能"));
    }
}

// The panel draws from a seeded generator, so whether 400 draws reach the last skill is the same
// on each run and not a matter of luck.
TEST_F(SkillSlots, ManyDrawsNeverGiveSkillZeroAndReachTheLastSkill) {
    rec().钻石 = 100000;
    open();
    bool last = false;
    for (int i = 0; i < 400; ++i) {
        click(changeButton(3));
        clickAt("更换技能/面板/queding");
        ASSERT_GE(hero().技能三, 1);
        ASSERT_LT(hero().技能三, game::k技能数);
        last = last || hero().技能三 == game::k技能数 - 1;
    }
    EXPECT_TRUE(last);
    EXPECT_EQ(hero().技能三更换次数, 400);
    // The first nine draws cost 1 to 9, 45 in all, and the other 391 cost 10 each: 3955 spent,
    // 96045 left.
    EXPECT_EQ(rec().钻石, 100000 - (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9) - 391 * 10);
}

TEST_F(SkillSlots, RefusedDrawsShowTheirTipAndLeaveTheRecord) {
    open();
    // Moves the tutorial past the steps that a slot tap or a draw would advance; otherwise the tap
    // itself could change the record and spoil the comparisons below.
    rec().新手教程 = 10;

    // Too few diamonds: the dialog closes and the count stays.
    hero().技能二更换次数 = 4;
    // Four earlier draws make the price 5, one more than is held.
    rec().钻石 = 4;
    std::string before = json();
    click(changeButton(2));
    clickAt("更换技能/面板/queding");
    EXPECT_EQ(tip(), "技能更换失败！钻石不足！");
    EXPECT_EQ(changed(before), "");
    EXPECT_FALSE(shown("更换技能"));
    EXPECT_EQ(panel->更换的技能编号, 0);

    // The talent slot never changes, and opens no dialog.
    click(changeButton(1));
    EXPECT_EQ(tip(), "天赋技能不支持更换！");
    EXPECT_FALSE(shown("更换技能"));
    EXPECT_EQ(changed(before), "");

    // Cancelling pays nothing.
    rec().钻石 = 50;
    // The snapshot is renewed because the diamonds were just changed by hand.
    before = json();
    click(changeButton(3));
    clickAt("更换技能/面板/quxiao");
    EXPECT_FALSE(shown("更换技能"));
    EXPECT_EQ(panel->更换的技能编号, 0);
    EXPECT_EQ(changed(before), "");
}

// Tapping the slot moves step 5 to 6 and the confirmed draw moves 6 to 7. Both draws are the first
// of their slot and cost 1, so five diamonds are enough and neither is refused.
TEST_F(SkillSlots, DrawsMoveTheTutorialFromFiveToSeven) {
    open();  // the panel's first run has passed, so step 5 stays for the slot button
    rec().新手教程 = 5;
    rec().钻石 = 5;
    click(changeButton(2));
    EXPECT_EQ(rec().新手教程, 6);
    clickAt("更换技能/面板/queding");
    EXPECT_EQ(rec().新手教程, 7);
    click(changeButton(3));
    clickAt("更换技能/面板/queding");
    EXPECT_EQ(rec().新手教程, 7) << "only step 6 moves on";
}

// The cap is 100 plus the record's bonus: with a bonus of 2, level 101 rises to 102 and then
// stops. Pills are checked first, so level 100 with none reports missing pills and not the cap. A
// negative stock is refused and left as it is, and a bonus of INT_MAX must not wrap the cap to a
// negative number.
TEST_F(SkillSlots, LevelsCostAPillUpToTheCap) {
    // Pills held, the cap bonus, the slot and its level before; the tip and the level after.
    const struct {
        int pills, bonus, slot, level;
        const char* tip;
        int after, pillsAfter;
    } cases[] = {
        {3, 0, 1, 0, "技能升级成功！", 1, 2},
        {1, 0, 2, 99, "技能升级成功！", 100, 0},
        {5, 0, 2, 100, "升级失败，技能等级已达到开放上限！", 100, 5},
        {5, 2, 3, 101, "技能升级成功！", 102, 4},
        {5, 2, 3, 102, "升级失败，技能等级已达到开放上限！", 102, 5},
        {0, 0, 1, 100, "技能丹不足，升级失败！(技能丹可从历战副本获取)", 100, 0},
        {-2, 0, 2, 3, "技能丹不足，升级失败！(技能丹可从历战副本获取)", 3, -2},
        {2, INT_MAX, 3, INT_MAX, "升级失败，技能等级已达到开放上限！", INT_MAX, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " level " << c.level);
        game::角色& h = hero();
        h.技能二 = -1;  // an empty slot is raised like any other
        // A reference into the hero, so the same name reads the level after the click.
        int& level = c.slot == 1 ? h.技能一等级 : c.slot == 2 ? h.技能二等级 : h.技能三等级;
        level = c.level;
        rec().技能丹 = c.pills;
        rec().角色技能等级上限 = c.bonus;
        open();
        const std::string before = json();
        click(levelButton(c.slot));
        EXPECT_EQ(tip(), c.tip);
        EXPECT_EQ(level, c.after);
        EXPECT_EQ(rec().技能丹, c.pillsAfter);
        if (c.after == c.level) {
            EXPECT_EQ(changed(before), "");
        }
    }
}

// Calls the panel directly, since the slot buttons only cover 1 to 3. The tip stays empty too, so
// a bad number is ignored and not reported as a refusal.
TEST_F(SkillSlots, LevelOfAnyOtherSlotNumberDoesNothing) {
    rec().技能丹 = 5;
    open();
    const std::string before = json();
    for (int s : {0, 4, -1, 100}) panel->技能升级(s);
    EXPECT_EQ(changed(before), "");
    EXPECT_EQ(tip(), "");
}

TEST_F(SkillSlots, HeldLevelButtonRepeatsOnTheSixtyFirstFrameAndEverySecondAfter) {
    rec().技能丹 = 3;
    open();
    plat::Node* up = engine->find("shengji/面板/" + levelButton(2));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(up->pointer(), nullptr);
    up->pointer()->press();
    const int64_t frames0 = engine->loop().frames();
    // Counts frames from the press, because opening the panel has already run some. It advances by
    // ticks and checks the frame counter each time, as a tick need not produce a frame.
    auto holdUntilFrame = [&](int64_t n) {
        while (engine->loop().frames() - frames0 < n) engine->loop().advanceTicks(1);
    };
    holdUntilFrame(60);
    EXPECT_EQ(hero().技能二等级, 0);
    holdUntilFrame(61);
    EXPECT_EQ(hero().技能二等级, 1);
    holdUntilFrame(64);
    EXPECT_EQ(hero().技能二等级, 2) << "frames 61 and 63";
    holdUntilFrame(65);
    EXPECT_EQ(hero().技能二等级, 3);
    EXPECT_EQ(rec().技能丹, 0);
    // The repeat on frame 67 is the first without a pill.
    holdUntilFrame(67);
    EXPECT_EQ(tip(), "技能丹不足，升级失败！(技能丹可从历战副本获取)") << "then the refusal repeats";
    up->pointer()->release();
    holdUntilFrame(200);
    EXPECT_EQ(hero().技能二等级, 3);
}

// Browsing moves in a ring from 1 to k技能数 - 1, so both directions step over skill 0. The skill
// number is also the index into the catalogue.
TEST_F(SkillSlots, ChoicePanelBrowsesTheCatalogueWithoutSkillZero) {
    open();
    click(changeButton(3));
    clickAt("更换技能/面板/选择自选技能");
    EXPECT_FALSE(shown("更换技能"));
    EXPECT_TRUE(shown("自选界面"));
    EXPECT_EQ(panel->更换的技能编号, 3) << "the slot stays chosen";
    EXPECT_EQ(panel->自选技能编号, 1);
    const auto& cat = game::全局技能::技能;
    EXPECT_EQ(textAt("自选界面/面板/当前自选技能"), "当前自选技能:" + cat[1].技能名称);
    EXPECT_EQ(textAt("自选界面/面板/技能自选书"), "技能自选书:0");

    clickAt("自选界面/面板/自选上一个技能");
    EXPECT_EQ(panel->自选技能编号, game::k技能数 - 1) << "down from 1 wraps to the last";
    EXPECT_EQ(textAt("自选界面/面板/当前自选技能"), "当前自选技能:" + cat.back().技能名称);
    clickAt("自选界面/面板/自选下一个技能");
    EXPECT_EQ(panel->自选技能编号, 1) << "up from the last wraps to 1";
    clickAt("自选界面/面板/自选下一个技能");
    EXPECT_EQ(panel->自选技能编号, 2);

    // The description names the multiplier instead of a number.
    std::string desc = textAt("自选界面/面板/说明/自选技能描述");
    EXPECT_EQ(desc.rfind("技能描述:", 0), 0u);
    // The catalogue text carries a placeholder for the level; the panel fills it with the formula
    // because a skill being browsed has no slot level yet.
    EXPECT_EQ(desc, "技能描述:" + game::替换技能等级(cat[2].技能描述, "(1+技能等级*0.1)"));

    // While the choice panel is open a slot tap does nothing.
    panel->更换技能二();
    // Still 3 and not 2: had the tap been accepted, the book would go to a different slot from the
    // one the player chose.
    EXPECT_EQ(panel->更换的技能编号, 3);
    EXPECT_FALSE(shown("更换技能"));
}

// Unlike a diamond draw, the book leaves the draw count alone, so the slot's next draw costs the
// same as before. Zero diamonds show that the exchange does not need any.
TEST_F(SkillSlots, ChoiceBookNamesTheSkillAndKeepsLevelAndCount) {
    game::角色& h = hero();
    h.技能三 = 5;
    h.技能三等级 = 12;
    h.技能三更换次数 = 3;
    rec().技能自选书 = 1;
    rec().钻石 = 0;
    open();
    click(changeButton(3));
    clickAt("更换技能/面板/选择自选技能");
    // Browsing starts at 1, so nine steps reach skill 10.
    for (int i = 0; i < 9; ++i) clickAt("自选界面/面板/自选下一个技能");
    clickAt("自选界面/面板/确定更换自选技能");
    EXPECT_EQ(tip(), "技能更换成功!");
    EXPECT_EQ(h.技能三, 10);
    EXPECT_EQ(h.技能三等级, 12);
    EXPECT_EQ(h.技能三更换次数, 3);
    EXPECT_EQ(rec().技能自选书, 0);
    EXPECT_EQ(rec().钻石, 0);
    EXPECT_FALSE(shown("自选界面"));
    EXPECT_EQ(panel->更换的技能编号, 0);
    EXPECT_EQ(panel->自选技能编号, 0);

    // Without a book: the tip, the panel closes, nothing changes.
    const std::string before = json();
    click(changeButton(2));
    clickAt("更换技能/面板/选择自选技能");
    clickAt("自选界面/面板/确定更换自选技能");
    EXPECT_EQ(tip(), "技能自选书不足,更换失败.");
    EXPECT_FALSE(shown("自选界面"));
    EXPECT_EQ(changed(before), "");

    // Cancelling changes nothing either.
    rec().技能自选书 = 2;
    const std::string again = json();
    click(changeButton(2));
    clickAt("更换技能/面板/选择自选技能");
    clickAt("自选界面/面板/取消更换自选技能");
    EXPECT_FALSE(shown("自选界面"));
    EXPECT_EQ(panel->自选技能编号, 0);
    EXPECT_EQ(panel->更换的技能编号, 0);
    EXPECT_EQ(changed(again), "");
}

// The pill stock is one record field shared by the slots, so slots one and three must show the
// same number.
TEST_F(SkillSlots, SlotLinesShowTheHeldPills) {
    rec().技能丹 = 42;
    open();
    frame();
    EXPECT_EQ(text("技能/技能一/技能丹"), "技能丹:42");
    EXPECT_EQ(text("技能/技能三/技能丹"), "技能丹:42");
}

}  // namespace
