/*
 * Exercises the node tree of an engine: lookup by path and id, reparenting, widget callbacks,
 * rectangles supplied by a source, and the lists of changes gathered over a frame. Each test
 * builds its own TempEngine and adds nodes below its root, so no state passes between tests.
 * Changes are gathered once setTracking(true) has been called, and takeChanges() hands them over
 * and starts again from nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_fixture.h"

namespace {

TEST(Node, PathsAndLookup) {
    TempEngine e;
    auto& bg = e->root().addChild("背景");
    auto& panel = bg.addChild("面板");
    auto& btn = panel.addChild("按钮");
    EXPECT_EQ(e->find("背景/面板/按钮"), &btn);
    EXPECT_EQ(btn.path(), "背景/面板/按钮");
    EXPECT_EQ(e->root().findDeep("按钮"), &btn);
    EXPECT_EQ(e->find("背景/missing"), nullptr);
    EXPECT_EQ(e->nodeById(btn.id()), &btn);
    // The child keeps its own flag and is inactive only through its parent.
    panel.setActive(false);
    EXPECT_TRUE(btn.activeSelf());
    EXPECT_FALSE(btn.activeInHierarchy());
}

TEST(Node, ReparentAndReorder) {
    TempEngine e;
    auto& a = e->root().addChild("a");
    auto& b = e->root().addChild("b");
    auto& c = a.addChild("c");
    c.setParent(b);
    EXPECT_EQ(e->find("b/c"), &c);
    EXPECT_EQ(e->find("a/c"), nullptr);
    a.setParent(c);  // not below itself... a is not below c, so this moves
    EXPECT_EQ(e->find("b/c/a"), &a);
    b.setParent(a);  // b is an ancestor of a: refused
    EXPECT_EQ(b.parent(), &e->root());
    auto& d = e->root().addChild("d");
    d.setSiblingIndex(0);
    EXPECT_EQ(e->root().children().front().get(), &d);
}

TEST(Node, WidgetsNotifyTheirHandlers) {
    TempEngine e;
    auto& n = e->root().addChild("w");
    int clicks = 0;
    n.addButton().onClick([&] { ++clicks; });
    n.button()->click();
    EXPECT_EQ(clicks, 1);
    bool on = false;
    n.addToggle().onChange([&](bool v) { on = v; });
    n.toggle()->setOn(true);
    EXPECT_TRUE(on);
    float v = 0;
    auto& s = n.addSlider();
    s.setRange(0, 1);
    s.onChange([&](float x) { v = x; });
    // 2 is cut to the range's upper end before the handler runs, so the handler gets 1.
    s.setValue(2.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    std::string typed;
    n.addInputField().onEndEdit([&](const std::string& t) { typed = t; });
    n.inputField()->setText("名字😀");
    EXPECT_EQ(typed, "名字😀");
}

// Falls one unit for every read since it was set on a node.
struct Falling : plat::RectSource {
    int reads = 0;
    plat::Rect rectNow(const plat::Rect& last) override {
        ++reads;
        // Starts from the rectangle the node had last, so the falls add up: y 10 gives 11, then
        // 12.
        plat::Rect r = last;
        r.y += 1;
        return r;
    }
};

TEST(Node, ARectSourcePlacesTheNodeWhenReadUntilARectIsSet) {
    TempEngine e;
    auto& n = e->root().addChild("n");
    n.setRect({0, 10, 5, 5});
    Falling fall;
    n.setRectSource(&fall);
    EXPECT_EQ(fall.reads, 0) << "asked only when read";
    e->setTracking(true);
    EXPECT_EQ(n.rect().y, 11);
    EXPECT_EQ(e->takeChanges().changed, std::vector<plat::NodeId>{n.id()}) << "a move read is a change";
    n.setRect({0, 50, 5, 5});
    // A source still attached would have made this 51.
    EXPECT_EQ(n.rect().y, 50);
    EXPECT_EQ(n.rect().y, 50) << "a set rectangle ends the source";
    n.setRectSource(&fall);
    // Detaching reads the source one last time: 50 set above, plus one, leaves the node at 51.
    n.setRectSource(nullptr);
    EXPECT_EQ(n.rect().y, 51) << "taken away where it had got to";
}

TEST(TreeChanges, ReportsWhatChangedInAFrame) {
    TempEngine e;
    auto& keep = e->root().addChild("keep");
    keep.addText().setText("一");
    auto& gone = e->root().addChild("gone");
    // Tracking starts after these two nodes exist, so neither counts as added.
    e->setTracking(true);

    keep.text()->setText("二");
    auto& fresh = e->root().addChild("fresh");
    fresh.addChild("inner");
    auto& flash = e->root().addChild("flash");  // added and destroyed in one frame: never sent
    flash.destroy();
    gone.destroy();
    // Destruction takes effect at the end of a frame, so one has to run before the changes are
    // taken.
    e->loop().advanceSeconds(1.0 / 60);
    auto ch = e->takeChanges();
    // Only the top of a new subtree is listed: "inner" came with "fresh" and has no entry of its
    // own.
    EXPECT_EQ(ch.added, std::vector<plat::NodeId>{fresh.id()});
    EXPECT_EQ(ch.changed, std::vector<plat::NodeId>{keep.id()});
    ASSERT_EQ(ch.removed.size(), 1u);
    EXPECT_NE(std::find(ch.reordered.begin(), ch.reordered.end(), e->root().id()), ch.reordered.end());

    // Unchanged values are not reported.
    keep.text()->setText("二");
    EXPECT_TRUE(e->takeChanges().empty());
}

}  // namespace
