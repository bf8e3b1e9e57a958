// The first-run tutorial on the real main scene: each step lights its control and advances only when
// that control is used; the ways back when the player stands elsewhere; the overlay gives way to a
// dialog on top; closing it at the end is for good.
#include <cmath>

#include "platform/ui.h"
#include "shell/guide.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

constexpr const char* kGuide = "背景/矩形引导";
constexpr const char* kView = "背景/矩形引导/新手引导界面";

class Guide : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (shown("背景/离线奖励")) click("背景/离线奖励/面板/关闭按钮");
        // The heroes stand off the line, so that no boss falls and no reward dialog opens meanwhile.
        json heroes = record()["角色"];
        heroes[0]["是否上阵"] = false;
        set("角色", heroes);
        step();
    }
    game::矩形引导* guide() { return game::矩形引导::instance; }
    int stepNow() { return r().新手教程; }
    std::string lit() {
        plat::Node* t = guide() ? guide()->当前目标() : nullptr;
        return t ? t->path() : "";
    }
    std::string words() { return text(std::string(kView) + "/提示框/提示内容"); }
    plat::Rect rectOf(const std::string& path) { return game::引导的类::画布矩形(*node(path), node("背景")); }
};

TEST_F(Guide, EachStepLightsItsControlAndAdvancesOnlyOnIt) {
    ASSERT_NE(guide(), nullptr);
    EXPECT_EQ(stepNow(), 0);
    EXPECT_TRUE(shown(kView));
    EXPECT_EQ(lit(), "背景/zhandou/角色列表/juese0/升级");
    EXPECT_EQ(words(), "欢迎进入游戏，现在简单为你介绍下游戏，\n点击角色进入角色操作界面");
    // The hole is the lit control: touches pass there and nowhere else.
    const plat::Rect card = rectOf("背景/zhandou/角色列表/juese0/升级");
    EXPECT_EQ(guide()->点击位置, card);
    EXPECT_FLOAT_EQ(guide()->widht, card.w / 2);
    EXPECT_FLOAT_EQ(guide()->heightl, card.h / 2);
    EXPECT_FLOAT_EQ(guide()->material->_Center[1], card.y + card.h / 2);
    EXPECT_EQ(node(std::string(kView) + "/遮罩上")->rect().h, card.y);

    // Controls other than the lit one leave the step alone.
    click("背景/zhandou/dianji");
    EXPECT_EQ(stepNow(), 0);

    struct Case {
        const char* tap;   // what the player uses
        int after;         // the step it leads to
        const char* next;  // what lights up then
    };
    const Case cases[] = {
        {"背景/zhandou/角色列表/juese0/升级", 1, "背景/shengji/面板/攻击力升级/攻击力升级按钮"},
        {"背景/shengji/面板/攻击力升级/一键升级攻击力", 1, "背景/shengji/面板/攻击力升级/攻击力升级按钮"},
        {"背景/shengji/面板/攻击力升级/攻击力升级按钮", 2, "背景/shengji/面板/攻击速度升级/攻击速度升级按钮"},
        {"背景/shengji/面板/攻击速度升级/攻击速度升级按钮", 3, "背景/shengji/打开成长道具"},
        {"背景/shengji/打开成长道具", 3, "背景/shengji/成长道具/面板/道具0/提高成长值"},
        {"背景/shengji/成长道具/面板/道具1/潜力丹提高成长值", 3,
         "背景/shengji/成长道具/面板/道具0/提高成长值"},
        {"背景/shengji/成长道具/面板/道具0/提高成长值", 4, "背景/shengji/成长道具/面板/关闭"},
        {"背景/shengji/成长道具/面板/关闭", 4, "背景/shengji/面板/技能"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tap);
        click(c.tap);
        step();
        EXPECT_EQ(stepNow(), c.after);
        EXPECT_EQ(lit(), c.next);
        EXPECT_TRUE(shown(kView));
    }

    // Step 4 goes on by swiping alone; a tap on the skills does nothing for it.
    EXPECT_EQ(words(), "上滑可以看到技能当前角色拥有的技能！");
    plat::Node* strip = node(std::string(kView) + "/滑动条");
    ASSERT_TRUE(shown(std::string(kView) + "/滑动条"));
    EXPECT_EQ(guide()->点击位置, rectOf(std::string(kView) + "/滑动条")) << "only the strip takes touches";
    strip->scrollbar()->setValue(0.7f);
    step();
    EXPECT_EQ(stepNow(), 4);
    strip->scrollbar()->setValue(0.5f);
    step();
    EXPECT_EQ(stepNow(), 5);
    EXPECT_FALSE(shown(std::string(kView) + "/滑动条"));

    // Step 5: the second skill's text, its level button out of the way until the change is confirmed.
    EXPECT_EQ(lit(), "背景/shengji/面板/技能/技能二");
    EXPECT_EQ(guide()->点击位置, rectOf("背景/shengji/面板/技能/技能二/更换技能二"));
    EXPECT_FALSE(shown("背景/shengji/面板/技能/技能二/技能升级"));
    click("背景/shengji/面板/技能/技能一/更换技能一");
    EXPECT_EQ(stepNow(), 5);
    click("背景/shengji/面板/技能/技能二/更换技能二");
    step();
    EXPECT_EQ(stepNow(), 6);
    EXPECT_TRUE(shown("背景/shengji/面板/技能/技能二/技能升级"));
    EXPECT_EQ(lit(), "背景/shengji/更换技能/面板/queding");
    click("背景/shengji/更换技能/面板/queding");
    step();
    EXPECT_EQ(stepNow(), 7);

    // Step 7: the boss sits under the upgrade panel, so the way there closes the panel first.
    EXPECT_EQ(lit(), "背景/shengji/面板/dianji");
    click("背景/shengji/面板/dianji");
    step();
    EXPECT_EQ(lit(), "背景/zhandou/dianji/BOSS图像");
    EXPECT_EQ(
        words(),
        "点击BOSS可以对BOSS造成伤害\n角色上阵后也会自动攻击BOSS\n注:上阵超过5名角色BOSS会获得伤害减免.");
    click("背景/zhandou/dianji");
    step();
    EXPECT_EQ(stepNow(), 8);

    // Step 8: everything dims and the close button ends the tutorial.
    EXPECT_EQ(words(), "恭喜你完成基本的新手引导\n游戏内还有许多内容等待你的探索！");
    EXPECT_TRUE(shown(std::string(kView) + "/关闭按钮"));
    EXPECT_EQ(node(std::string(kView) + "/遮罩上")->rect(), (plat::Rect{0, 0, 1080, 1920}));
    click(std::string(kView) + "/关闭按钮");
    EXPECT_EQ(stepNow(), 9);
    EXPECT_EQ(found("矩形引导"), 0);
}

