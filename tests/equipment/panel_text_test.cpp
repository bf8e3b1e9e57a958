// The texts of the detail panel, the comparison and the item-obtained popup for a small table of items.
#include "equipment/panel_text.h"

#include "equipment/items.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

using namespace game;
using equiptest::item;

class PanelTextTest : public equiptest::RecordTest {};

// Enhancement +n multiplies each value by 1 + n / 10, so 1000 at +2 shows 1200 and 5% at +1 shows
// 5.5%. The item's worth is level × (quality + 1): 30 × 3 = 90. The next enhancement costs n + 1
// stones and 1000 × n 魂晶, so it is free of 魂晶 at +0. An unknown type gets the bare fallback label
// and is written as a percentage.
TEST_F(PanelTextTest, DetailTexts) {
    struct Case {
        const char* what;
        装备 e;
        const char* name;
        const char* level;
        const char* value;
        const char* lines;
        const char* stones;
        const char* crystals;
    } cases[] = {
        {"+2 attack", item("一把剑", 10, 0, 2, {{0, 1000}}), "一把剑+2", "LV：10", "装备价值：10",
         "攻击力：+1200\n", "消耗强化石:3", "2000"},
        {"+2 damage", item("一件衣服", 4, 0, 2, {{1, 2.5}}), "一件衣服+2", "LV：4", "装备价值：4",
         "伤害加深：+300%\n", "消耗强化石:3", "2000"},
        {"three lines in order", item("一双鞋子", 30, 2, 0, {{1, 2.05}, {0, 1234}, {6, 2.1}}), "一双鞋子+0",
         "LV：30", "装备价值：90", "伤害加深：+205%\n攻击力：+1234\n易伤伤害加成：+210%\n", "消耗强化石:1",
         "0"},
        {"+1 odd values", item("一双手套", 7, 3, 1, {{3, 0.05}, {5, 1.57}, {4, 1.41}, {2, 1.55}}),
         "一双手套+1", "LV：7", "装备价值：28",
         "攻击速度：+5.5%\n金币加成：+172.7%\n点击伤害加成：+155.1%\n攻击伤害加成：+170.5%\n", "消耗强化石:2",
         "1000"},
        {"unknown type", item("一把剑", 1, 0, 0, {{9, 3}}), "一把剑+0", "LV：1", "装备价值：1",
         "攻击力300%\n", "消耗强化石:1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        详情文本 t = 装备详情(c.e);
        EXPECT_EQ(t.装备名称, c.name);
        EXPECT_EQ(t.装备等级, c.level);
        EXPECT_EQ(t.装备价值, c.value);
        EXPECT_EQ(t.装备属性, c.lines);
        // Without a skill line there is no upgrade cost to write, so this text stays unset.
        EXPECT_EQ(t.点化升级消耗文本, std::nullopt);
        EXPECT_EQ(t.强化消耗强化石文本, c.stones);
        EXPECT_EQ(t.强化消耗魂晶文本, c.crystals);
    }
}

TEST_F(PanelTextTest, SkillLineIsAppendedInPurple) {
    // A skill adds 10% per level, so level 3 reads 30%, and raising it costs as many stones as its
    // current level.
    详情文本 t = 装备详情(item("一把剑", 10, 0, 0, {{0, 500}}, 20, 3));
    EXPECT_EQ(t.装备属性, "攻击力：+500\n<color=#A020F0>天选之人技能增幅30%</color>");
    EXPECT_EQ(t.点化升级消耗文本, "升级消耗点化石:3");
    // Without attribute lines the skill line follows what the text already held.
    详情文本 bare = 装备详情(item("一把剑", 10, 0, 0, {}, 0, 1), std::string("旧\n"));
    EXPECT_EQ(bare.装备属性, "旧\n<color=#A020F0>天命之人技能增幅10%</color>");
    // With neither attribute lines nor a skill there is no text at all, which nullopt keeps apart
    // from an empty string.
    EXPECT_EQ(装备详情(item("一把剑", 10, 0, 0, {})).装备属性, std::nullopt);
}

TEST_F(PanelTextTest, StockTexts) {
    r().魂晶 = 12345.5;
    r().装备强化石 = 7;
    r().装备点化石 = 3;
    库存文本 s = 装备库存(r());
    EXPECT_EQ(s.魂晶数量文本, "数量:12345.5");
    EXPECT_EQ(s.强化石数量文本, "强化石数量:7");
    EXPECT_EQ(s.点化石数量文本, "点化石数量3");
}

TEST_F(PanelTextTest, PopupShowsRawValues) {
    装备 e = item("一把剑", 10, 1, 3, {{0, 1000}, {3, 0.05}});
    // The flag chooses between stored and enhanced values: at +3 the stored 1000 becomes 1300 and
    // 5% becomes 6.5%.
    EXPECT_EQ(属性行文本(e, false), "攻击力：+1000\n攻击速度：+5%\n");
    EXPECT_EQ(属性行文本(e, true), "攻击力：+1300\n攻击速度：+6.5%\n");
}

// Row texts of a comparison, in kind order.
std::vector<std::string> texts(const std::array<对比行, k对比种类>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.文本);
    return out;
}

