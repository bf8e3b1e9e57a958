// The checks every loaded record passes: old-save upgrades, padding and out-of-range indexes.
#include <gtest/gtest.h>

#include "state/record_json.h"
#include "state/save_check.h"
#include "state/save_codec.h"
#include "tests/state/helpers.h"

namespace {

// Damages a good record in one respect, runs validateRecord on it and checks what was repaired in
// place. Short arrays grow, bad indexes are replaced or dropped, and a record without heroes is
// refused. The last two tests take stored old saves through loadRecordText and decodeSave, which
// must apply the same repairs after reading.
game::基础 valid() {
    game::基础 r = statetest::fullRecord(3, 5);
    return r;
}

TEST(SaveCheck, GiftFlagsGrowToElevenFromEveryOldLength) {
    struct Case {
        size_t before;
        size_t after;
    };
    const Case cases[] = {{0, 11}, {1, 11}, {4, 11},  {5, 11},  {6, 11}, {7, 11},
                          {8, 11}, {9, 11}, {10, 11}, {11, 11}, {12, 12}};
    for (const auto& c : cases) {
        game::基础 r = valid();
        r.礼包.assign(c.before, false);
        // Setting every second flag makes a shifted or overwritten flag visible; with four flags
        // the pattern is true, false, true, false, and seven false ones must follow.
        for (size_t i = 0; i < c.before; i += 2) r.礼包[i] = true;
        std::vector<bool> old = r.礼包;
        ASSERT_TRUE(game::validateRecord(r, nullptr));
        ASSERT_EQ(r.礼包.size(), c.after) << c.before;
        for (size_t i = 0; i < c.after; ++i)
            EXPECT_EQ(r.礼包[i], i < old.size() && old[i]) << c.before << "@" << i;
    }
}

TEST(SaveCheck, SoulArrayAndOtherArraysArePadded) {
    game::基础 r = valid();
    // Padding appends the array's own filler, 0 for counts and -1 for equipment slots, and leaves
    // the present values where they are.
    r.灵魂加成数组 = {1, 2, 3, 4, 5};
    r.奇物 = {9};
    r.已装备 = {0, -1};
    r.角色[1].升级次数 = {4, 4, 4};
    ASSERT_TRUE(game::validateRecord(r, nullptr));
    EXPECT_EQ(r.灵魂加成数组, (std::vector<int>{1, 2, 3, 4, 5, 0, 0}));
    EXPECT_EQ(r.奇物, (std::vector<int>{9, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.已装备, (std::vector<int>{0, -1, -1, -1, -1}));
    EXPECT_EQ(r.角色[1].升级次数, (std::vector<int>{4, 4, 4, 0, 0, 0, 0}));

    // Padding sets a minimum length only, so an eighth value is not cut off.
    game::基础 longer = valid();
    longer.灵魂加成数组 = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(game::validateRecord(longer, nullptr));
    EXPECT_EQ(longer.灵魂加成数组.size(), 8u);
}

TEST(SaveCheck, TheOneTimeUpdateRunsOnce) {
    game::基础 r = valid();
    r.一点九版本更新 = false;
    r.梦境副本进入次数 = 0;
    ASSERT_TRUE(game::validateRecord(r, nullptr));
    EXPECT_TRUE(r.一点九版本更新);
    EXPECT_EQ(r.梦境副本进入次数, 5);
    // With the flag now set, a second check must keep the 2; granting 5 again would refill the
    // count at each load.
    r.梦境副本进入次数 = 2;
    ASSERT_TRUE(game::validateRecord(r, nullptr));
    EXPECT_EQ(r.梦境副本进入次数, 2);
}

TEST(SaveCheck, OutOfRangeIndexesBecomeNone) {
    game::基础 r = valid();
    ASSERT_EQ(r.武器.size(), 1u);
    // The seven upgrade counts have indexes 0 to 6, so 7 is the first bad one. A bad 当前升级 becomes
    // 0, whereas bad skills and equipment slots become -1.
    r.角色[0].当前升级 = 7;
    r.角色[1].当前升级 = -1;
    r.角色[1].技能一 = 37;
    r.角色[1].技能二 = -2;
    r.角色[2].技能三 = 36;
    // There is one weapon, so index 1 is just past the end and only index 0 can stay.
    r.已装备 = {1, 0, -3, 0, 0};
    // Bad skill entries on an item are removed, not set to -1: of the three only {5, 2} remains.
    r.衣服[0].装备技能属性 = {{40, 1}, {5, 2}, {-1, 1}};
    // An empty text means no problem. Asking before the repair proves that the damage above is
    // seen at all.
    EXPECT_NE(game::indexProblem(r), "");
    ASSERT_TRUE(game::validateRecord(r, nullptr));
    EXPECT_EQ(game::indexProblem(r), "");
    EXPECT_EQ(r.角色[0].当前升级, 0);
    EXPECT_EQ(r.角色[1].当前升级, 0);
    EXPECT_EQ(r.角色[1].技能一, -1);
    EXPECT_EQ(r.角色[1].技能二, -1);
    EXPECT_EQ(r.角色[2].技能三, 36);
    EXPECT_EQ(r.已装备, (std::vector<int>{-1, 0, -1, 0, 0}));
    EXPECT_EQ(r.衣服[0].装备技能属性, (std::vector<game::装备技能属性>{{5, 2}}));
}

TEST(SaveCheck, AValidRecordIsUnchangedAndOneWithoutHeroesRefused) {
    game::基础 r = valid();
    const game::基础 before = r;
    std::string error;
    ASSERT_TRUE(game::validateRecord(r, &error));
    EXPECT_EQ(r, before);

    game::基础 empty;
    EXPECT_FALSE(game::validateRecord(empty, &error));
    EXPECT_NE(error.find("main hero"), std::string::npos);
    // The refusal comes without any padding: the ten default gift flags have not grown to eleven.
    EXPECT_EQ(empty, game::基础{});
}

TEST(OldSaves, FiveGiftFlagsAndFiveSoulLevels) {
    std::string error;
    auto r = game::loadRecordText(statetest::fixture("old_gifts5.json"), &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->礼包,
              (std::vector<bool>{true, false, true, false, true, false, false, false, false, false, false}));
    EXPECT_EQ(r->灵魂加成数组, (std::vector<int>{1, 2, 3, 4, 5, 0, 0}));
    EXPECT_EQ(r->奇物, std::vector<int>(6, 0));  // no key in the file
    EXPECT_TRUE(r->一点九版本更新);
    // The 5 comes from the one-time update, which also set the flag checked above.
    EXPECT_EQ(r->梦境副本进入次数, 5);
    EXPECT_EQ(r->金币, 123456.0);
    EXPECT_EQ(r->关卡, 42);
    EXPECT_EQ(r->存档时间, *plat::DateTime::fromFields(2021, 3, 4, 9, 5, 0));
    ASSERT_EQ(r->角色.size(), 1u);
    EXPECT_EQ(r->角色[0].当前升级, 2);
    EXPECT_EQ(r->角色[0].攻击速度, 3.5);
    EXPECT_TRUE(r->游戏礼包.empty());
}

TEST(OldSaves, SixGiftFlagsFromAScrambledFile) {
    std::string error;
    auto r = game::decodeSave(statetest::fixture("old_gifts6.data"), &error, statetest::kFixtureKey);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->礼包,
              (std::vector<bool>{true, true, false, false, false, true, false, false, false, false, false}));
    EXPECT_EQ(r->梦境副本进入次数, 2);  // already updated once
    EXPECT_EQ(r->奇物, (std::vector<int>{3, 0, 0, 1, 0, 0}));
    EXPECT_EQ(r->金币, 5e20);
    ASSERT_EQ(r->角色.size(), 2u);
    // Three stored counts are padded to seven, as in a record checked directly.
    EXPECT_EQ(r->角色[0].升级次数, (std::vector<int>{4, 5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(r->角色[0].技能二, 3);
    EXPECT_EQ(r->角色[1].名字, std::optional<std::string>("小\"明\""));
    ASSERT_EQ(r->武器.size(), 1u);
    EXPECT_EQ(r->武器[0].装备名称, std::optional<std::string>("青锋剑"));
    EXPECT_EQ(r->武器[0].装备属性, (std::vector<game::装备属性>{{1, 0.25}}));
    EXPECT_EQ(r->已装备[0], 0);
    // The lookup gives a pointer, so the test must stop here if the pack is absent, before the
    // next line follows it.
    ASSERT_NE(r->游戏礼包.find("新手礼包"), nullptr);
    EXPECT_TRUE(r->游戏礼包.find("新手礼包")->是否领取);
}

}  // namespace
