/*
 * Drives the tip line through a real engine, one fixed step at a time, and reads back its text,
 * font size and visibility. Showing a tip sets the text, a duration and a timer; the steps then
 * grow the font and blank the text once the time is up. The last test builds its own engine,
 * because the pending tip has to be in place before the component is added.
 */
#include "battle/tip_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine.h"
#include "platform/node.h"
#include "state/savs.h"
#include "tests/platform/temp_dir.h"

namespace {

using game::TXTwenben;

// The tip line on its node, as the main scene builds it, in an engine with a fixed clock.
class TipLine : public ::testing::Test {
  protected:
    TipLine() {
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{tmp.path(), 1, 0});
        node = &engine->root().addChild("文本提示文本");
        node->addText();
        tip = &node->addComponent<TXTwenben>();
    }
    void step(int n = 1) { engine->loop().advanceSteps(n); }
    const std::string& text() const { return node->text()->text(); }
    int size() const { return node->text()->fontSize(); }

    // Declared before the engine, so it is destroyed after it: the directory outlives the engine
    // that was given its path.
    testutil::TempDir tmp;
    std::unique_ptr<plat::Engine> engine;
    plat::Node* node = nullptr;
    TXTwenben* tip = nullptr;
};

TEST_F(TipLine, IsReachableThroughItsInstance) {
    EXPECT_EQ(TXTwenben::instance, tip);
    EXPECT_EQ(tip->文本, node->text());
    node->destroy();
    // The instance is read only after a step, so the test does not require destroy() itself to
    // clear it.
    step();
    EXPECT_EQ(TXTwenben::instance, nullptr);
}

// A step adds 0.02 s. The float sum of 150 of them stays just under 3, so one more step is needed.
TEST_F(TipLine, ThreeSecondTipIsClearedOnTheHundredAndFiftyFirstStep) {
    tip->提示文本("资源不足！", 3);
    EXPECT_EQ(text(), "资源不足！");
    EXPECT_EQ(size(), 30);
    step(150);
    EXPECT_EQ(text(), "资源不足！");
    EXPECT_LT(tip->消失时间, 3.0f);
    step();
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(node->activeSelf()) << "the node stays visible with an empty text";
}

TEST_F(TipLine, GrowsFromThirtyToFortyOverTenSteps) {
    tip->提示文本("升级成功", 5);
    for (int k = 1; k <= 12; ++k) {
        step();
        EXPECT_EQ(size(), std::min(30 + k, 40)) << "after step " << k;
    }
    // A new tip restarts size and timer.
    tip->提示文本("再来", 0.5f);
    EXPECT_EQ(size(), 30);
    EXPECT_EQ(tip->消失时间, 0.0f);
    // The timer restarted from 0, so 0.5 s runs out on step 25, with no extra step this time.
    step(24);
    EXPECT_EQ(text(), "再来");
    step();
    EXPECT_EQ(text(), "");
}

TEST_F(TipLine, ShowingMakesTheNodeVisibleButTheOneSecondTipDoesNot) {
    node->setActive(false);
    tip->提示文本1("只改文字");
    EXPECT_FALSE(node->activeSelf());
    EXPECT_EQ(text(), "只改文字");
    EXPECT_EQ(tip->时间, 1.0f);
    step(100);  // inactive: its steps do not run
    EXPECT_EQ(text(), "只改文字");

    tip->提示文本("显示", 2);
    EXPECT_TRUE(node->activeSelf());
    tip->提示文本1("一秒");
    step(50);
    EXPECT_EQ(text(), "一秒");
    step();
    EXPECT_EQ(text(), "");
}

TEST(TipLineStart, ShowsTheTipTheSaveComponentLeft) {
    testutil::TempDir tmp;
    plat::Engine engine(plat::EngineConfig{tmp.path(), 1, 0});
    game::savs::待显示提示 = "存档无法读取";
    plat::Node& n = engine.root().addChild("文本提示文本");
    n.addText();
    n.setActive(false);
    n.addComponent<TXTwenben>();
    engine.loop().advanceSteps(1);
    EXPECT_TRUE(n.activeSelf());
    EXPECT_EQ(n.text()->text(), "存档无法读取");
    EXPECT_TRUE(game::savs::待显示提示.empty()) << "shown once";
}

}  // namespace