TEST_F(PanelTextTest, ComparisonWithNothingEquipped) {
    r().鞋子.push_back(item("一双鞋子", 5, 0, 0, {{3, 0.05}}));
    // The arguments are the item's index and then the slot's index. An empty slot counts as zero
    // for each kind, so the candidate's own values appear as the differences. At zero, 伤害加深 keeps
    // its percent sign while the other rows show a bare 0.
    auto rows = 装备对比(r(), 0, 3);
    ASSERT_TRUE(rows);
    EXPECT_EQ(texts(*rows),
              (std::vector<std::string>{"攻击力:0", "伤害加深:0%", "攻击伤害加成:0", "攻击速度:+5%",
                                        "点击伤害加成:0", "金币加成:0", "易伤伤害加成:0"}));
    for (size_t i = 0; i < rows->size(); ++i)
        EXPECT_EQ((*rows)[i].趋势, i == 3 ? 变化::上升 : 变化::无变化) << i;
}

TEST_F(PanelTextTest, ComparisonAgainstTheEquippedItem) {
    // Equipped: +1 with attack 1000 and vulnerability 2.2; candidate: +0 with attack 1500, vulnerability
    // 1.5, gold 1.05 and tap damage 2.
    r().武器.push_back(item("一把剑", 10, 1, 1, {{0, 1000}, {6, 2.2}}));
    r().武器.push_back(item("一把剑", 10, 3, 0, {{0, 1500}, {6, 1.5}, {5, 1.05}, {4, 2}}));
    ASSERT_TRUE(携带装备(r(), "武器", 0));
    // Both sides are enhanced before subtracting. The equipped attack is 1000 × 1.1 = 1100, so
    // 1500 gives +400; its vulnerability is 2.2 × 1.1 = 2.42, so 1.5 gives -92%.
    auto rows = 装备对比(r(), 1, 0);
    ASSERT_TRUE(rows);
    EXPECT_EQ(texts(*rows),
              (std::vector<std::string>{"攻击力:+400", "伤害加深:0%", "攻击伤害加成:0", "攻击速度:0",
                                        "点击伤害加成:+200%", "金币加成:+105%", "易伤伤害加成:-92%"}));
    const 变化 trends[] = {变化::上升, 变化::无变化, 变化::无变化, 变化::无变化,
                           变化::上升, 变化::上升,   变化::下降};
    for (size_t i = 0; i < rows->size(); ++i) EXPECT_EQ((*rows)[i].趋势, trends[i]) << i;

    // An item compared with itself must cancel out, including its enhancement, so that no row
    // shows a trend.
    auto self = 装备对比(r(), 0, 0);
    ASSERT_TRUE(self);
    for (const auto& row : *self) EXPECT_EQ(row.趋势, 变化::无变化) << row.文本;
    EXPECT_EQ((*self)[1].文本, "伤害加深:0%");

    // The equipped sum follows 已装备.
    r().已装备[0] = 1;
    // Only the index was changed and the item marks were left as they were. The roles are now
    // reversed: 1100 against 1500 gives -400.
    auto back = 装备对比(r(), 0, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].文本, "攻击力:-400");
    EXPECT_EQ((*back)[0].趋势, 变化::下降);
    EXPECT_EQ((*back)[6].文本, "易伤伤害加成:+92%");
}

// An item index past the end, a slot index past the last of the five and a negative item index
// each give an empty optional.
TEST_F(PanelTextTest, ComparisonOfNothingIsEmpty) {
    r().武器.push_back(item("一把剑", 1, 0, 0, {}));
    EXPECT_FALSE(装备对比(r(), 1, 0));
    EXPECT_FALSE(装备对比(r(), 0, 5));
    EXPECT_FALSE(装备对比(r(), -1, 0));
}

}  // namespace
