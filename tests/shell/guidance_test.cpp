// What the main screen points out after the tutorial: lock badges with the opening stage on the gated
// buttons and tabs, dots on what can be claimed or afforded now, and the switch of the feedback
// animations that low-power mode turns off.
#include "shell_fixture.h"

namespace shelltest {
namespace {

class Guidance : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (shown("背景/离线奖励")) click("背景/离线奖励/面板/关闭按钮");
        set("金币", 0);
    }
    // Marks refresh twice a second.
    void settle() { step(30); }
};

TEST_F(Guidance, LockBadgesNameTheStageAndGoOnceItIsReached) {
    struct Gate {
        const char* button;
        const char* badge;  // its text
        int stage;
    };
    const Gate gates[] = {
        {"背景/载入梦境副本", "30关", 30},    {"背景/载入炼丹副本", "25关", 25},
        {"背景/载入历战副本", "35关", 35},    {"背景/载入奇物界面", "110关", 110},
        {"背景/底部按钮/英雄按钮", "5关", 5}, {"背景/底部按钮/装备按钮", "10关", 10},
    };
    // During the tutorial nothing but the tutorial points at anything.
    set("通关最大关卡数", 0);
    settle();
    for (const Gate& g : gates) EXPECT_FALSE(shown(std::string(g.button) + "/锁")) << g.button;

    skipTutorial();
    settle();
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.button);
        const std::string badge = std::string(g.button) + "/锁";
        EXPECT_TRUE(shown(badge));
        EXPECT_EQ(text(badge + "/关卡"), g.badge);
        set("通关最大关卡数", g.stage - 1);
        settle();
        EXPECT_TRUE(shown(badge)) << "one stage short";
        set("通关最大关卡数", g.stage);
        settle();
        EXPECT_FALSE(shown(badge));
        set("通关最大关卡数", 0);
        settle();
    }
    // The badge only points: the locked button still answers with its refusal.
    clearTip();
    click("背景/载入奇物界面");
    EXPECT_EQ(tip(), "奇物暂未解锁，通关110关后解锁奇物！");
}

TEST_F(Guidance, DotsShowWhatCanBeEnteredOrBoughtNow) {
    skipTutorial();
    const std::string trial = "背景/载入历战副本/红点", dream = "背景/载入梦境副本/红点";
    const std::string hero = "背景/zhandou/角色列表/juese0/升级/红点";
    struct Case {
        const char* what;
        int best, trialEntries, dreamEntries;
        double gold;
        bool trialDot, dreamDot, heroDot;
    };
    const Case cases[] = {
        {"locked dungeons have no dot, even with entries", 29, 2, 2, 0, false, false, false},
        {"open dungeons with entries left", 35, 1, 1, 0, true, true, false},
        {"no entries left today", 35, 0, 0, 0, false, false, false},
        {"gold for the first hero's next attack level", 1, 0, 0, 1e6, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("通关最大关卡数", c.best);
        set("历战副本进入次数", c.trialEntries);
        set("梦境副本进入次数", c.dreamEntries);
        set("金币", c.gold);
        settle();
        EXPECT_EQ(shown(trial), c.trialDot);
        EXPECT_EQ(shown(dream), c.dreamDot);
        EXPECT_EQ(shown(hero), c.heroDot);
    }
    set("金币", 0);
    settle();
    EXPECT_FALSE(shown(hero));

    // Meat for a recruit, once the heroes' tab is open.
    const std::string recruit = "背景/底部按钮/英雄按钮/红点";
    set("兽肉", 1000000);
    set("通关最大关卡数", 4);
    settle();
    EXPECT_FALSE(shown(recruit)) << "the tab is still locked";
    set("通关最大关卡数", 5);
    settle();
    EXPECT_TRUE(shown(recruit));
    set("兽肉", 0);
    settle();
    EXPECT_FALSE(shown(recruit));

    // A gift pack waits for its free claim until every one has been claimed.
    const std::string packs = "背景/显示礼包/红点";
    EXPECT_TRUE(shown(packs));
    json claimed = json::object();
    for (const char* name : {"新手礼包", "更新礼包一", "BUG补偿礼包一", "更新礼包二"})
        claimed[name] = {{"是否领取", true}, {"广告领取", false}};
    set("游戏礼包", claimed);
    settle();
    EXPECT_FALSE(shown(packs));
}

TEST_F(Guidance, ASwipeUpTheRosterTurnsItsPages) {
    skipTutorial();
    json heroes = json::array();
    for (int i = 0; i < 9; ++i) {
        json h = record()["角色"][0];
        h["名字"] = "英雄" + std::to_string(i);
        h["是否上阵"] = false;
        heroes.push_back(h);
    }
    set("角色", heroes);
    step();
    // The finger lands on the list between its rows, or on a row of the page shown.
    const std::string list = "背景/zhandou/角色列表", page = "背景/zhandou/角色列表/页码";
    EXPECT_EQ(text(page), "1 / 3");
    // Half a page's height turns one page; a short swipe leaves the page as it is.
    const float pageHeight = node("背景/zhandou/角色列表/翻页条")->rect().h;
    struct Case {
        float dy;
        const char* after;
    };
    const Case cases[] = {
        {-0.2f * pageHeight, "1 / 3"}, {-0.4f * pageHeight, "2 / 3"}, {-2 * pageHeight, "3 / 3"},
        {-pageHeight, "3 / 3"},        {0.6f * pageHeight, "2 / 3"},  {3 * pageHeight, "1 / 3"},
    };
    for (const Case& c : cases) {
        ok({{"op", "swipe"}, {"path", list}, {"dy", c.dy}});
        step();
        EXPECT_EQ(text(page), c.after) << c.dy;
    }
    // The page buttons move the bar with them, so a swipe goes on from the page shown.
    click("背景/zhandou/角色列表/下一页");
    EXPECT_EQ(text(page), "2 / 3");
    ok({{"op", "swipe"}, {"path", list + "/juese4/升级"}, {"dy", -0.6f * pageHeight}});
    step();
    EXPECT_EQ(text(page), "3 / 3");
}

TEST_F(Guidance, LowPowerModeStopsTheFeedbackAnimations) {
    plat::Node* flag = node("背景/动效");
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->animated());
    set("低损耗模式", true);
    step();
    EXPECT_FALSE(flag->animated());
    set("低损耗模式", false);
    step();
    EXPECT_TRUE(flag->animated());
}

}  // namespace
}  // namespace shelltest
