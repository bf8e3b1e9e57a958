// The process-wide holders and the skill catalogue.
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "state/registries.h"

#include "helpers.h"

namespace {

// Checks the start values of the process-wide holders, the skill table, the colour order, template
// lookup by name and the audio players. The holders are static and outlive each test, so the tests
// that hand them nodes or an audio model owned by a local object finish with 重置注册表.
TEST(Registries, StartValues) {
    game::重置注册表();
    EXPECT_EQ(game::选中的角色::数组下标, -1);
    EXPECT_EQ(game::全局梦境副本::梦境副本传入角色, -1);
    EXPECT_FALSE(game::全局梦境副本::是否跨场景);
    EXPECT_EQ(game::全局属性加成::技能加成.size(), 37u);
    EXPECT_TRUE(game::历战副本::角色.empty());
    EXPECT_TRUE(game::预制体::预制体词典.empty());
    EXPECT_FALSE(game::声音::音乐);
}

TEST(Registries, SkillCatalogue) {
    game::全局技能::技能初始化();
    const auto& s = game::全局技能::技能;
    ASSERT_EQ(s.size(), 37u);
    // A skill's number equals its position, so the table can be indexed by number; 36 is the last
    // valid one.
    for (int k = 0; k < 37; ++k) {
        EXPECT_EQ(s[k].技能编号, k);
        EXPECT_EQ(s[k].需要等级, 0);
        EXPECT_EQ(s[k].技能触发类型, "攻击触发类");
        EXPECT_FALSE(s[k].技能名称.empty());
        EXPECT_FALSE(s[k].技能描述.empty());
    }
    struct Row {
        int k;
        const char* name;
        int chance;
    };
    const Row rows[] = {{0, "天命之人", 100}, {2, "致命一击", 10},   {24, "薄弱", 20},
                        {26, "易伤加深", 20}, {28, "清源聚气", 100}, {30, "易伤加深-聚", 60},
                        {31, "薄弱-聚", 60},  {36, "训练-聚", 100}};
    for (const auto& r : rows) {
        EXPECT_EQ(s[r.k].技能名称, r.name);
        EXPECT_EQ(s[r.k].触发几率, r.chance);
    }
    EXPECT_EQ(s[22].技能描述, "攻击造成【(攻击伤害50%~攻击伤害250%)*技能等级】的额外伤害");
    // Filling the catalogue must leave the bonus list at the same length as the skill table.
    EXPECT_EQ(game::全局属性加成::技能加成.size(), 37u);
}

TEST(Registries, ColoursAndTemplates) {
    const plat::Color order[] = {game::颜色::红色, game::颜色::绿色, game::颜色::橙色, game::颜色::蓝色,
                                 game::颜色::紫色, game::颜色::黄色, game::颜色::青色};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(game::颜色::颜色数组[i], order[i]);
    EXPECT_EQ(game::颜色::橙色, (plat::Color{255, 163, 0, 255}));

    game::重置注册表();
    statetest::TempDir dir;
    auto engine = statetest::makeEngine(dir);
    plat::Node* a = &engine->root().addChild("a");
    plat::Node* b = &engine->root().addChild("b");
    game::预制体::注册("背景", a);
    // Registering a name again replaces the node, so the size stays 1 and the lookup gives b.
    game::预制体::注册("背景", b);
    EXPECT_EQ(game::预制体::预制体词典.size(), 1u);
    EXPECT_EQ(game::预制体::查找("背景"), b);
    game::预制体::移除("背景");
    EXPECT_EQ(game::预制体::查找("背景"), nullptr);

    // A root that went with its scene reads as absent, never as a dangling pointer.
    game::预制体::注册("背景", b);
    // The lookup is made after one loop step has followed the destroy call, with no 移除 in between.
    b->destroy();
    engine->loop().advanceSteps(1);
    EXPECT_EQ(game::预制体::查找("背景"), nullptr);
    game::重置注册表();
}

TEST(Registries, AudioPlayersDriveTheEngineModel) {
    plat::Audio audio;
    game::声音::发布(audio);
    game::声音::音乐.设置静音(true);
    // Music is muted and only the effects' volume is changed, so a player wired to the wrong
    // channel would show.
    game::声音::音效.设置音量(0.25f);
    EXPECT_TRUE(audio.music().mute);
    EXPECT_FALSE(audio.effects().mute);
    EXPECT_FLOAT_EQ(audio.effects().volume, 0.25f);
    EXPECT_TRUE(game::声音::音乐.静音());
    game::重置注册表();
}

}  // namespace
