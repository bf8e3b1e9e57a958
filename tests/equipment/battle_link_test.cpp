// Equipment reaches the battle: after equipping through the screen and the bonus refresh of the next
// second, a tap on the boss deals exactly the damage the aggregated bonuses give.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "state/registries.h"

namespace {

using namespace equiptest;

class EquipmentInBattle : public SceneTest {
  protected:
    // One tap on the boss; returns the health it took.
    double tap() {
        const double before = record()["BOSS当前血量"];
        ok({{"op", "click"}, {"path", "背景/zhandou/dianji"}});
        return before - double(record()["BOSS当前血量"]);
    }
    double mainAttack() { return record()["角色"][0]["攻击力"]; }
};

TEST_F(EquipmentInBattle, TapDamageFollowsTheEquippedItem) {
    openScreen();
    json sword = itemJson(item("一把剑", 10, 2, 2, {{0, 1000}, {4, 0.5}, {1, 0.25}}));
    json plain = itemJson(item("一把剑", 1, 0, 0, {}));
    set("武器", json::array({sword, plain}));
    toggle(tab("武器"));
    click(std::string(kScreen) + "/关闭");
    step(60);  // past a bonus refresh with nothing equipped

    ASSERT_EQ(record()["BOSS易伤"], 0.0) << "no vulnerability term in the hits below";
    EXPECT_EQ(game::全局属性加成::攻击力, 0);
    double attack = mainAttack();
    EXPECT_EQ(tap(), attack) << "bare hero";

    openScreen();
    click(cell(0) + "/装备按钮");
    click(std::string(kScreen) + "/关闭");
    step(50);  // one second: the bonus component has summed the new item
    // Each value × 1.2 for +2: attack 1200, tap damage 0.6, damage deepening 0.3.
    EXPECT_DOUBLE_EQ(game::全局属性加成::攻击力, 1200);
    EXPECT_DOUBLE_EQ(game::全局属性加成::点击伤害加成, 0.6);
    EXPECT_DOUBLE_EQ(game::全局属性加成::伤害加成, 0.3);
    attack = mainAttack();
    EXPECT_EQ(tap(), std::nearbyint((attack + 1200) * (1 + 0.6) * (1 + 0.3)));

    // Equipping the item without lines takes the bonuses away again.
    openScreen();
    click(cell(1) + "/装备按钮");
    click(std::string(kScreen) + "/关闭");
    step(50);
    EXPECT_EQ(game::全局属性加成::攻击力, 0);
    attack = mainAttack();
    EXPECT_EQ(tap(), attack);
}

}  // namespace
