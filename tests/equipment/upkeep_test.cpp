// Selling, enhancing, enlightening and raising skill lines: prices, refunds, chances and refusals.
#include "equipment/upkeep.h"

#include "equipment/items.h"

#include <gtest/gtest.h>

#include <set>

#include "fixtures.h"
#include "state/record_json.h"

namespace {

using namespace game;
using equiptest::item;

// Runs the selling, enhancing, enlightening and skill-raising functions on the test record and
// checks the returned message, the items and the three currencies: crystals, enhancement stones
// and enlightening stones. The tests put items straight into a slot's list, then address them by
// slot name and index. Refusals are mostly checked by comparing the record's JSON before and
// after, so a change to an unrelated field would show up too.
class UpkeepTest : public equiptest::RecordTest {};

// The sums 1 + 2 + ... + n, for example 1 + 2 + 3 + 4 + 5 = 15 for n = 5. The sale refunds below
// follow these figures, since enhancing from level k costs k + 1 stones.
TEST(Sun, TriangularNumbers) {
    const int n[] = {0, 1, 3, 5, 9, 10};
    const int s[] = {0, 1, 6, 15, 45, 55};
    for (size_t i = 0; i < std::size(n); ++i) EXPECT_EQ(sun(n[i]), s[i]);
}

// Going from level k to k + 1 takes k + 1 stones and k × 1000 crystals. At level 4, 9 stones and
// 5000.5 crystals become 4 and 1000.5. If either currency falls short, neither is spent and the
// level stays.
TEST_F(UpkeepTest, EnhancementPaysLevelPlusOneStonesAndLevelTimesThousandCrystals) {
    struct Case {
        int k, stones;
        double crystals;
        bool ok;
        int stonesAfter;
        double crystalsAfter;
    } cases[] = {
        {0, 1, 0, true, 0, 0},           {4, 5, 4000, true, 0, 0},
        {4, 9, 5000.5, true, 4, 1000.5}, {2, 3, 0, false, 3, 0},  // 3 stones but no 魂晶: the stone message
        {2, 2, 5000, false, 2, 5000},                             // 魂晶 but one stone short
        {0, 0, 100, false, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        // A fresh record is needed for each case: the calls below use index 0, which would
        // otherwise still be the first case's sword.
        SetUp();
        r().武器.push_back(item("一把剑", 5, 1, c.k, {{0, 100}}));
        r().装备强化石 = c.stones;
        r().魂晶 = c.crystals;
        养成结果 res = 强化装备(r(), "武器", 0);
        EXPECT_EQ(res.成功, c.ok);
        EXPECT_EQ(res.提示, c.ok ? "强化成功！" : "装备强化石不足，强化失败。(击败80层以上BOSS掉落强化石)");
        EXPECT_EQ(r().武器[0].装备强化等级, c.ok ? c.k + 1 : c.k);
        EXPECT_EQ(r().装备强化石, c.stonesAfter);
        EXPECT_EQ(r().魂晶, c.crystalsAfter);
    }
}

// Crystals come to level × (quality + 1), so 40 × 4 = 160. Enhancement stones refund 90 % of what
// levels 1 to k cost. Enlightening stones refund 90 % of what raising the skill line from 1 to L
// cost, which is 1 + ... + (L - 1): for level 6 that is 15. Exact halves go to the even neighbour,
// so 13.5 gives 14 but 40.5 gives 40.
TEST_F(UpkeepTest, SaleRefundsCrystalsAndNinetyPercentOfStonesRoundedToEven) {
    struct Case {
        int level, quality, k, skillLevel;  // skillLevel 0: no skill line
        double crystals;
        int enhanceStones, enlightenStones;
    } cases[] = {
        {40, 3, 0, 0, 160, 0, 0},  {10, 0, 5, 0, 10, 14, 0},  // 15 × 0.9 = 13.5 -> 14
        {10, 0, 9, 0, 10, 40, 0},                             // 40.5 -> 40
        {10, 0, 10, 0, 10, 50, 0},                            // 49.5 -> 50
        {10, 0, 3, 0, 10, 5, 0},                              // 5.4 -> 5
        {7, 1, 0, 1, 14, 0, 0},                               // a level-1 skill line cost nothing extra
        {7, 1, 0, 6, 14, 0, 14},                              // 15 × 0.9 -> 14
        {30, 2, 1, 2, 90, 1, 1},                              // 0.9 -> 1 for both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "k " << c.k << " L " << c.skillLevel);
        SetUp();
        r().魂晶 = 0;
        r().衣服.push_back(
            item("一件衣服", c.level, c.quality, c.k, {{1, 2.5}}, c.skillLevel ? 4 : -1, c.skillLevel));
        EXPECT_TRUE(出售装备(r(), "衣服", 0, true));
        EXPECT_TRUE(r().衣服.empty());
        EXPECT_EQ(r().魂晶, c.crystals);
        EXPECT_EQ(r().装备强化石, c.enhanceStones);
        EXPECT_EQ(r().装备点化石, c.enlightenStones);
    }
}

// With the last argument false the stones are lost. This item would return 14 of both kinds in a
// full sale, yet pays just 12 × 3 = 36 crystals.
TEST_F(UpkeepTest, PopupSaleRefundsOnlyCrystals) {
    r().魂晶 = 5;
    r().手套.push_back(item("一双手套", 12, 2, 5, {}, 3, 6));
    EXPECT_TRUE(出售装备(r(), "手套", 0, false));
    EXPECT_EQ(r().魂晶, 5 + 36);
    EXPECT_EQ(r().装备强化石, 0);
    EXPECT_EQ(r().装备点化石, 0);
}

// The item at index i has level i + 1, so the equipped one can be recognised as level 6 after it
// moves from index 5 to 4. The stored index has to follow the erase, or it would point at the
// level 7 sword.
TEST_F(UpkeepTest, SellingBeforeTheEquippedItemMovesItsIndexUp) {
    for (int i = 0; i < 7; ++i) r().武器.push_back(item("一把剑", i + 1, 0, 0, {}));
    ASSERT_TRUE(携带装备(r(), "武器", 5));
    EXPECT_TRUE(出售装备(r(), "武器", 2, true));
    EXPECT_EQ(r().已装备[0], 4);
    EXPECT_TRUE(r().武器[4].是否装备);
    EXPECT_EQ(r().武器[4].装备等级, 6);
    EXPECT_TRUE(出售装备(r(), "武器", 5, true)) << "an item after the equipped one";
    EXPECT_EQ(r().已装备[0], 4);
}

// Covers an equipped item with both refund modes, an index just past the end and a slot name that
// does not exist.
TEST_F(UpkeepTest, EquippedItemsAndUnknownItemsAreNotSold) {
    r().裤子.push_back(item("一件裤子", 3, 0, 0, {}));
    ASSERT_TRUE(携带装备(r(), "裤子", 0));
    const std::string before = recordJson(r());
    EXPECT_FALSE(出售装备(r(), "裤子", 0, true));
    EXPECT_FALSE(出售装备(r(), "裤子", 0, false));
    EXPECT_FALSE(出售装备(r(), "裤子", 1, true));
    EXPECT_FALSE(出售装备(r(), "帽子", 0, true));
    EXPECT_EQ(recordJson(r()), before);
}

// An item without a skill line gets one at level 1, while a re-roll replaces the line but keeps
// its level, here 4. Both cost one stone, so the two stones are gone before the refusal is tried.
TEST_F(UpkeepTest, EnlighteningGivesOrRerollsTheSkillLine) {
    r().鞋子.push_back(item("一双鞋子", 3, 0, 0, {}));
    r().鞋子.push_back(item("一双鞋子", 3, 0, 0, {}, 9, 4));
    r().装备点化石 = 2;
    plat::Random rng(11);

    养成结果 first = 点化装备(r(), "鞋子", 0, rng);
    EXPECT_TRUE(first.成功);
    EXPECT_EQ(first.提示, "装备点化成功！");
    ASSERT_EQ(r().鞋子[0].装备技能属性.size(), 1u);
    EXPECT_EQ(r().鞋子[0].装备技能属性[0].技能属性等级, 1);

    EXPECT_TRUE(点化装备(r(), "鞋子", 1, rng).成功);
    ASSERT_EQ(r().鞋子[1].装备技能属性.size(), 1u) << "a re-roll replaces the line";
    EXPECT_EQ(r().鞋子[1].装备技能属性[0].技能属性等级, 4);
    EXPECT_EQ(r().装备点化石, 0);

    const std::string before = recordJson(r());
    养成结果 none = 点化装备(r(), "鞋子", 1, rng);
    EXPECT_FALSE(none.成功);
    EXPECT_EQ(none.提示, "装备点化石不足，点化失败。(击败90层以上BOSS掉落强化石)");
    EXPECT_EQ(recordJson(r()), before);
    // No stones are left here, so the empty message also shows that the slot is checked before the
    // stones.
    EXPECT_EQ(点化装备(r(), "帽子", 0, rng).提示, "") << "an unknown slot only redraws";
}

// The stones cover exactly 4000 rolls at one apiece. Since the set is ordered, its size together
// with its lowest and highest ID proves that the IDs run from 0 to k技能数 - 1 without a gap.
TEST_F(UpkeepTest, RerolledSkillsCoverTheCatalogue) {
    r().武器.push_back(item("一把剑", 3, 0, 0, {}));
    r().装备点化石 = 4000;
    plat::Random rng(12);
    std::set<int> skills;
    for (int i = 0; i < 4000; ++i) {
        ASSERT_TRUE(点化装备(r(), "武器", 0, rng).成功);
        skills.insert(r().武器[0].装备技能属性[0].技能ID);
    }
    EXPECT_EQ(skills.size(), size_t(k技能数));
    EXPECT_EQ(*skills.begin(), 0);
    EXPECT_EQ(*skills.rbegin(), k技能数 - 1);
}

// The price is the current level: raising 3 to 4 takes 3 of the 5 stones, and the next raise would
// need 4 with 2 left. An item without a skill line is refused even though there are stones.
TEST_F(UpkeepTest, RaisingTheSkillLineCostsItsLevel) {
    r().衣服.push_back(item("一件衣服", 3, 0, 0, {}));
    r().衣服.push_back(item("一件衣服", 3, 0, 0, {}, 2, 3));
    r().装备点化石 = 5;

    const std::string before = recordJson(r());
    EXPECT_EQ(点化升级(r(), "衣服", 0).提示, "装备暂未点化，无法点化升级！");
    EXPECT_EQ(recordJson(r()), before);

    养成结果 up = 点化升级(r(), "衣服", 1);
    EXPECT_TRUE(up.成功);
    EXPECT_EQ(up.提示, "点化升级成功！");
    EXPECT_EQ(r().衣服[1].装备技能属性[0].技能属性等级, 4);
    EXPECT_EQ(r().装备点化石, 2);

    const std::string poor = recordJson(r());
    养成结果 refused = 点化升级(r(), "衣服", 1);
    EXPECT_FALSE(refused.成功);
    EXPECT_EQ(refused.提示, "点化石不足，点化失败！");
    EXPECT_EQ(recordJson(r()), poor);
}

}  // namespace
