// The main menu on the real main scene: every gate below and at its stage, panels that open once, the
// bottom tabs and their views, the auto-tap button and the totals panel.
#include <algorithm>

#include "battle/tip_text.h"
#include "platform/audio.h"
#include "shell/main_menu.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class Menu : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        skipTutorial();
        // The offline panel of the first start is out of the way.
        if (shown("背景/离线奖励")) click("背景/离线奖励/面板/关闭按钮");
    }
    // Open panels under the background with that root name.
    int panels(const std::string& name) {
        int n = 0;
        for (const auto& c : node("背景")->children()) n += c->name() == name && !c->destroyed();
        return n;
    }
};

TEST_F(Menu, EachGateRefusesBelowItsStageAndOpensAtIt) {
    struct Case {
        const char* button;
        int stage;  // 0: no gate
        const char* refusal;
        const char* panel;
    };
    const Case cases[] = {
        {"载入梦境副本", 30, "梦境副本暂未解锁，通关30关解锁梦境副本！", "FuBenZaiRu"},
        {"载入炼丹副本", 25, "炼丹暂未解锁，通关25关后解锁炼丹功能！", "炼丹"},
        {"载入历战副本", 35, "历战副本暂未解锁，通关35关后解锁历战副本！", "ZaiRu"},
        {"载入奇物界面", 110, "奇物暂未解锁，通关110关后解锁奇物！", "QiWu"},
        {"载入丹药界面", 0, "", "danyao"},
        {"载入炼妖面板", 0, "", "LianYao"},
        {"载入设置面板", 0, "", "设置"},
        {"载入总属性加成面板", 0, "", "jiacheng"},
        {"显示礼包", 0, "", "libao"},
        {"zhandou/载入伤害计算面板", 0, "", "shanghaijisuan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const std::string button = std::string("背景/") + c.button;
        if (c.stage > 0) {
            set("通关最大关卡数", c.stage - 1);
            clearTip();
            click(button);
            EXPECT_EQ(tip(), c.refusal);
            EXPECT_EQ(panels(c.panel), 0);
            set("通关最大关卡数", c.stage);
        }
        clearTip();
        click(button);
        EXPECT_EQ(tip(), "");
        EXPECT_EQ(panels(c.panel), 1);
        // A second tap while the panel (and its registry keys) are there is ignored.
        click(button);
        EXPECT_EQ(panels(c.panel), 1);
        node("背景/" + std::string(c.panel))->destroy();
        step();
        // The dream and trial panels take their registry keys with them.
        game::预制体::移除("梦境副本进入");
        game::预制体::移除("历战副本进入");
    }
}

TEST_F(Menu, DreamAndTrialRegisterTheirKeysWhenTheyOpen) {
    set("通关最大关卡数", 40);
    click("背景/载入梦境副本");
    EXPECT_NE(game::预制体::查找("梦境副本进入"), nullptr);
    EXPECT_EQ(game::预制体::查找("梦境副本进入"), node("背景/FuBenZaiRu"));
    click("背景/载入历战副本");
    EXPECT_EQ(game::预制体::查找("历战副本进入"), node("背景/ZaiRu"));
    EXPECT_NE(game::预制体::查找("历战副本"), nullptr);
    EXPECT_EQ(game::预制体::查找("背景"), node("背景"));
}

TEST_F(Menu, TabsShowTheirViewsAndKeepTheBattleRunning) {
    set("通关最大关卡数", 10);
    auto visible = [this](const char* path) {
        plat::Node* n = node(std::string("背景/") + path);
        return n && n->activeInHierarchy() && (!n->displayGroup() || n->displayGroup()->alpha() > 0);
    };
    struct Case {
        const char* toggle;
        int index;
        const char* page;  // what shows over the battle; null for the battle itself
    };
    const Case cases[] = {{"灵气按钮", 1, "混沌之气/页面"},
                          {"英雄按钮", 2, "yongbing"},
                          {"装备按钮", 3, "zhuangbei"},
                          {"商店按钮", 4, "广告"},
                          {"角色按钮", 0, nullptr}};
    const char* pages[] = {"混沌之气/页面", "yongbing", "zhuangbei", "广告"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        tab(c.toggle);
        ASSERT_NE(game::底部按钮::instance, nullptr);
        EXPECT_EQ(game::底部按钮::instance->上次选中, c.index);
        for (const char* p : pages) EXPECT_EQ(visible(p), c.page && std::string(p) == c.page) << p;
        // The battle and the spirit arrays stay on; the battle and its menu show with the role tab only.
        EXPECT_TRUE(node("背景/zhandou")->activeInHierarchy());
        EXPECT_TRUE(node("背景/混沌之气")->activeInHierarchy());
        EXPECT_EQ(visible("zhandou"), c.index == 0);
        EXPECT_EQ(visible("载入历战副本"), c.index == 0);
        for (const char* t : {"角色按钮", "灵气按钮", "英雄按钮", "装备按钮", "商店按钮"})
            EXPECT_EQ(node(std::string(kTabs) + t)->toggle()->isOn(), std::string(t) == c.toggle) << t;
        // The bar stays on top of a page, and goes back under the battle's dialogs with the role view.
        const auto& kids = node("背景")->children();
        const bool last = kids.back().get() == node("背景/底部按钮");
        EXPECT_EQ(last, c.index != 0);
    }
    // The roster rows fought on meanwhile: the clock of the battle never stopped.
    EXPECT_TRUE(node("背景/zhandou/角色列表/juese0")->activeInHierarchy());
}

TEST_F(Menu, GatedTabsSwitchBackToTheTabShownBefore) {
    struct Case {
        const char* toggle;
        int stage;
        const char* refusal;
    };
    for (const Case c : {Case{"英雄按钮", 5, "英雄系统通关第五关后开启"},
                         Case{"装备按钮", 10, "装备系统通关第十关后开启"}}) {
        SCOPED_TRACE(c.toggle);
        set("通关最大关卡数", c.stage - 1);
        tab("灵气按钮");
        clearTip();
        tab(c.toggle);
        EXPECT_EQ(tip(), c.refusal);
        EXPECT_EQ(game::底部按钮::instance->上次选中, 1);
        EXPECT_TRUE(node(std::string(kTabs) + "灵气按钮")->toggle()->isOn());
        EXPECT_FALSE(node(std::string(kTabs) + c.toggle)->toggle()->isOn());
        EXPECT_TRUE(shown("背景/混沌之气/页面")) << "the spirit page stays visible";
        set("通关最大关卡数", c.stage);
        tab(c.toggle);
        EXPECT_EQ(game::底部按钮::instance->上次选中, c.stage == 5 ? 2 : 3);
        tab("角色按钮");
    }
}

TEST_F(Menu, RoleTabWritesOneOfTheFourHintsAndAClosedPageHandsBackToIt) {
    tab("灵气按钮");
    EXPECT_TRUE(shown("背景/混沌之气/页面"));
    click("背景/混沌之气/页面/面板/关闭");
    step();
    EXPECT_EQ(game::底部按钮::instance->上次选中, 0);
    EXPECT_TRUE(node(std::string(kTabs) + "角色按钮")->toggle()->isOn());
    for (int i = 0; i < 8; ++i) {
        tab("灵气按钮");
        tab("角色按钮");
        const std::string hint = text("背景/zhandou/提示文本");
        EXPECT_NE(std::find(game::k随机提示.begin(), game::k随机提示.end(), hint), game::k随机提示.end())
            << hint;
    }
    // Tapping the tab shown again keeps it shown.
    toggle(std::string(kTabs) + "角色按钮", false);
    EXPECT_TRUE(node(std::string(kTabs) + "角色按钮")->toggle()->isOn());
}

TEST_F(Menu, AutoTapAsksForTheAdUntilItIsOnThenOnlySaysSo) {
    auto& settings = engine_->settings();
    EXPECT_FALSE(settings.has("自动点击"));
    click("背景/自动点击");
    EXPECT_EQ(settings.get("自动点击", -1), 0) << "the key is created with 0";
    EXPECT_TRUE(shown("背景/广告播放器/广告确定界面"));
    click("背景/广告播放器/广告确定界面/对话框/关闭按钮");
    settings.set("自动点击", 1);
    clearTip();
    click("背景/自动点击");
    EXPECT_EQ(tip(), "自动点击已开启！");
    EXPECT_FALSE(shown("背景/广告播放器/广告确定界面"));
}

TEST_F(Menu, TotalsPanelWritesEachBonusOnceWhenItOpens) {
    click("背景/载入总属性加成面板");
    game::jiacheng* p = node("背景/jiacheng")->getComponent<game::jiacheng>();
    ASSERT_NE(p, nullptr);
    game::全局属性加成::攻击力 = 1234.5;
    game::全局属性加成::伤害加成 = 0.1;
    game::全局属性加成::攻击伤害加成 = 0.25;
    game::全局属性加成::点击伤害加成 = 1.5;
    game::全局属性加成::攻击速度加成 = 12.5;
    game::全局属性加成::金币获得加成 = 0.07;
    game::全局属性加成::灵气获得加成 = 2;
    game::全局属性加成::金币消耗减少 = 0.333;
    game::全局属性加成::易伤伤害加成 = 0.0001;
    p->初始化();
    const std::string panel = "背景/jiacheng/面板/";
    const std::pair<const char*, const char*> expected[] = {
        {"行0/buff攻击力文本", "攻击力总加成:1234.5"},
        {"行1/buff伤害加成文本", "伤害加深总加成:10%"},
        {"行2/buff攻击伤害加成文本", "攻击伤害总加成:25%"},
        {"行3/buff点击伤害加成文本", "点击伤害总加成:150%"},
        {"行4/buff攻击速度加成文本", "攻击速度总加成:12.5%"},
        {"行5/buff金币获得加成文本", "金币获得总加成:7%"},
        {"行6/buff灵气获得加成文本", "灵气获得总加成:200%"},
        {"行7/buff金币消耗减少文本", "金币消耗减少总加成:33.3%"},
        {"行8/易伤加成文本", "易伤伤害总加成:0.01%"},
    };
    for (const auto& [path, want] : expected) EXPECT_EQ(text(panel + path), want);
    click(panel + "退出");
    EXPECT_EQ(found("jiacheng"), 0);
}

TEST_F(Menu, MenuPublishesTheAudioPlayersAndStartsTheMusic) {
    EXPECT_EQ(game::声音::音乐.audio, &engine_->audio());
    EXPECT_TRUE(game::声音::音乐.是音乐);
    EXPECT_FALSE(game::声音::音效.是音乐);
    EXPECT_TRUE(engine_->audio().music().playing);
}

}  // namespace
}  // namespace shelltest