TEST_F(Guide, WaysBackLeadToTheStepsControl) {
    set("通关最大关卡数", 10);
    // On another tab the way back is the role tab.
    tab("灵气按钮");
    step();
    EXPECT_EQ(lit(), "背景/底部按钮/角色按钮");
    EXPECT_EQ(words(), "点击角色返回战斗界面");
    tab("角色按钮");
    step();
    EXPECT_EQ(lit(), "背景/zhandou/角色列表/juese0/升级");
    // A later step whose panel was closed (the back key, say) leads to the first hero again.
    set("新手教程", 2);
    step();
    EXPECT_EQ(lit(), "背景/zhandou/角色列表/juese0/升级");
    click("背景/zhandou/角色列表/juese0/升级");
    step();
    EXPECT_EQ(lit(), "背景/shengji/面板/攻击速度升级/攻击速度升级按钮");
}

TEST_F(Guide, GivesWayToADialogOnTopAndComesBackAfterIt) {
    EXPECT_TRUE(guide()->显示中());
    // The stage-clear dialog covers the roster: the overlay steps aside until it is closed.
    set("BOSS当前血量", 1.0);
    step(10);
    node("背景/zhandou/dianji")->button()->click();
    step();
    ASSERT_TRUE(shown("背景/功能性提示"));
    EXPECT_FALSE(guide()->显示中());
    click("背景/功能性提示/面板/退出");
    step();
    EXPECT_TRUE(guide()->显示中());
    // The overlay stays drawn above the screens of the background.
    EXPECT_EQ(node("背景")->children().back().get(), node(kGuide));
}

