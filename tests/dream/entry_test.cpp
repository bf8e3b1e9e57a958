// The dream entry panel in a small main scene: opening it from the main screen's button, entering a run
// as a panel, the save before the separate scene, and the dungeon-pass ad through a stand-in service.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dream/entry.h"
#include "dream_fixture.h"
#include "platform/services.h"
#include "state/save_codec.h"

namespace {

using namespace dreamtest;

// Plays no video: it keeps the reward callback for the test to report when it likes.
class AdDouble final : public plat::Advertising {
  public:
    void initialise() override {}
    void show(const std::string& kind, std::function<void(bool)> rewarded) override {
        kinds.push_back(kind);
        pending = std::move(rewarded);
    }
    void report(bool valid) {
        auto fn = std::move(pending);
        pending = nullptr;
        if (fn) fn(valid);
    }
    std::vector<std::string> kinds;
    std::function<void(bool)> pending;
};

class DreamEntry : public DreamTest {
  protected:
    void SetUp() override {
        DreamTest::SetUp();
        ads = std::make_shared<AdDouble>();
        engine->services().ads = ads;
        game::梦境入口(*node("背景"));
        rec().通关最大关卡数 = 40;
    }
    void 打开() {
        ASSERT_TRUE(点击("背景/载入梦境副本"));
        ASSERT_NE(node(kPanel), nullptr);
    }
    std::string 提示() { return text(std::string(kPanel) + "/面板/文本提示"); }
    static constexpr const char* kPanel = "背景/FuBenZaiRu";
    std::shared_ptr<AdDouble> ads;
};

TEST_F(DreamEntry, OpensOnceAndEntersARunInsideTheMainScene) {
    打开();
    EXPECT_EQ(text(std::string(kPanel) + "/面板/梦境副本是否通关"), "今日是否通关:否");
    // A second tap while it is open changes nothing.
    ASSERT_TRUE(点击("背景/载入梦境副本"));
    int panels = 0;
    for (const auto& c : node("背景")->children()) panels += c->name() == "FuBenZaiRu" && !c->destroyed();
    EXPECT_EQ(panels, 1);
    ASSERT_TRUE(点击(std::string(kPanel) + "/面板/进入副本"));
    step();
    EXPECT_EQ(node(kPanel), nullptr);
    EXPECT_EQ(game::预制体::查找("梦境副本进入"), nullptr);
    EXPECT_EQ(game::预制体::查找("梦境副本"), node("背景/FuBen"));
    EXPECT_NE(game::FuBen::instance, nullptr);
    EXPECT_EQ(rec().梦境副本进入次数, 5);  // entering uses no entry
}

TEST_F(DreamEntry, TheSeparateSceneIsEnteredAfterASave) {
    打开();
    rec().潜力丹 = 7;  // a change only the save before the switch can carry
    node(std::string(kPanel) + "/面板/卡死选中")->toggle()->setOn(true);
    ASSERT_TRUE(点击(std::string(kPanel) + "/面板/进入副本"));
    EXPECT_TRUE(game::全局梦境副本::是否跨场景);
    std::string why;
    auto saved = game::decodeSave(*engine->storage().read(game::k存档文件), &why);
    ASSERT_TRUE(saved) << why;
    EXPECT_EQ(saved->潜力丹, 7);
    step();
    EXPECT_EQ(engine->sceneName(), "FuBen1");
    EXPECT_NE(node("FuBen"), nullptr);
    EXPECT_EQ(rec().潜力丹, 7);  // the scene's save component read the file back
}

TEST_F(DreamEntry, TheAdPassSetsTheFlagAndRefreshesOnlyAnOpenPanel) {
    打开();
    ASSERT_TRUE(点击(std::string(kPanel) + "/面板/看广告过关"));
    ASSERT_EQ(ads->kinds, std::vector<std::string>{"7"});
    EXPECT_EQ(game::FuBenZaiRu::广告ID, 7);
    ads->report(true);
    EXPECT_TRUE(rec().梦境副本是否通关);
    EXPECT_EQ(game::FuBenZaiRu::广告ID, 0);
    EXPECT_EQ(text(std::string(kPanel) + "/面板/梦境副本是否通关"), "今日是否通关:是");
    EXPECT_EQ(提示(), "副本已变为通关状态，你可以进行扫荡了。");
    ASSERT_TRUE(点击(std::string(kPanel) + "/面板/看广告过关"));
    EXPECT_EQ(提示(), "梦境副本已是通关状态，无需观看广告！");
    EXPECT_EQ(ads->kinds.size(), 1u);

    // Closed while the ad plays: the reward still lands, the pending kind is cleared, nothing else runs.
    rec().梦境副本是否通关 = false;
    ASSERT_TRUE(点击(std::string(kPanel) + "/面板/看广告过关"));
    ASSERT_TRUE(点击(std::string(kPanel) + "/面板/关闭页面"));
    step();
    EXPECT_EQ(node(kPanel), nullptr);
    ads->report(true);
    EXPECT_TRUE(rec().梦境副本是否通关);
    EXPECT_EQ(game::FuBenZaiRu::广告ID, 0);

    // A video that ends without its reward grants nothing.
    rec().梦境副本是否通关 = false;
    打开();
    ASSERT_TRUE(点击(std::string(kPanel) + "/面板/看广告过关"));
    ads->report(false);
    EXPECT_FALSE(rec().梦境副本是否通关);
    EXPECT_EQ(text(std::string(kPanel) + "/面板/梦境副本是否通关"), "今日是否通关:否");
}

TEST_F(DreamEntry, LockedBelowTheUnlockStage) {
    rec().通关最大关卡数 = 29;
    ASSERT_TRUE(点击("背景/载入梦境副本"));
    EXPECT_EQ(node(kPanel), nullptr);
}

}  // namespace
