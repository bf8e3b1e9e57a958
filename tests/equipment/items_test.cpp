// Chests and item generation: prices, line counts, qualities, attribute values and their ranges, the
// bag limit, equipping and the chest level.
#include "equipment/items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "battle/number_format.h"
#include "fixtures.h"
#include "state/record_json.h"

namespace {

using namespace game;
using equiptest::item;

// A value with at most two decimals reads back unchanged through the two-decimal format.
bool twoDecimals(double v) {
    return 限制小数点(v) == v;
}

// The price is a factor for the chest type times the level, so type 2 at level 12 costs 60 × 12 =
// 720. Paying with 钻石 makes type 3 free, while type 0 at level 40 still costs 30 × 40 = 1200.
// Types 4 and -1, outside the four chests, get 999999999. The last row, 75 × 2000000000, does not
// fit a 32-bit int, so the product has to be formed in a wider type.
TEST(ChestPrice, LevelTimesFactorAndTheTwoExceptions) {
    struct Case {
        int type, level;
        const char* currency;
        long long price;
    } cases[] = {
        {0, 1, "魂晶", 30},         {1, 1, "魂晶", 45},
        {2, 1, "魂晶", 60},         {3, 1, "魂晶", 75},
        {2, 12, "魂晶", 720},       {3, 40, "钻石", 0},
        {0, 40, "钻石", 1200},      {4, 1, "魂晶", 999999999},
        {-1, 5, "魂晶", 999999999}, {3, 2000000000, "魂晶", 150000000000LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(宝箱价格(c.type, c.level, c.currency), c.price) << c.type << " " << c.level;
}

// One to four lines give quality 0 to 3, one less than the count. Counts of 0, 5 and -1 also give
// 0, so quality 0 alone does not show that an item has a line.
TEST(ItemQuality, FromLineCountAndColour) {
    const int lines[] = {0, 1, 2, 3, 4, 5, -1};
    const int quality[] = {0, 0, 1, 2, 3, 0, 0};
    for (size_t i = 0; i < std::size(lines); ++i) EXPECT_EQ(返回装备品质(lines[i]), quality[i]) << lines[i];
    EXPECT_EQ(品质颜色(0), (plat::Color{255, 255, 255, 255}));
    EXPECT_EQ(品质颜色(1), (plat::Color{0, 255, 0, 255}));
    EXPECT_EQ(品质颜色(2), (plat::Color{0, 0, 255, 255}));
    EXPECT_EQ(品质颜色(3), (plat::Color{69, 0, 106, 255}));
    EXPECT_EQ(品质颜色(7), (plat::Color{255, 255, 255, 255}));
}

TEST(AttributeLabel, EveryTypeAndOutside) {
    const char* labels[] = {"攻击力：+",       "伤害加深：+", "攻击伤害加成：+", "攻击速度：+",
                            "点击伤害加成：+", "金币加成：+", "易伤伤害加成：+"};
    for (int t = 0; t < 7; ++t) EXPECT_EQ(返回装备属性类型(t), labels[t]);
    // Outside 0 to 6 the label lacks the "：+" ending, which is why an unknown type reads 攻击力300%
    // in the detail panel's text.
    EXPECT_EQ(返回装备属性类型(7), "攻击力");
    EXPECT_EQ(返回装备属性类型(-1), "攻击力");
}

TEST(LineCount, EveryRollMapsToItsThreshold) {
    // Replaying the roll on a copy of the generator shows which r each draw saw.
    const int limits[4][3] = {{70, 90, 99}, {50, 80, 90}, {20, 50, 70}, {10, 20, 40}};
    plat::Random rng(99);
    for (int type = 0; type < 4; ++type) {
        std::set<int> rolls;
        for (int i = 0; i < 5000; ++i) {
            // The copy has to be taken before the tested call and drawn with the same bounds. This
            // works only while 返回词汇数量 makes range(1, 101) its first draw; the shared rng moves on
            // only inside the tested call.
            plat::Random replay = rng;
            const int r = replay.range(1, 101);
            rolls.insert(r);
            // The limits are cumulative and inclusive: for chest 0 a roll of 70 gives one line, 71
            // gives two, 91 gives three and 100 gives four.
            const int expected = r <= limits[type][0]   ? 1
                                 : r <= limits[type][1] ? 2
                                 : r <= limits[type][2] ? 3
                                                        : 4;
            ASSERT_EQ(返回词汇数量(type, rng), expected) << "chest " << type << " roll " << r;
        }
        EXPECT_EQ(rolls.size(), 100u) << "every roll from 1 to 100 was seen";
        EXPECT_EQ(*rolls.begin(), 1);
        EXPECT_EQ(*rolls.rbegin(), 100);
    }
    // A type past the four chests gives no lines at all, not the four that a roll above the limits
    // would give.
    EXPECT_EQ(返回词汇数量(4, rng), 0);
}

// Bounds of every attribute type over many lines of one level: each value inside its range, the
// integer ranges' excluded upper ends never reached but their last values reached.
struct Seen {
    std::map<int, int> count;
    std::map<int, double> lo, hi;
};
Seen drawLines(int level, int n, uint64_t seed) {
    plat::Random rng(seed);
    Seen s;
    for (int i = 0; i < n; ++i) {
        装备属性 a = 返回装备属性(level, rng);
        const int t = a.词汇类型;
        const double v = a.属性数值;
        // The first value of a type sets both bounds. Without this the zero that operator[]
        // inserts would stay as the minimum, because the values are positive.
        if (!s.count[t]++) s.lo[t] = s.hi[t] = v;
        s.lo[t] = std::min(s.lo[t], v);
        s.hi[t] = std::max(s.hi[t], v);
        EXPECT_GE(t, 0);
        EXPECT_LT(t, 7);
        if (t == 0) {
            EXPECT_EQ(v, std::floor(v));
            // Attack grows with the square of the level: level 10 gives whole numbers from 1000 up
            // to, but not including, 10000.
            EXPECT_GE(v, 10.0 * level * level);
            EXPECT_LT(v, 100.0 * level * level);
        } else if (t == 3) {
            EXPECT_TRUE(twoDecimals(v)) << v;
            EXPECT_GE(v, 0.01);
            if (level > 1) {
                // The value is k / 100, and llround removes the binary rounding error before the
                // integer comparison. At level 37 the largest k is 36, a value of 0.36.
                EXPECT_LT(std::llround(v * 100), level) << "k is drawn from [1, L)";
            } else {
                EXPECT_EQ(v, 0.01);
            }
        } else {
            EXPECT_TRUE(twoDecimals(v)) << v;
            // The bounds are cut to two decimals like the values, so a value may land on the upper
            // one. Level 10 gives 2.00 to 2.22, from 20 / 10 and 20 / 9.
            EXPECT_GE(v, 限制小数点(2.0f * float(level) / 10.0f));
            EXPECT_LE(v, 限制小数点(2.0f * float(level) / 9.0f));
        }
    }
    return s;
}

TEST(AttributeLine, ValuesStayInsideTheirRanges) {
    for (int level : {1, 2, 3, 10, 37, 150}) {
        SCOPED_TRACE(level);
        Seen s = drawLines(level, 14000, 1234 + uint64_t(level));
        // 14000 draws over seven equally likely types average 2000 each with a standard deviation
        // of about 41, so a tolerance of 250 only trips on a real bias.
        for (int t = 0; t < 7; ++t) EXPECT_NEAR(s.count[t], 2000, 250) << "type " << t << " about 1/7";
    }
}

TEST(AttributeLine, IntegerRangesExcludeTheirUpperEnds) {
    // Level 1: attack in [10, 100), so 99 is the top; level 10: attack speed k in [1, 10).
    Seen one = drawLines(1, 14000, 5);
    // Exact ends can be demanded here because about 2000 attack draws fall on only 90 values.
    // Level 10 has 9000 attack values, so its checks below only bound them.
    EXPECT_EQ(one.lo[0], 10);
    EXPECT_EQ(one.hi[0], 99);
    EXPECT_EQ(one.lo[3], 0.01);
    EXPECT_EQ(one.hi[3], 0.01);
    Seen ten = drawLines(10, 14000, 6);
    EXPECT_EQ(ten.lo[3], 0.01);
    EXPECT_EQ(ten.hi[3], 0.09);
    EXPECT_GE(ten.lo[0], 1000);
    EXPECT_LE(ten.hi[0], 9999);
    for (int t : {1, 2, 4, 5, 6}) {
        EXPECT_GE(ten.lo[t], 2.00);
        EXPECT_LE(ten.hi[t], 2.22);
    }
}

TEST(AttributeLine, AttackSpeedAtLevelsOneAndBelowIsOnePercent) {
    // [1, L) holds nothing at L <= 1: those items take 1.
    for (int level : {2, 1, 0, -3}) {
        // Level 2 belongs in this list too: [1, 2) holds just 1, which is the same 0.01 the empty
        // ranges fall back to.
        plat::Random rng(7);
        for (int i = 0; i < 700; ++i) {
            装备属性 a = 返回装备属性(level, rng);
            if (a.词汇类型 == 3) {
                ASSERT_EQ(a.属性数值, 0.01) << level;
            }
        }
    }
}

class ChestTest : public equiptest::RecordTest {};

TEST_F(ChestTest, ManyOpeningsMakeWellFormedItems) {
    // This covers 5000 openings at no more than 750 each, and a double still holds every balance
    // exactly, as the equality check on the price needs.
    r().魂晶 = 1e12;
    r().通关最大关卡数 = 10;
    r().宝箱等级 = 10;
    plat::Random rng(2026);
    std::map<int, std::set<int>> icons;
    std::map<int, int> perSlot;
    for (int i = 0; i < 5000; ++i) {
        const int type = i % 4;
        const double before = r().魂晶;
        开箱 o = 开启宝箱(r(), type, "魂晶", rng);
        ASSERT_EQ(o.结果, 开箱结果::成功);
        ASSERT_GE(o.栏位, 0);
        ASSERT_LT(o.栏位, 5);
        EXPECT_EQ(r().魂晶, before - 10 * k宝箱价格系数[size_t(type)]);
        auto& list = r().装备栏(o.栏位);
        // The size is 1 only because the list is emptied at the end of each pass; that also keeps
        // the bag from reaching its limit of 30.
        ASSERT_EQ(list.size(), 1u);
        const 装备& e = list.back();
        const 装备栏位& slot = k装备栏位[size_t(o.栏位)];
        EXPECT_EQ(e.装备名称, std::string(slot.名称));
        const std::string icon = e.装备图标.value_or("");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the name has to begin with the icon number, or stoi throws.
        ASSERT_EQ(icon.rfind(slot.图标前缀, 0), 0u) << icon;
        const int n = std::stoi(icon.substr(slot.图标前缀.size()));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, slot.图标数量);
        icons[o.栏位].insert(n);
        ++perSlot[o.栏位];
        EXPECT_EQ(e.装备等级, 10);
        EXPECT_GE(e.装备属性.size(), 1u);
        EXPECT_LE(e.装备属性.size(), 4u);
        EXPECT_EQ(e.装备品质, int(e.装备属性.size()) - 1);
        EXPECT_FALSE(e.是否装备);
        EXPECT_EQ(e.装备强化等级, 0);
        EXPECT_TRUE(e.装备技能属性.empty());
        list.clear();  // keep room in the bag
    }
    for (const auto& slot : k装备栏位) {
        // Five equally likely slots share 5000 openings, which makes 1000 each; the standard
        // deviation is about 28.
        EXPECT_NEAR(perSlot[slot.下标], 1000, 150) << slot.键;
        // Icons run 1..N: both ends reached, nothing past them.
        EXPECT_EQ(*icons[slot.下标].begin(), 1) << slot.键;
        EXPECT_EQ(*icons[slot.下标].rbegin(), slot.图标数量) << slot.键;
    }
}

// The bag is checked before the price, so a full bag is the reason given even with no crystals.
// Chest 3 costs 75 at level 1, one more than the 74 held, and the unknown chest's 999999999 is out
// of reach of 1e8.
TEST_F(ChestTest, RefusalsChangeNothing) {
    plat::Random rng(3);
    struct Case {
        const char* what;
        int items;
        double crystals;
        int type;
        const char* currency;
        开箱结果 result;
    } cases[] = {
        {"full bag", 30, 1e9, 0, "魂晶", 开箱结果::背包已满},
        {"full bag before price", 30, 0, 0, "魂晶", 开箱结果::背包已满},
        {"over full bag", 34, 1e9, 2, "魂晶", 开箱结果::背包已满},
        {"full bag, diamond chest bought with diamonds", 30, 0, 3, "钻石", 开箱结果::背包已满},
        {"one 魂晶 short", 0, 74, 3, "魂晶", 开箱结果::魂晶不足},
        {"unknown chest", 0, 1e8, 9, "魂晶", 开箱结果::魂晶不足},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own new record, since items pushed for the case before would still
        // count towards the limit.
        SetUp();
        r().魂晶 = c.crystals;
        // Spreading the items over the five slots shows that the limit applies to their total, not
        // to one list.
        for (int i = 0; i < c.items; ++i) r().装备栏(i % 5).push_back(item("一把剑", 1, 0, 0, {{0, 50}}));
        const std::string before = recordJson(r());
        EXPECT_EQ(开启宝箱(r(), c.type, c.currency, rng).结果, c.result);
        EXPECT_EQ(recordJson(r()), before);
    }
}

TEST_F(ChestTest, TwentyNineItemsLeaveRoomForOneMore) {
    plat::Random rng(4);
    r().魂晶 = 1000;
    for (int i = 0; i < 29; ++i) r().装备栏(i % 5).push_back(item("一件衣服", 1, 0, 0, {}));
    EXPECT_FALSE(背包已满(r()));
    EXPECT_EQ(开启宝箱(r(), 0, "魂晶", rng).结果, 开箱结果::成功);
    EXPECT_EQ(装备总数(r()), 30);
    EXPECT_TRUE(背包已满(r()));
    EXPECT_EQ(开启宝箱(r(), 0, "魂晶", rng).结果, 开箱结果::背包已满);
    // Only the opening that succeeded was paid for: 1000 - 30 = 970.
    EXPECT_EQ(r().魂晶, 970);
}

TEST_F(ChestTest, DiamondShopChestUsesHighestStageAndCostsNoCrystals) {
    plat::Random rng(5);
    r().通关最大关卡数 = 150;
    r().宝箱等级 = 3;
    r().魂晶 = 0;
    开箱 o = 开启宝箱(r(), 3, "钻石", rng);
    ASSERT_EQ(o.结果, 开箱结果::成功);
    // With 钻石 as the currency the item takes the highest stage, 150, as its level and ignores the
    // chest level of 3.
    EXPECT_EQ(r().装备栏(o.栏位).back().装备等级, 150);
    EXPECT_EQ(r().魂晶, 0);
}

// The second argument of 购买钻石宝箱 is the price in diamonds: with 5 held, 6 is refused and 5 leaves
// 0. The bag is tested first, so a refusal for lack of room happens before payment.
TEST_F(ChestTest, DiamondShopChecksTheBagBeforeTakingDiamonds) {
    plat::Random rng(6);
    r().通关最大关卡数 = 20;
    r().钻石 = 5;
    for (int i = 0; i < 30; ++i) r().手套.push_back(item("一双手套", 1, 0, 0, {}));
    const std::string full = recordJson(r());
    EXPECT_EQ(购买钻石宝箱(r(), 3, rng).结果, 开箱结果::背包已满);
    EXPECT_EQ(recordJson(r()), full) << "a full bag costs no diamonds";

    r().手套.pop_back();
    const std::string poor = recordJson(r());
    EXPECT_EQ(购买钻石宝箱(r(), 6, rng).结果, 开箱结果::钻石不足);
    EXPECT_EQ(recordJson(r()), poor);

    r().魂晶 = 0;
    开箱 o = 购买钻石宝箱(r(), 5, rng);
    ASSERT_EQ(o.结果, 开箱结果::成功);
    EXPECT_EQ(r().钻石, 0);
    EXPECT_EQ(r().魂晶, 0);
    EXPECT_EQ(r().装备栏(o.栏位).back().装备等级, 20);
    EXPECT_EQ(装备总数(r()), 30);
}

TEST_F(ChestTest, EquippingMarksOneItemOfOneSlot) {
    for (int i = 0; i < 5; ++i) r().鞋子.push_back(item("一双鞋子", 1, 0, 0, {}));
    r().武器.push_back(item("一把剑", 1, 0, 0, {}));
    // An equipped item is recorded twice, by its own mark and by its index in 已装备, so the set-up
    // has to write both.
    r().武器[0].是否装备 = true;
    r().已装备[0] = 0;
    r().鞋子[1].是否装备 = true;
    r().已装备[3] = 1;

    EXPECT_TRUE(携带装备(r(), "鞋子", 3));
    // Equipping clears the mark on the slot's former item, index 1, and leaves the other slots
    // alone.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r().鞋子[size_t(i)].是否装备, i == 3) << i;
    EXPECT_EQ(r().已装备[3], 3);
    EXPECT_TRUE(r().武器[0].是否装备);
    EXPECT_EQ(r().已装备[0], 0);
    EXPECT_TRUE(携带装备(r(), "鞋子", 3)) << "equipping the equipped item keeps it equipped";
    EXPECT_TRUE(r().鞋子[3].是否装备);

    const std::string before = recordJson(r());
    // An unknown slot key, an index one past the end and a negative index are each refused without
    // touching the record.
    EXPECT_FALSE(携带装备(r(), "帽子", 0));
    EXPECT_FALSE(携带装备(r(), "鞋子", 5));
    EXPECT_FALSE(携带装备(r(), "鞋子", -1));
    EXPECT_EQ(recordJson(r()), before);
}

// The upper bound is the highest stage, 3 here, so the third raise is refused and the level stays
// at 3.
TEST_F(ChestTest, ChestLevelStaysBetweenOneAndHighestStage) {
    r().通关最大关卡数 = 3;
    r().宝箱等级 = 1;
    EXPECT_FALSE(减少宝箱等级(r()));
    EXPECT_EQ(r().宝箱等级, 1);
    EXPECT_TRUE(增加宝箱等级(r()));
    EXPECT_TRUE(增加宝箱等级(r()));
    EXPECT_FALSE(增加宝箱等级(r()));
    EXPECT_EQ(r().宝箱等级, 3);
    EXPECT_TRUE(减少宝箱等级(r()));
    EXPECT_EQ(r().宝箱等级, 2);
}

}  // namespace