// Removing and adding nodes leaves active flags and parents alone: the overlay still lets go of a control
// that is gone and finds the one built in its place, even when no frame saw the old one destroyed.
TEST_F(Guide, FollowsAControlDestroyedAndBuiltAgainWhileItWaits) {
    set("新手教程", 3);
    click("背景/zhandou/角色列表/juese0/升级");
    step();
    constexpr const char* kOpen = "背景/shengji/打开成长道具";
    ASSERT_EQ(lit(), kOpen);
    // To the tick before a fixed step that no frame shares: the step removes what was destroyed.
    plat::Loop& loop = engine_->loop();
    const int64_t frameTicks = plat::Loop::kTicksPerSecond / loop.targetFps();
    for (int i = 0; i < 30; ++i) {
        const int64_t next = loop.ticks() + 1;
        if (next % plat::Loop::kStepTicks == 0 && next % frameTicks != 0) break;
        loop.advanceTicks(1);
    }
    ASSERT_TRUE(guide()->显示中());
    const plat::Rect where = node(kOpen)->rect();
    node(kOpen)->destroy();
    plat::Node& again = plat::ui::button(*node("背景/shengji"), "打开成长道具",
                                         {where.x, where.y - 100, where.w, where.h}, "培养", {});
    const int64_t frames = loop.frames();
    loop.advanceTicks(1);
    ASSERT_EQ(loop.frames(), frames);
    ASSERT_EQ(node(kOpen), &again) << "the old one is gone";
    step();
    EXPECT_EQ(guide()->当前目标(), &again);
    EXPECT_TRUE(guide()->显示中());
    EXPECT_EQ(guide()->点击位置, rectOf(kOpen));
    EXPECT_EQ(guide()->点击位置.y, where.y - 100);

    again.destroy();
    step(2);
    EXPECT_EQ(node(kOpen), nullptr);
    EXPECT_EQ(guide()->当前目标(), nullptr);
    EXPECT_FALSE(guide()->显示中()) << "nothing to point at";
}

TEST_F(Guide, AFinishedTutorialNeverComesBack) {
    set("新手教程", 8);
    step();
    click(std::string(kView) + "/关闭按钮");
    EXPECT_EQ(found("矩形引导"), 0);
    restart();
    EXPECT_EQ(stepNow(), 9);
    EXPECT_EQ(found("矩形引导"), 0) << "step 9 destroys the overlay at once";
}

TEST_F(Guide, AFingerDrawnUpTheSkillsDoesTheScrollingStep) {
    set("新手教程", 4);
    click("背景/zhandou/角色列表/juese0/升级");
    step();
    // The finger lands on the overlay's blocker over the skills; the swipe scrolls the strip beside
    // them. Down first, which at the top does nothing, then up by less than half the strip: still 4.
    const std::string over = std::string(kView) + "/挡板左";
    const float track = rectOf(std::string(kView) + "/滑动条").h;
    ASSERT_GT(track, 0);
    ok({{"op", "swipe"}, {"path", over}, {"dy", 200}});
    ok({{"op", "swipe"}, {"path", over}, {"dy", -0.4 * track}});
    step();
    EXPECT_EQ(stepNow(), 4);
    ok({{"op", "swipe"}, {"path", over}, {"dy", -0.1 * track}});
    step();
    EXPECT_EQ(stepNow(), 5);
    // Nothing scrolls under the battle's boss: the driver refuses the swipe and says why.
    EXPECT_EQ(send({{"op", "swipe"}, {"path", "背景/zhandou/dianji"}, {"dy", -100}})["ok"], false);
}

TEST_F(Guide, TheTextBoxStandsBesideWhatItExplainsNeverOverIt) {
    const std::string box = std::string(kView) + "/提示框";
    auto clear = [&](const char* what) {
        SCOPED_TRACE(what);
        const plat::Rect b = rectOf(box), t = guide()->target;
        const bool apart = b.y + b.h <= t.y || t.y + t.h <= b.y || b.x + b.w <= t.x || t.x + t.w <= b.x;
        EXPECT_TRUE(apart) << "box " << b.y << "+" << b.h << ", lit " << t.y << "+" << t.h;
    };
    clear("the first hero, low on the screen");
    click("背景/zhandou/角色列表/juese0/升级");
    step();
    clear("the attack upgrade");
    for (int s : {4, 7}) {
        set("新手教程", s);
        if (s == 7) click("背景/shengji/面板/dianji");
        step();
        clear(s == 4 ? "the skills" : "the boss");
    }
}

TEST_F(Guide, CircleGuideCoversTheControlWithItsRadius) {
    plat::Node& host = node("背景")->addChild("圆形引导");
    game::圆形引导& c = host.addComponent<game::圆形引导>();
    c.canvas = node("背景");
    c.button = node("背景/载入设置面板");
    step();
    const plat::Rect b = rectOf("背景/载入设置面板");
    EXPECT_FLOAT_EQ(c.r, std::sqrt(b.w * b.w / 4 + b.h * b.h / 4));
    EXPECT_FLOAT_EQ(c.material->参数["_Slider"], c.r);
    EXPECT_EQ(c.点击位置, b);
}

}  // namespace
}  // namespace shelltest
